// The element properties sheet on the offscreen platform: a new element's
// defaults, the General page's checks, proposals and its writing of the
// working copy, the discard question asked once, and the Repetition page's
// proposals, checks and trigger.

#include "outputui/ElementPropertiesSheet.h"
#include "outputui/ElementGeneralPage.h"
#include "outputui/ElementRepetitionPage.h"
#include "outputui/DatumDefinitionDlg.h"

#include "buildengine/ElementTemplateSource.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "dialogbase/ColorEdit.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"
#include "tests/support/OutsideCharacterSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The XML writer's answer, as a test sets it.
class FixedTemplateSource final : public IElementTemplateSource {
public:
    // Always reports a root item, so the sheet goes on to ask this source for templates; the tests
    // steer it only through answer.
    bool HasRootItem() const override { return true; }
    // Records each item it is asked about, in order, and hands back answer whole; it reports
    // success only when answer holds at least one template number.
    bool ListTemplatesForItem(const CElementTreeItem* item, std::vector<int>& out) override
    {
        asked.push_back(item);
        out = answer;
        return !answer.empty();
    }
    // Set by a test before a sheet is opened; the same numbers come back for any item asked about.
    std::vector<int> answer;
    // Cleared between cases so a test can check that no item was asked about at all.
    std::vector<const CElementTreeItem*> asked;
};

