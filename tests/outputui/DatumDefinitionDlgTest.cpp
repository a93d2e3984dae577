// The data item dialog on the offscreen platform: its initial state, the
// checks on OK with the focus on the control at fault, and the values the
// caller reads after OK.

#include "outputui/DatumDefinitionDlg.h"

#include "dialogbase/ColorEdit.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

class DatumDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages go to the recorder for reading back; the last chosen template is a static
        // shared by all dialogs, so it is reset to none here.
        m_previous = SetMessageService(m_messages);
        CDatumDefinitionDlg::SetLastTemplateChosen(-1);
        // Define gives a level a name, one line and a sample line, and only levels like these are
        // listed as templates.
        Define(1, "Orders");
        Define(2, "Items");
        // A defined level with no fields gives the "Must choose a field" refusal.
        Define(3, "Empty"); // a template without fields
        m_levels[4].SetName("Undefined"); // no sample lines: not listed
        AddReal("OrderNo", 1);
        AddReal("Order Date", 1);
        AddReal("Product", 2);
        AddReal("OrderNo2", 2);
        // A calculated field at level 1; it sorts first among the Orders fields and is the default
        // field when that template is chosen.
        auto total = std::make_unique<CFormulaField>("Amount", kFieldNumeric, 10, 2, true);
        total->SetLevel(1);
        std::unique_ptr<CTableField> owned = std::move(total);
        ASSERT_TRUE(m_fields.AddField(owned));
    }
    void TearDown() override { SetMessageService(m_previous); }

    void Define(int level, const std::string& name)
    {
        m_levels[level].SetName(name);
        m_levels[level].SetNoOfLines(1);
        m_levels[level].AddSampleLine("sample");
    }
    void AddReal(const std::string& name, int level)
    {
        // A character field with a width of 10 at the given level; the test only relies on its
        // name and level.
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, 10, 0, true, level, 0, 0, 10, nullptr, false, nullptr, false);
        ASSERT_TRUE(m_fields.AddField(field));
    }

    std::unique_ptr<CDatumDefinitionDlg> Open(const CDatum* datum, const CElementNode* owner,
                                              CDatumDialogServices services = {})
    {
        // The dialog is shown so that its visibility and focus can be checked after OK.
        auto dialog = std::make_unique<CDatumDefinitionDlg>(nullptr, datum, owner, m_levels, m_fields, services);
        dialog->show();
        return dialog;
    }

    template <typename T>
    static T* Control(CDatumDefinitionDlg& dialog, int id)
    {
        auto* control = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    static QStringList Items(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }

    // findText gives -1 for text that is not listed, which clears the selection.
    static void SelectText(QComboBox* list, const QString& text) { list->setCurrentIndex(list->findText(text)); }

    void ClickOk(CDatumDefinitionDlg& dialog) { QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& box : m_messages->boxes())
            texts.push_back(box.text);
        return texts;
    }

    // A datum bound to a report field at a template level, the form the dialog shows as "from
    // report".
    static CDatum Mapped(const std::string& name, int kind, int level, const std::string& field)
    {
        CDatum datum(name, kind);
        datum.SetLevel(level);
        datum.SetFieldName(field);
        return datum;
    }

    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    CLevelArray m_levels;
    CReportDB m_fields;
};

TEST_F(DatumDialogTest, ANewItemOnAnElementWithTextCanOnlyBeAnAttribute)
{
    CElementNode owner("order");
    // The owner already has a text item, so a new item cannot be text: the text choice is disabled
    // and attribute is checked.
    owner.AddDatum(CDatum("order", kDatumText));
    auto dialog = Open(nullptr, &owner);
    EXPECT_EQ(dialog->objectName(), "154");
    EXPECT_EQ(dialog->windowTitle(), "Data item - Untitled");
    EXPECT_EQ(GetCurrentHelpContext(), 700u);
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1060)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(*dialog, 1059)->isEnabled());
    // A new item has a fixed, empty value.
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1009)->isChecked());
    EXPECT_FALSE(Control<QComboBox>(*dialog, 1010)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*dialog, 1011)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(*dialog, 1012)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(*dialog, 1010)->currentIndex(), -1);
    // Defined templates only, sorted.
    EXPECT_EQ(Items(Control<QComboBox>(*dialog, 1010)), (QStringList{"Empty", "Items", "Orders"}));
}