// Each test gets levels 1 to 4 with a sample line each, level 5 named but without lines, report
// fields on levels 1 to 3, a formula field on level 1, an empty tree and a recording message
// service in place of the current one.
class ElementSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetMessageService hands back the service it replaces, kept so that TearDown can put it
        // back; from here on every message box is recorded with its string id and style rather
        // than shown.
        m_previous = SetMessageService(m_messages);
        // The last template chosen is static state of CDatumDefinitionDlg that outlives a sheet;
        // resetting it to -1 here and in TearDown keeps one test's choice from reaching the next,
        // as the empty-name test expects 1 after choosing Orders.
        CDatumDefinitionDlg::SetLastTemplateChosen(-1);
        Define(1, "Orders");
        Define(2, "Items");
        Define(3, "Totals");
        Define(4, "Notes");
        // Without a line and a sample line the level stays out of every template list, so "Unused"
        // never appears in the expected lists.
        m_levels[5].SetName("Unused"); // no sample line: never listed
        // Orders gets OrderNo and Order Date, Items gets Zeta and Alpha, Totals gets Sum; they are
        // added out of order so that the sorted lists the tests expect prove the sheet sorts them.
        AddReal("OrderNo", 1);
        AddReal("Order Date", 1);
        AddReal("Zeta", 2);
        AddReal("Alpha", 2);
        AddReal("Sum", 3);
        // A formula field on Orders: the General page lists it among the fields, while the
        // Repetition key list leaves it out.
        auto amount = std::make_unique<CFormulaField>("Amount", kFieldNumeric, 10, 2, true);
        amount->SetLevel(1);
        // AddField takes a unique_ptr to the base class by reference, so the derived pointer is
        // moved into one first.
        std::unique_ptr<CTableField> owned = std::move(amount);
        // A fatal failure here ends SetUp and gtest then skips the test body.
        ASSERT_TRUE(m_fields.AddField(owned));
    }
    void TearDown() override
    {
        CDatumDefinitionDlg::SetLastTemplateChosen(-1);
        SetMessageService(m_previous);
    }

    // One line plus one sample line is what puts a level among the templates offered, as level 5
    // without them shows.
    void Define(int level, const std::string& name)
    {
        m_levels[level].SetName(name);
        m_levels[level].SetNoOfLines(1);
        m_levels[level].AddSampleLine("sample");
    }
    void AddReal(const std::string& name, int level)
    {
        // The level is the sixth argument; every other argument is the same for all these report
        // fields.
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, 10, 0, true, level, 0, 0, 10, nullptr, false, nullptr, false);
        ASSERT_TRUE(m_fields.AddField(field));
    }

    // A datum bound to a template level and a report field, as the sheet would store one mapped
    // from the report.
    static CDatum Mapped(const std::string& name, int kind, int level, const std::string& field)
    {
        CDatum datum(name, kind);
        datum.SetLevel(level);
        datum.SetFieldName(field);
        return datum;
    }

    // The context points at the fixture's own levels, fields, tree and template source, so changes
    // a test makes to them before opening a sheet are what the sheet sees; no datatype browser
    // unless a test sets one.
    CElementSheetContext Context(const CElementTreeItem* commandItem = nullptr)
    {
        CElementSheetContext context;
        context.levels = &m_levels;
        context.fields = &m_fields;
        context.tree = &m_tree;
        context.commandItem = commandItem;
        context.templateSource = &m_source;
        context.browseDatatype = nullptr;
        return context;
    }

    // A null node opens the sheet for a new element; page picks the page shown first, and
    // commandItem is the tree item a new element would go under, which the proposals read.
    std::unique_ptr<CElementPropertiesSheet> Open(const CElementNode* node, int page = kElementGeneralPage,
                                                  const CElementTreeItem* commandItem = nullptr)
    {
        // The sheet has no parent widget, so the unique_ptr alone owns it.
        auto sheet = std::make_unique<CElementPropertiesSheet>(nullptr, page, node, Context(commandItem));
        // Shown so that focus and mouse clicks behave as in use on the offscreen platform.
        sheet->show();
        return sheet;
    }

    template <typename T>
    static T* Control(QWidget& sheet, int id)
    {
        // Controls carry their dialog id as objectName; a missing one is reported with its id as a
        // non-fatal failure.
        auto* control = sheet.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    // Controls of one page: ids repeat between the pages.
    template <typename T>
    static T* General(CElementPropertiesSheet& sheet, int id)
    {
        return Control<T>(*sheet.GeneralPage(), id);
    }
    template <typename T>
    static T* Repetition(CElementPropertiesSheet& sheet, int id)
    {
        return Control<T>(*sheet.RepetitionPage(), id);
    }
    // On the indicator: a click beyond a short label misses the button.
    static void ClickRadio(QRadioButton* radio)
    {
        // Clicks six pixels in from the left at mid height, where the indicator is.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
    }
    static void ClickOk(CElementPropertiesSheet& sheet)
    {
        // The button named "1" accepts the sheet; the one named "2" cancels it.
        QTest::mouseClick(Control<QPushButton>(sheet, 1), Qt::LeftButton);
    }
    // Texts in display order, so a comparison also checks the sorting.
    static QStringList Items(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // Entry texts in display order, regardless of which are selected.
    static QStringList Entries(QListWidget* list)
    {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->item(i)->text();
        return entries;
    }
    // findText gives -1 for a text not listed, which leaves nothing selected.
    static void SelectText(QComboBox* list, const QString& text) { list->setCurrentIndex(list->findText(text)); }

    // String ids of all boxes recorded so far, oldest first; the case loops swap in a fresh
    // recorder so each case starts with none.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : m_messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // Shared with the message service registry, which keeps it alive while installed.
    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    CLevelArray m_levels;
    CReportDB m_fields;
    CElementTree m_tree;
    FixedTemplateSource m_source;
};

// A new element opens with 1035 and 1009 checked, an empty fixed value and the Repetition page on
// 1014 and 1016.
TEST_F(ElementSheetTest, ANewElementStartsUntitledWithElementsAFixedEmptyValueAndOncePerParent)
{
    auto sheet = Open(nullptr);
    EXPECT_EQ(sheet->objectName(), "239");
    EXPECT_EQ(sheet->windowTitle(), "Element - Untitled");
    // The help context is read back from global state the sheet sets when it opens.
    EXPECT_EQ(GetCurrentHelpContext(), 710u);
    EXPECT_EQ(sheet->GeneralPage()->objectName(), "157");
    EXPECT_EQ(sheet->RepetitionPage()->objectName(), "158");
    EXPECT_EQ(sheet->TabControl()->tabText(0), "General");
    EXPECT_EQ(sheet->TabControl()->tabText(1), "Repetition");

    EXPECT_TRUE(General<QRadioButton>(*sheet, 1035)->isChecked());
    EXPECT_TRUE(General<QRadioButton>(*sheet, 1009)->isChecked());
    EXPECT_EQ(General<QLineEdit>(*sheet, 1012)->text(), "");
    // The templates are listed by name, not by level number, and level 5 is left out.
    EXPECT_EQ(Items(General<QComboBox>(*sheet, 1010)), (QStringList{"Items", "Notes", "Orders", "Totals"}));
    // Elements: the whole mapping waits for Text.
    for (int id : {1008, 1009, 1104, 1058, 1061, 1062, 1010, 1011, 1012})
        EXPECT_FALSE(sheet->GeneralPage()->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
    // Clicking 1034 enables the mapping controls; with 1009 still checked the template list 1010
    // stays disabled.
    ClickRadio(General<QRadioButton>(*sheet, 1034));
    for (int id : {1008, 1009, 1104, 1058, 1061, 1062, 1012})
        EXPECT_TRUE(sheet->GeneralPage()->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
    EXPECT_FALSE(General<QComboBox>(*sheet, 1010)->isEnabled());
    // Back to 1035 so the element is accepted with no text.
    ClickRadio(General<QRadioButton>(*sheet, 1035));

    // A valid name, so neither the page change nor OK is refused.
    General<QLineEdit>(*sheet, 1039)->setText("order");
    // Changing the tab runs the General page's checks first; GetActiveIndex shows whether the
    // change was allowed.
    sheet->TabControl()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_TRUE(Repetition<QRadioButton>(*sheet, 1014)->isChecked());
    EXPECT_TRUE(Repetition<QRadioButton>(*sheet, 1016)->isChecked());
    // Ids repeat between pages: these are the Repetition page's own 1010, 1011, 1016 and 1017, all
    // disabled while 1014 is checked.
    for (int id : {1010, 1016, 1017, 1011})
        EXPECT_FALSE(sheet->RepetitionPage()->findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
    ClickOk(*sheet);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The sheet's working copy carries the result; the tests read it after OK.
    const CElementNode& node = sheet->GetWorkingNode();
    EXPECT_EQ(node.GetName(), "order");
    EXPECT_FALSE(node.HasText());
    EXPECT_EQ(node.GetDatumCount(), 0);
    EXPECT_EQ(node.GetTriggerMode(), kTriggerOnce);
    // Valid input shows no box on either the page change or OK.
    EXPECT_TRUE(m_messages->boxes().empty());
}

// With no name typed, the first OK proposes a name from the field and stays open; the second OK
// takes it.
TEST_F(ElementSheetTest, AnEmptyNameIsOfferedTheFieldNameAndTheSecondOkAcceptsIt)
{
    auto sheet = Open(nullptr);
    ClickRadio(General<QRadioButton>(*sheet, 1034));
    ClickRadio(General<QRadioButton>(*sheet, 1008));
    SelectText(General<QComboBox>(*sheet, 1010), "Orders");
    // Orders lists the formula field Amount with the report fields, sorted: "Amount", "Order
    // Date", "OrderNo".
    EXPECT_EQ(Items(General<QComboBox>(*sheet, 1011)), (QStringList{"Amount", "Order Date", "OrderNo"}));
    SelectText(General<QComboBox>(*sheet, 1011), "Order Date");
    // The first OK shows box 1217 and fills the name from the field, turning the space into an
    // underscore: "Order Date" becomes "Order_Date", with focus put on the name.
    ClickOk(*sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1217});
    auto* name = General<QLineEdit>(*sheet, 1039);
    EXPECT_EQ(name->text(), "Order_Date");
    EXPECT_EQ(sheet->focusWidget(), name);

    // The name is now filled in, so this OK goes through without a further box.
    ClickOk(*sheet);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    const CElementNode& node = sheet->GetWorkingNode();
    EXPECT_EQ(node.GetName(), "Order_Date");
    ASSERT_TRUE(node.HasText());
    // The text datum takes the element's name and keeps the field name as the report spells it,
    // with its space.
    const CDatum* text = node.FindTextDatum();
    EXPECT_EQ(text->GetName(), "Order_Date");
    EXPECT_EQ(text->GetLevel(), 1);
    EXPECT_EQ(text->GetFieldName(), "Order Date");
    // Choosing Orders set the shared last-template value to its level, 1.
    EXPECT_EQ(CDatumDefinitionDlg::GetLastTemplateChosen(), 1);
}

// Each case is refused both on a page change and on OK with the same message, and focus lands on
// the control at fault.
TEST_F(ElementSheetTest, RefusedNamesAndMappingsKeepThePageWithTheFocusOnTheFault)
{
    struct Case {
        QString name;
        bool text;
        bool fromReport;
        // Null leaves the template list with nothing selected.
        const char* templateName; // null: none
        unsigned message;
        int focus;
        // The name as the box shows it after the refusal.
        QString nameAfter;
    };
    const QString macron = QString::fromUtf8("r\u0101te");
    // "  a b " shows that the name is trimmed before the check, so "a b" is what stays; Notes has
    // no fields, so choosing it leaves the field list empty and gives 1403 with focus on 1011.
    const Case cases[] = {
        {"1st", false, false, nullptr, 1410, 1039, "1st"},
        {"  a b ", false, false, nullptr, 1410, 1039, "a b"},
        // Valid XML, but with a letter Windows-1252 lacks: that is what is said.
        {macron, false, false, nullptr, 1294, 1039, macron},
        {"line", true, true, nullptr, 1402, 1010, "line"},
        {"line", true, true, "Notes", 1403, 1011, "line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // A fresh recorder per case, so MessageIds starts empty each time.
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto sheet = Open(nullptr);
        General<QLineEdit>(*sheet, 1039)->setText(c.name);
        if (c.text)
            ClickRadio(General<QRadioButton>(*sheet, 1034));
        if (c.fromReport) {
            ClickRadio(General<QRadioButton>(*sheet, 1008));
            auto* templates = General<QComboBox>(*sheet, 1010);
            templates->setCurrentIndex(c.templateName ? templates->findText(c.templateName) : -1);
        }
        // A change of page is refused as OK is.
        sheet->TabControl()->setCurrentIndex(1);
        // The refused page change keeps the General page and shows one box.
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.message});
        ClickOk(*sheet);
        EXPECT_TRUE(sheet->isVisible());
        // OK repeats the same refusal, so there are now two boxes with the same id.
        EXPECT_EQ(MessageIds(), (std::vector<unsigned>{c.message, c.message}));
        EXPECT_EQ(sheet->focusWidget()->objectName(), QString::number(c.focus));
        EXPECT_EQ(General<QLineEdit>(*sheet, 1039)->text(), c.nameAfter);
        // Only the 1294 case checks that the box names the character outside Windows-1252.
        if (c.message == 1294) {
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes().back(), QString::fromUtf8("\u0101")));
        }
    }
}

// A fixed value or datatype that Windows-1252 cannot hold whole is refused
// (OK and a change of page alike), never stored with "?" for its letters.
TEST_F(ElementSheetTest, AFixedValueOrDatatypeWithoutAWindows1252FormIsRefused)
{
    const QString omega = QString::fromUtf8("5 \u03a9");
    struct Case {
        QString fixed;
        QString datatype;
        // A focus of 0 marks the case that is accepted.
        int focus; // 0: taken
        // The characters the refusal box must name.
        QString named; // the characters the refusal names
    };
    // Omega and the macron have no Windows-1252 form, so focus goes to the fixed value 1012 or the
    // datatype 1106; é and € do, so the third case is accepted.
    const Case cases[] = {
        {omega, "decimal", 1012, QString::fromUtf8("\u03a9")},
        {"n/a", QString::fromUtf8("d\u0101te"), 1106, QString::fromUtf8("\u0101")},
        {QString::fromUtf8("caf\u00e9 \u20ac"), "string", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed.toStdString() + " / " + c.datatype.toStdString());
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto sheet = Open(nullptr);
        General<QLineEdit>(*sheet, 1039)->setText("note");
        ClickRadio(General<QRadioButton>(*sheet, 1034));
        ClickRadio(General<QRadioButton>(*sheet, 1009));
        General<QLineEdit>(*sheet, 1012)->setText(c.fixed);
        General<CColorEdit>(*sheet, 1106)->setText(c.datatype);
        // The accepted case checks the stored datum and skips the refusal checks.
        if (c.focus == 0) {
            ClickOk(*sheet);
            ASSERT_EQ(sheet->result(), QDialog::Accepted);
            EXPECT_TRUE(m_messages->boxes().empty());
            const CDatum* stored = sheet->GetWorkingNode().FindTextDatum();
            ASSERT_NE(stored, nullptr);
            // The value is stored as Windows-1252 bytes: é becomes 0xE9 and € becomes 0x80.
            EXPECT_EQ(stored->GetStaticValue(), "caf\xE9 \x80");
            EXPECT_EQ(stored->GetDatatype(), "string");
            continue;
        }
        // Both the page change and OK refuse, so box 1294 is recorded twice.
        sheet->TabControl()->setCurrentIndex(1);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        ClickOk(*sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1294, 1294}));
        EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes().back(), c.named));
        EXPECT_EQ(sheet->focusWidget()->objectName(), QString::number(c.focus));
        // The typed texts stay for mending.
        EXPECT_EQ(General<QLineEdit>(*sheet, 1012)->text(), c.fixed);
        EXPECT_EQ(General<CColorEdit>(*sheet, 1106)->text(), c.datatype);
        // A refusal writes nothing, so the working copy of a new element still has no text datum.
        EXPECT_FALSE(sheet->GetWorkingNode().HasText());
    }
}