TEST_F(DatumDialogTest, AnExistingMappedItemIsShownAndTakenBack)
{
    // The datatype and the suppress flag are not changed in the dialog and must come back
    // unchanged after OK.
    CDatum datum = Mapped("when", kDatumAttribute, 1, "Order Date");
    datum.SetDatatype("date");
    datum.SetSuppressIfEmpty(true);
    auto dialog = Open(&datum, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Data item - when");
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1039)->text(), "when");
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1060)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1008)->isChecked());
    auto* fields = Control<QComboBox>(*dialog, 1011);
    EXPECT_EQ(Control<QComboBox>(*dialog, 1010)->currentText(), "Orders");
    // Report fields, then calculated ones, sorted as the list sorts.
    EXPECT_EQ(Items(fields), (QStringList{"Amount", "Order Date", "OrderNo"}));
    EXPECT_EQ(fields->currentText(), "Order Date");
    EXPECT_TRUE(Control<QCheckBox>(*dialog, 1104)->isChecked());
    EXPECT_FALSE(Control<QLineEdit>(*dialog, 1012)->isEnabled());

    SelectText(fields, "OrderNo");
    // Leading and trailing blanks are trimmed from the name on OK, giving "number".
    Control<QLineEdit>(*dialog, 1039)->setText("  number ");
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(Messages().empty());
    const CDatum& out = dialog->m_datum;
    EXPECT_EQ(out.GetName(), "number");
    EXPECT_EQ(out.GetKind(), kDatumAttribute);
    EXPECT_EQ(out.GetLevel(), 1);
    EXPECT_EQ(out.GetFieldName(), "OrderNo");
    EXPECT_EQ(out.GetDatatype(), "date");
    EXPECT_TRUE(out.GetSuppressIfEmpty());
    // OK stores the template of the accepted item (level 1) as the last chosen one.
    EXPECT_EQ(CDatumDefinitionDlg::GetLastTemplateChosen(), 1);
}

TEST_F(DatumDialogTest, AFixedValueClearsTheField)
{
    // Switching this mapped text item to a fixed value must drop its level and field: the level
    // becomes -1 and the field name empty.
    CDatum datum = Mapped("code", kDatumText, 2, "Product");
    auto dialog = Open(&datum, nullptr);
    QTest::mouseClick(Control<QRadioButton>(*dialog, 1009), Qt::LeftButton);
    EXPECT_TRUE(Control<QLineEdit>(*dialog, 1012)->isEnabled());
    EXPECT_FALSE(Control<QComboBox>(*dialog, 1010)->isEnabled());
    Control<QLineEdit>(*dialog, 1012)->setText("N/A");
    // Unlike the name, the datatype is stored untrimmed.
    Control<QLineEdit>(*dialog, 1106)->setText(" string ");
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->m_datum.GetKind(), kDatumText);
    EXPECT_EQ(dialog->m_datum.GetLevel(), -1);
    EXPECT_EQ(dialog->m_datum.GetFieldName(), "");
    EXPECT_EQ(dialog->m_datum.GetStaticValue(), "N/A");
    EXPECT_EQ(dialog->m_datum.GetDatatype(), " string "); // as typed
}

TEST_F(DatumDialogTest, AnEmptyNameOffersTheFieldName)
{
    auto dialog = Open(nullptr, nullptr);
    // A field is chosen but no name is typed: the refusal fills the name from the field, turning
    // the blank in "Order Date" into "_", and moves the focus there.
    QTest::mouseClick(Control<QRadioButton>(*dialog, 1008), Qt::LeftButton);
    SelectText(Control<QComboBox>(*dialog, 1010), "Orders");
    SelectText(Control<QComboBox>(*dialog, 1011), "Order Date");
    auto* other = Control<QLineEdit>(*dialog, 1012);
    other->setFocus();
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Name required."});
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1039)->text(), "Order_Date");
    EXPECT_EQ(dialog->focusWidget(), Control<QLineEdit>(*dialog, 1039));
    // The offered name is taken at the next OK.
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->m_datum.GetName(), "Order_Date");
    EXPECT_EQ(dialog->m_datum.GetKind(), kDatumText);
}