// The question is asked until answered Yes; after a Yes, the later OK does not ask again.
TEST_F(ElementSheetTest, SwitchingAnElementWithSubelementsToTextAsksOnce)
{
    CElementTreeItem* root = m_tree.InsertElement(CElementNode("orders"), nullptr);
    m_tree.InsertElement(CElementNode("order"), root);
    CElementNode& node = root->GetNode();
    // A text datum on a node with a child: the sheet still opens on 1035 because the child counts
    // first.
    node.AddDatum(CDatum("orders", kDatumText)); // a text flag its children overrule

    auto sheet = Open(&node);
    EXPECT_EQ(sheet->windowTitle(), "Element - orders");
    EXPECT_TRUE(sheet->HasChildren());
    EXPECT_TRUE(General<QRadioButton>(*sheet, 1035)->isChecked());
    ClickRadio(General<QRadioButton>(*sheet, 1034));

    // No keeps the page, and asks again next time.
    m_messages->queueReply(IDNO);
    sheet->TabControl()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    ASSERT_EQ(MessageIds(), std::vector<unsigned>{1419});
    // The question is a Yes/No box with the stop icon.
    EXPECT_EQ(m_messages->boxes()[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(m_messages->boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);

    // Yes lets the page change go ahead; OK afterwards adds no third box.
    m_messages->queueReply(IDYES);
    sheet->TabControl()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    sheet->TabControl()->setCurrentIndex(0);
    ClickOk(*sheet);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1419, 1419}));
    EXPECT_TRUE(sheet->GetWorkingNode().HasText());
    // The edited node itself is the caller's to change.
    EXPECT_EQ(root->GetChildCount(), 1);
}

// Choosing 1035 on an element with text drops the text datum and keeps the attributes in their
// order.
TEST_F(ElementSheetTest, SwitchingAnElementWithTextToElementsDropsTheTextAndKeepsTheAttributes)
{
    CElementNode node("price");
    node.AddDatum(CDatum("currency", kDatumAttribute));
    node.AddDatum(Mapped("price", kDatumText, 1, "Amount"));
    node.AddDatum(CDatum("rate", kDatumAttribute));
    auto sheet = Open(&node);
    // A datum mapped to a field checks 1008; Amount lives on level 1, so the template shown is
    // Orders.
    EXPECT_TRUE(General<QRadioButton>(*sheet, 1034)->isChecked());
    EXPECT_TRUE(General<QRadioButton>(*sheet, 1008)->isChecked());
    EXPECT_EQ(General<QComboBox>(*sheet, 1010)->currentText(), "Orders");
    EXPECT_EQ(General<QComboBox>(*sheet, 1011)->currentText(), "Amount");
    ClickRadio(General<QRadioButton>(*sheet, 1035));
    ClickOk(*sheet);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    const CElementNode& working = sheet->GetWorkingNode();
    EXPECT_FALSE(working.HasText());
    ASSERT_EQ(working.GetDatumCount(), 2);
    EXPECT_EQ(working.GetDatum(0)->GetName(), "currency");
    EXPECT_EQ(working.GetDatum(1)->GetName(), "rate");
    // The node passed in keeps its text datum; only the working copy lost it.
    EXPECT_TRUE(node.HasText()); // the original stays as it was
}

// The same node is opened once per case; it is never changed because only the working copy is
// written.
TEST_F(ElementSheetTest, TheDatatypeIsColouredAndStoredAsTypedAndTheNameRenamesTheText)
{
    CElementNode node("note");
    CDatum text("note", kDatumText);
    text.SetStaticValue("n/a");
    node.AddDatum(text);
    struct Case {
        const char* typed;
        COLORREF color;
    } cases[] = {{"decimal", MakeColorRef(0, 0, 255)}, {"money", MakeColorRef(0, 0, 0)}};
    for (const Case& c : cases) {
        auto sheet = Open(&node);
        auto* datatype = General<CColorEdit>(*sheet, 1106);
        EXPECT_EQ(datatype->GetBkColor(), MakeColorRef(255, 255, 255));
        datatype->clear();
        // Typed key by key, so the colour follows each edit.
        QTest::keyClicks(datatype, c.typed);
        EXPECT_EQ(datatype->GetTextColor(), c.color) << c.typed;
        General<QLineEdit>(*sheet, 1039)->setText("remark");
        General<QLineEdit>(*sheet, 1012)->setText("none");
        // Checking 1104 sets suppress-if-empty on the text datum.
        General<QCheckBox>(*sheet, 1104)->setChecked(true);
        ClickOk(*sheet);
        ASSERT_EQ(sheet->result(), QDialog::Accepted);
        const CDatum* stored = sheet->GetWorkingNode().FindTextDatum();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->GetDatatype(), c.typed);
        // Renaming the element renames its text datum to match.
        EXPECT_EQ(stored->GetName(), "remark");
        EXPECT_EQ(stored->GetStaticValue(), "none");
        EXPECT_TRUE(stored->GetSuppressIfEmpty());
        // A fixed value typed in the fixed value box marks the datum as fixed.
        EXPECT_TRUE(stored->IsFixed());
        EXPECT_EQ(sheet->GetWorkingNode().GetName(), "remark");
    }
}