TEST_F(DatumDialogTest, RefusalsOnOkKeepTheDialogOpenWithTheFocusOnTheFault)
{
    CElementNode owner("order");
    owner.AddDatum(CDatum("id", kDatumAttribute));
    owner.AddDatum(CDatum("ref", kDatumAttribute));
    // The item being edited is "ref" itself, so only "id" counts as a name already in use.
    CDatum edited("ref", kDatumAttribute);
    struct Case {
        const char* name;
        bool fromReport;
        const char* templateName; // null: none chosen
        std::string message;
        int focus;
    } cases[] = {
        {"1st", false, nullptr, "\"1st\" is not a valid XML attribute name.", 1039},
        {"a b", false, nullptr, "\"a b\" is not a valid XML attribute name.", 1039},
        {"id", false, nullptr, "Attribute name \"id\" is already used.", 1039},
        {"ref2", true, nullptr, "Must choose a template", 1010},
        {"ref2", true, "Empty", "Must choose a field", 1011},
    };
    for (const Case& c : cases) {
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto dialog = Open(&edited, &owner);
        Control<QLineEdit>(*dialog, 1039)->setText(c.name);
        if (c.fromReport) {
            QTest::mouseClick(Control<QRadioButton>(*dialog, 1008), Qt::LeftButton);
            auto* templates = Control<QComboBox>(*dialog, 1010);
            // A null template name clears the selection, so no template is chosen.
            templates->setCurrentIndex(c.templateName ? templates->findText(c.templateName) : -1);
        }
        // Focus starts on an unrelated control, so the check shows the dialog moved it to the
        // control at fault.
        Control<QCheckBox>(*dialog, 1104)->setFocus();
        ClickOk(*dialog);
        EXPECT_TRUE(dialog->isVisible()) << c.name;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(dialog->focusWidget()->objectName(), QString::number(c.focus)) << c.name;
    }
}

TEST_F(DatumDialogTest, ANameWithACharacterOutsideWindows1252IsRefusedAsTyped)
{
    CElementNode owner("order");
    auto dialog = Open(nullptr, &owner);
    const QString typed = QString::fromUtf8("r\u0101te"); // a-macron has no Windows-1252 byte
    Control<QLineEdit>(*dialog, 1039)->setText(typed);
    ClickOk(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    // Said as what it is, naming the letter.
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes()[0], QString::fromUtf8("\u0101")));
    // What the user typed stays for mending; nothing stands in for the character.
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1039)->text(), typed);
    // The focus goes back to the name field so the user can correct it.
    EXPECT_EQ(dialog->focusWidget()->objectName(), "1039");

    // A Windows-1252 letter beyond ASCII is a name like any other.
    Control<QLineEdit>(*dialog, 1039)->setText(QString::fromUtf8("caf\u00e9"));
    ClickOk(*dialog);
    EXPECT_FALSE(dialog->isVisible());
    // The accepted name is stored as Windows-1252 bytes: e-acute is the single byte 0xE9.
    EXPECT_EQ(dialog->m_datum.GetName(), "caf\xE9");
}