TEST_F(ElementSheetTest, TheDatatypeBrowserFillsTheDatatype)
{
    CElementSheetContext context = Context();
    // The browser callback stands in for a chooser and always gives "gYear".
    context.browseDatatype = [](QWidget*) { return std::optional<std::string>("gYear"); };
    CElementPropertiesSheet sheet(nullptr, kElementGeneralPage, nullptr, context);
    sheet.show();
    auto* browse = General<QPushButton>(sheet, 1105);
    ASSERT_TRUE(browse->isEnabled());
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(General<CColorEdit>(sheet, 1106)->text(), "gYear");
    // A browsed datatype is coloured by the same rule as a typed one: blue, like "decimal".
    EXPECT_EQ(General<CColorEdit>(sheet, 1106)->GetTextColor(), MakeColorRef(0, 0, 255));
}

// The parent order has an attribute mapped to level 2, so its child note is proposed template 2,
// Items.
TEST_F(ElementSheetTest, AFixedValueIsProposedATemplateFromItsParentAndTheFieldIsRemembered)
{
    CElementTreeItem* root = m_tree.InsertElement(CElementNode("orders"), nullptr);
    CElementNode order("order");
    order.AddDatum(Mapped("id", kDatumAttribute, 2, "Zeta"));
    CElementTreeItem* orderItem = m_tree.InsertElement(order, root);
    CElementNode note("note");
    note.AddDatum(CDatum("note", kDatumText));
    CElementTreeItem* noteItem = m_tree.InsertElement(note, orderItem);

    auto sheet = Open(&noteItem->GetNode());
    EXPECT_EQ(sheet->GeneralPage()->GetProposedTemplate(), 2);
    EXPECT_TRUE(General<QRadioButton>(*sheet, 1009)->isChecked());
    EXPECT_EQ(General<QComboBox>(*sheet, 1010)->currentText(), "Items");
    // Items lists its fields sorted: "Alpha" before "Zeta".
    EXPECT_EQ(Items(General<QComboBox>(*sheet, 1011)), (QStringList{"Alpha", "Zeta"}));

    // A new element under the command item gets the same proposal.
    auto fresh = Open(nullptr, kElementGeneralPage, orderItem);
    EXPECT_EQ(fresh->GeneralPage()->GetProposedTemplate(), 2);

    // The field chosen is found again when its template comes back.
    ClickRadio(General<QRadioButton>(*sheet, 1008));
    SelectText(General<QComboBox>(*sheet, 1011), "Zeta");
    SelectText(General<QComboBox>(*sheet, 1010), "Orders");
    SelectText(General<QComboBox>(*sheet, 1010), "Items");
    EXPECT_EQ(General<QComboBox>(*sheet, 1011)->currentText(), "Zeta");
}

// The keys are stored in the list's order, not in the order they were selected.
TEST_F(ElementSheetTest, DistinctValuesStoreTheKeysInTheListsOrder)
{
    CElementNode node("line");
    auto sheet = Open(&node, kElementRepetitionPage);
    // The sheet opens on the page asked for.
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    ClickRadio(Repetition<QRadioButton>(*sheet, 1015));
    SelectText(Repetition<QComboBox>(*sheet, 1010), "Items");
    auto* keys = Repetition<QListWidget>(*sheet, 1011);
    // The key list stays disabled until 1017 is checked.
    EXPECT_FALSE(keys->isEnabled());
    ClickRadio(Repetition<QRadioButton>(*sheet, 1017));
    EXPECT_TRUE(keys->isEnabled());
    EXPECT_EQ(Entries(keys), (QStringList{"Alpha", "Zeta"}));
    // Zeta is selected first, yet the stored keys come out as Alpha, Zeta.
    keys->item(1)->setSelected(true); // Zeta first
    keys->item(0)->setSelected(true);
    ClickOk(*sheet);
    ASSERT_EQ(sheet->result(), QDialog::Accepted);
    const CElementNode& working = sheet->GetWorkingNode();
    EXPECT_EQ(working.GetTriggerMode(), kTriggerPerKeyValue);
    // The trigger level is the level of the template chosen, Items at 2.
    EXPECT_EQ(working.GetTriggerLevel(), 2);
    EXPECT_EQ(working.GetKeyFields(), (std::vector<std::string>{"Alpha", "Zeta"}));
    // The General page was never shown, and the name is stored as loaded.
    EXPECT_EQ(working.GetName(), "line"); // the General page was never opened
}

// The node's trigger is shown as loaded; missing keys or a missing template are refused, and 1013
// then 1016 are accepted.
TEST_F(ElementSheetTest, TheRepetitionPageShowsTheTriggerAndRefusesAnIncompleteOne)
{
    CElementNode node("line");
    node.SetTrigger(kTriggerPerKeyValue, 1, {"OrderNo"});
    {
        auto sheet = Open(&node, kElementRepetitionPage);
        EXPECT_TRUE(Repetition<QRadioButton>(*sheet, 1015)->isChecked());
        EXPECT_TRUE(Repetition<QRadioButton>(*sheet, 1017)->isChecked());
        EXPECT_EQ(Repetition<QComboBox>(*sheet, 1010)->currentText(), "Orders");
        // Report fields only.
        auto* keys = Repetition<QListWidget>(*sheet, 1011);
        // Only report fields are offered as keys: the formula field Amount is left out.
        EXPECT_EQ(Entries(keys), (QStringList{"Order Date", "OrderNo"}));
        EXPECT_EQ(keys->selectedItems().size(), 1);
        EXPECT_EQ(keys->selectedItems().front()->text(), "OrderNo");

        // No key selected: OK shows 1403 and puts focus on the key list.
        keys->clearSelection();
        ClickOk(*sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{1403});
        EXPECT_EQ(sheet->focusWidget(), keys);

        // No template: the page change is refused with 1402, the Repetition page stays, and focus
        // goes to its 1010.
        Repetition<QComboBox>(*sheet, 1010)->setCurrentIndex(-1);
        sheet->TabControl()->setCurrentIndex(0);
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1403, 1402}));
        EXPECT_EQ(sheet->focusWidget()->objectName(), "1010");

        // 1013 needs neither a template nor keys, so OK is accepted.
        ClickRadio(Repetition<QRadioButton>(*sheet, 1013));
        ClickOk(*sheet);
        ASSERT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(sheet->GetWorkingNode().GetTriggerMode(), kTriggerUnmapped);
        // Unmapped stores level -1 and no keys.
        EXPECT_EQ(sheet->GetWorkingNode().GetTriggerLevel(), -1);
        EXPECT_TRUE(sheet->GetWorkingNode().GetKeyFields().empty());
    }
    {
        auto sheet = Open(&node, kElementRepetitionPage);
        // A fresh sheet on the unchanged node: 1016 keeps the loaded level 1 and clears the keys.
        ClickRadio(Repetition<QRadioButton>(*sheet, 1016));
        ClickOk(*sheet);
        ASSERT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(sheet->GetWorkingNode().GetTriggerMode(), kTriggerPerTemplate);
        EXPECT_EQ(sheet->GetWorkingNode().GetTriggerLevel(), 1);
        EXPECT_TRUE(sheet->GetWorkingNode().GetKeyFields().empty());
    }
}