TEST_F(DatumDialogTest, AnAttributeMayKeepItsOwnName)
{
    CElementNode owner("order");
    owner.AddDatum(CDatum("id", kDatumAttribute));
    // The edited attribute has the same name as the owner's attribute, so keeping that name is not
    // a duplicate.
    CDatum edited("id", kDatumAttribute);
    auto dialog = Open(&edited, &owner);
    ClickOk(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(Messages().empty());

    // A new attribute of that name is refused.
    auto added = Open(nullptr, &owner);
    Control<QLineEdit>(*added, 1039)->setText("id");
    // Attribute is chosen explicitly, so the new "id" is checked against the owner's attributes.
    QTest::mouseClick(Control<QRadioButton>(*added, 1060), Qt::LeftButton);
    ClickOk(*added);
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(Messages(), std::vector<std::string>{"Attribute name \"id\" is already used."});
}

TEST_F(DatumDialogTest, SwitchingTemplatesBackReselectsTheRememberedField)
{
    auto dialog = Open(nullptr, nullptr);
    QTest::mouseClick(Control<QRadioButton>(*dialog, 1008), Qt::LeftButton);
    auto* templates = Control<QComboBox>(*dialog, 1010);
    auto* fields = Control<QComboBox>(*dialog, 1011);
    SelectText(templates, "Orders");
    EXPECT_EQ(fields->currentText(), "Amount"); // the first entry
    SelectText(fields, "OrderNo");
    SelectText(templates, "Items");
    // Items lists its own fields, sorted, and selects the first because nothing was picked there
    // yet.
    EXPECT_EQ(Items(fields), (QStringList{"OrderNo2", "Product"}));
    EXPECT_EQ(fields->currentText(), "OrderNo2");
    SelectText(templates, "Orders");
    // Going back to Orders reselects the field picked before, not the first entry.
    EXPECT_EQ(fields->currentText(), "OrderNo");
}

TEST_F(DatumDialogTest, DatatypesKnownToXmlSchemaAreBlue)
{
    auto dialog = Open(nullptr, nullptr);
    auto* datatype = Control<CColorEdit>(*dialog, 1106);
    // Before anything is typed the background is white; names known to XML Schema turn the text
    // blue after trimming, and the match is case-sensitive ("Date" is not known).
    EXPECT_EQ(datatype->GetBkColor(), MakeColorRef(255, 255, 255));
    struct Case {
        const char* text;
        COLORREF color;
    } cases[] = {{"date", MakeColorRef(0, 0, 255)}, {" date ", MakeColorRef(0, 0, 255)},
                 {"Date", 0}, {"unknownword", 0}, {"", 0}};
    for (const Case& c : cases) {
        datatype->clear();
        QTest::keyClicks(datatype, c.text);
        EXPECT_EQ(datatype->GetTextColor(), c.color) << c.text;
    }
    // The datatype picker unless the caller installs another browser, or none.
    EXPECT_TRUE(Control<QPushButton>(*dialog, 1105)->isEnabled());
    // The default services provide a datatype browser; clearing it disables the browse button.
    CDatumDialogServices none;
    none.browseDatatype = nullptr;
    auto bare = Open(nullptr, nullptr, none);
    EXPECT_FALSE(Control<QPushButton>(*bare, 1105)->isEnabled());
}

TEST_F(DatumDialogTest, TheDatatypeBrowserAndTheSuggestedTemplate)
{
    CElementTree tree;
    CElementTreeItem* item = tree.InsertElement(CElementNode("item"), nullptr);
    int proposed = -2;
    CDatumDialogServices services;
    // The suggestion gets the owner's tree item and the last chosen template, and its answer 2 is
    // the template preselected.
    services.suggestTemplate = [&](const CElementTreeItem* asked, int last) {
        EXPECT_EQ(asked, item);
        proposed = last;
        return 2;
    };
    // The browsed datatype fills the field and is coloured as a known XML Schema type.
    services.browseDatatype = [](QWidget*) { return std::optional<std::string>("gYear"); };
    CDatumDefinitionDlg::SetLastTemplateChosen(1);
    auto dialog = Open(nullptr, &item->GetNode(), services);
    EXPECT_EQ(proposed, 1);
    EXPECT_EQ(dialog->GetSuggestedTemplate(), 2);
    // A fixed value still: the suggested template is selected for a switch to the report.
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1009)->isChecked());
    EXPECT_EQ(Control<QComboBox>(*dialog, 1010)->currentText(), "Items");
    EXPECT_EQ(Items(Control<QComboBox>(*dialog, 1011)), (QStringList{"OrderNo2", "Product"}));

    QTest::mouseClick(Control<QPushButton>(*dialog, 1105), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>(*dialog, 1106)->text(), "gYear");
    EXPECT_EQ(Control<CColorEdit>(*dialog, 1106)->GetTextColor(), MakeColorRef(0, 0, 255));
}

TEST_F(DatumDialogTest, EditingTheElementsOwnTextItemKeepsItText)
{
    CElementNode owner("price");
    // AddDatum returns the owner's stored item, so the dialog edits the element's own text item,
    // and the text choice stays enabled for it.
    CDatum* text = owner.AddDatum(Mapped("price", kDatumText, 2, "Product"));
    auto dialog = Open(text, &owner);
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1059)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*dialog, 1059)->isEnabled());
    ClickOk(*dialog);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->m_datum.GetKind(), kDatumText);
}

TEST_F(DatumDialogTest, CancelLeavesTheWorkingCopy)
{
    CDatum datum = Mapped("a", kDatumAttribute, 1, "OrderNo");
    auto dialog = Open(&datum, nullptr);
    // Cancel must leave m_datum equal to the datum the dialog was opened with, whatever was typed.
    Control<QLineEdit>(*dialog, 1039)->setText("changed");
    QTest::mouseClick(Control<QPushButton>(*dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->m_datum, datum);
}

} // namespace