// Proposals: an element's own trigger template first, then a suggested one no other element
// repeats on, then the first unused driver, then the lowest unused template.
TEST_F(ElementSheetTest, TheRepetitionPageProposesATemplateNotRepeatingElsewhere)
{
    // orders (each Orders) > order: text mapped to Items; other: mapped to Orders.
    CElementNode ordersNode("orders");
    ordersNode.SetTrigger(kTriggerPerTemplate, 1);
    CElementTreeItem* root = m_tree.InsertElement(ordersNode, nullptr);
    CElementNode lineNode("line");
    lineNode.AddDatum(Mapped("line", kDatumText, 2, "Zeta"));
    CElementTreeItem* line = m_tree.InsertElement(lineNode, root);
    CElementNode otherNode("other");
    otherNode.AddDatum(Mapped("other", kDatumText, 1, "OrderNo"));
    CElementTreeItem* other = m_tree.InsertElement(otherNode, root);
    CElementTreeItem* plain = m_tree.InsertElement(CElementNode("plain"), root);

    struct Case {
        const char* name;
        const CElementNode* node;
        std::vector<int> drivers; // the writer's answer
        int proposed;
        const char* shown;
    };
    // root repeats on 1, so other's template 1 is taken and 4, the first unused driver, is chosen;
    // plain gets 2, the lowest template root does not use; line's 2 wins over the driver 3 because
    // nothing repeats on it.
    const Case cases[] = {
        {"its own trigger template", &root->GetNode(), {}, 1, "Orders"},
        {"suggested and not repeating elsewhere", &line->GetNode(), {3}, 2, "Items"},
        {"suggested but repeating: the first unused driver", &other->GetNode(), {1, 4, 3}, 4, "Notes"},
        {"no driver: the lowest unused template", &plain->GetNode(), {}, 2, "Items"},
        {"a new element asks no driver", nullptr, {4}, 2, "Items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer's answer for this case, and a clean record of who was asked.
        m_source.answer = c.drivers;
        m_source.asked.clear();
        auto sheet = Open(c.node, kElementRepetitionPage);
        EXPECT_EQ(sheet->RepetitionPage()->GetProposedTemplate(), c.proposed);
        EXPECT_EQ(Repetition<QComboBox>(*sheet, 1010)->currentText(), c.shown);
        // Only for a new element is it checked that the template source was never asked.
        if (!c.node) {
            EXPECT_TRUE(m_source.asked.empty());
        }
    }

    // Every template in use repeats somewhere: none is proposed.
    for (int level : {2, 3, 4}) {
        CElementNode repeating("r" + std::to_string(level));
        repeating.SetTrigger(kTriggerPerTemplate, level);
        m_tree.InsertElement(repeating, root);
    }
    m_source.answer = {};
    auto sheet = Open(&plain->GetNode(), kElementRepetitionPage);
    EXPECT_EQ(sheet->RepetitionPage()->GetProposedTemplate(), -1);
    // With no proposal, nothing is selected in the template list.
    EXPECT_EQ(Repetition<QComboBox>(*sheet, 1010)->currentIndex(), -1);
}

// IsChanged is false when OK changes nothing, even after the Repetition page was visited; any
// single change sets it, and a new element always counts as changed.
TEST_F(ElementSheetTest, OkWithNothingChangedLeavesNothingToApply)
{
    CElementNode node("price");
    node.AddDatum(CDatum("currency", kDatumAttribute));
    node.AddDatum(Mapped("price", kDatumText, 1, "Amount"));
    node.SetTrigger(kTriggerPerKeyValue, 2, {"Alpha"});
    {
        auto sheet = Open(&node);
        sheet->TabControl()->setCurrentIndex(1);
        ClickOk(*sheet);
        ASSERT_EQ(sheet->result(), QDialog::Accepted);
        // Visiting the Repetition page and accepting its loaded trigger does not count as a
        // change.
        EXPECT_FALSE(sheet->IsChanged());
    }
    struct Case {
        const char* name;
        std::function<void(CElementPropertiesSheet&)> change;
    };
    const Case cases[] = {
        {"name", [](CElementPropertiesSheet& s) { General<QLineEdit>(s, 1039)->setText("cost"); }},
        {"suppression", [](CElementPropertiesSheet& s) { General<QCheckBox>(s, 1104)->setChecked(true); }},
        {"repetition", [](CElementPropertiesSheet& s) {
             s.TabControl()->setCurrentIndex(1);
             ClickRadio(Repetition<QRadioButton>(s, 1016));
         }},
    };
    for (const Case& c : cases) {
        auto sheet = Open(&node);
        // Each case makes one change to a fresh sheet on the same unchanged node.
        c.change(*sheet);
        ClickOk(*sheet);
        ASSERT_EQ(sheet->result(), QDialog::Accepted) << c.name;
        EXPECT_TRUE(sheet->IsChanged()) << c.name;
    }
    auto fresh = Open(nullptr);
    General<QLineEdit>(*fresh, 1039)->setText("x");
    ClickOk(*fresh);
    // A new element counts as changed once accepted.
    EXPECT_TRUE(fresh->IsChanged());
}

// Cancel drops the edits: the node keeps its name and no box is shown.
TEST_F(ElementSheetTest, CancelLeavesTheNodeAsItWas)
{
    CElementNode node("order");
    auto sheet = Open(&node);
    General<QLineEdit>(*sheet, 1039)->setText("changed");
    QTest::mouseClick(Control<QPushButton>(*sheet, 2), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(node.GetName(), "order");
    EXPECT_TRUE(m_messages->boxes().empty());
}

} // namespace
