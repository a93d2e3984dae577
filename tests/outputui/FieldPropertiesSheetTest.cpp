// The field properties sheet: its pages by field kind, the name rules, the
// record limits with the bad-dependency question, and the page that was
// used last.

#include "FieldSheetFixture.h"

#include "engine/AddressField.h"
#include "engine/LookupField.h"
#include "outputui/FieldAdvancedPage.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FormulaEditor.h"
#include "schema/ElementTree.h"
#include "tests/support/OutsideCharacterSet.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <vector>

namespace fieldsheettest {
namespace {

class FieldSheetTest : public FieldSheetFixture {};

TEST_F(FieldSheetTest, NameRules)
{
    AddReal("Total", 1, 0, 10);
    AddReal("Other", 1, 12, 5);
    // While the trap bar edits, names are tested against its working table
    // and the application's: these three live in the application's only.
    AddFormula(m_app, "Calc", "1 + 2");
    AddReal("Elsewhere", 2, 0, 5);
    AddReal("SameTemplate", 1, 20, 5);
    CReportDB working;
    AddReal(working, "Total", 1, 0, 10);

    struct Case {
        std::string name;
        bool trapBar;
        unsigned expected;
    };
    const Case cases[] = {
        {std::string(62, 'a'), false, 0},
        {std::string(63, 'a'), false, 1331},
        {"_Total", false, 1332},
        {"Net.Total", false, 1292},
        {"Bang!", false, 1292},
        {"Other", false, 1207},
        {"OTHER", false, 1207},
        {"TOTAL", false, 0}, // its own name in another case
        {"", false, 1217},
        {"Fresh Name", false, 0},
        {"Calc", true, 1207},
        {"Elsewhere", true, 1207},
        {"SameTemplate", true, 0}, // the same field in the application's table
        {"Calc", false, 1207},
    };
    for (const Case& c : cases) {
        auto copy = CopyOf("Total", c.trapBar ? &working : nullptr);
        CFieldPropertiesSheet sheet(copy.get(), nullptr, 40, true, m_app, c.trapBar ? &working : nullptr);
        EXPECT_EQ(sheet.CheckFieldName(c.name), c.expected) << c.name << (c.trapBar ? " (trap bar)" : "");
        EXPECT_EQ(sheet.GetAcceptedName(), c.expected == 0 ? c.name : std::string()) << c.name;
    }
}

TEST_F(FieldSheetTest, ANameWithACharacterOutsideWindows1252IsRefusedNotStoredWithAQuestionMark)
{
    AddReal("Total", 1, 0, 10);
    auto copy = CopyOf("Total");
    auto sheet = Open(*copy, 40, true);
    auto* name = Control<QLineEdit>(*sheet, kIdFieldName);
    name->setText(QString::fromUtf8("Tot\xCE\xA9l")); // a Greek capital omega
    ClickOk(*sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Said as what it is, not with the list of forbidden punctuation.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1294});
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes().back(), QString::fromUtf8("\xCE\xA9")));
    EXPECT_EQ(copy->GetField()->GetName(), "Total");
    // A name Windows-1252 holds, accented letters and the euro sign included, passes.
    name->setText(QString::fromUtf8("Tot\xC3\xA4l \xE2\x82\xAC"));
    ClickOk(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(copy->GetField()->GetName(), "Tot\xE4l \x80");
}

// An expression with a character Windows-1252 lacks is refused where it
// stands when the Formula page is left, not kept with "?" for it, which OK
// on another page would then take.
TEST_F(FieldSheetTest, AFormulaWithACharacterOutsideWindows1252CannotLeaveItsPage)
{
    AddFormula(m_app, "Label", "\"a\"", kFieldCharacter);
    auto copy = CopyOf("Label");
    auto sheet = Open(*copy, 0, false);
    ClickTab(*sheet, 1);
    ASSERT_EQ(sheet->GetActivePage()->objectName(), "2602");
    auto* expression = Control<QPlainTextEdit>(*sheet, kIdFormulaExpression);
    const QString typed = QString::fromUtf8("\"a\u2192b\"");
    expression->setPlainText(typed);
    ClickTab(*sheet, 0);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{4052});
    EXPECT_EQ(expression->toPlainText(), typed);
    EXPECT_EQ(copy->GetExpression(), "\"a\"");
    ClickOk(*sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(copy->GetExpression(), "\"a\"");

    expression->setPlainText(QString::fromUtf8("\"a\u00e9b\""));
    ClickOk(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(copy->GetExpression(), "\"a\xE9" "b\"");
}

TEST_F(FieldSheetTest, PagesDependOnTheFieldAndTheOutputTree)
{
    AddReal("Total", 1, 0, 10);
    AddFormula(m_app, "Calc", "1 + 2");
    CElementTree tree;
    auto report = CopyOf("Total");
    auto calc = CopyOf("Calc");
    EXPECT_EQ(Tabs(*Open(*report, 40, true)), (QStringList{"General", "Advanced"}));
    EXPECT_EQ(Tabs(*Open(*report, 40, false)), (QStringList{"General"}));
    EXPECT_EQ(Tabs(*Open(*calc, 0, true)), (QStringList{"General", "Formula"}));
    // An empty output tree has nothing to map to.
    EXPECT_EQ(Tabs(*Open(*report, 40, true, nullptr, -1, &tree)), (QStringList{"General", "Advanced"}));
    tree.InsertElement(CElementNode("orders"), nullptr);
    EXPECT_EQ(Tabs(*Open(*report, 40, true, nullptr, -1, &tree)), (QStringList{"General", "Advanced", "Mapping"}));
    auto sheet = Open(*report, 40, true);
    EXPECT_EQ(sheet->objectName(), "243");
    EXPECT_EQ(sheet->windowTitle(), "Original Field - Total");
    EXPECT_EQ(GetCurrentHelpContext(), 290u);
    EXPECT_EQ(sheet->GetPage(0)->objectName(), "160");
    EXPECT_EQ(sheet->GetPage(1)->objectName(), "161");
    EXPECT_EQ(Open(*calc, 0, false)->GetPage(1)->objectName(), "2602");
}

// One block, "Shipping", for the address fields of these tests.
class OneAddressBlock : public IAddressBlocks {
public:
    bool Exists(int id) const override { return id == 7; }
    int GetState(int) const override { return 0; }
    std::string GetName(int) const override { return "Shipping"; }
    bool IsInputField(int, std::string_view) const override { return false; }
    bool DependsOnName(int, std::string_view) const override { return false; }
    bool ParseAddress(int, IFieldContext&) override { return false; }
};

TEST_F(FieldSheetTest, LookupAndAddressFieldsShowTheirOtherPages)
{
    // The blocks go back when the test ends, however it ends.
    struct BlocksScope {
        std::shared_ptr<IAddressBlocks> previous = SetAddressBlocks(std::make_shared<OneAddressBlock>());
        ~BlocksScope() { SetAddressBlocks(previous); }
    } blocks;
    std::unique_ptr<CTableField> lookup = std::make_unique<CLookupField>("Region", kFieldCharacter, 20, 0, true);
    ASSERT_TRUE(m_app.AddField(lookup));
    std::unique_ptr<CTableField> address =
        std::make_unique<CAddressField>("City", kFieldCharacter, 30, 0, true, 7, 2);
    ASSERT_TRUE(m_app.AddField(address));
    CElementTree tree;
    tree.InsertElement(CElementNode("orders"), nullptr);
    auto region = CopyOf("Region");
    auto city = CopyOf("City");
    EXPECT_EQ(Tabs(*Open(*region, 0, true, nullptr, -1, &tree)), (QStringList{"General", "Lookup", "Mapping"}));
    {
        auto sheet = Open(*region, 0, true);
        EXPECT_EQ(Tabs(*sheet), (QStringList{"General", "Lookup"}));
        ASSERT_NE(sheet->LookupPage(), nullptr);
        EXPECT_EQ(sheet->GetPage(1)->objectName(), "2604");
        // A lookup without a definition cannot be evaluated: OK sends the user to its page.
        ClickOk(*sheet);
        QApplication::processEvents();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{1381});
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
    }
    m_messages = std::make_shared<RecordingMessageService>();
    SetMessageService(m_messages);
    // An address field has only General and Mapping, whatever the caller asks.
    EXPECT_EQ(Tabs(*Open(*city, 0, true, nullptr, -1, &tree)), (QStringList{"General", "Mapping"}));
    {
        auto sheet = Open(*city, 0, true);
        auto* type = Control<QComboBox>(*sheet, kIdFieldType);
        EXPECT_FALSE(type->isEnabled());
        EXPECT_EQ(type->currentText(), "Character");
        auto* note = Control<QLabel>(*sheet, kIdFieldNote);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), "This field is part of address block \"Shipping\". Edit this block to change other "
                                "related address fields or to adjust the address extraction settings.");
        ClickOk(*sheet);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_TRUE(m_messages->boxes().empty());
        EXPECT_EQ(city->GetField()->GetType(), kFieldCharacter);
    }
}

TEST_F(FieldSheetTest, LeavingTheGeneralPageWithAGoodNameCaptionsTheSheetWithIt)
{
    AddReal("Total", 1, 0, 10);
    AddReal("Other", 1, 12, 5);
    auto copy = CopyOf("Total");
    auto sheet = Open(*copy, 40, true);
    auto* name = Control<QLineEdit>(*sheet, kIdFieldName);
    name->setText("Other");
    ClickTab(*sheet, 1);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1207});
    EXPECT_EQ(sheet->windowTitle(), "Original Field - Total");
    name->setText("  Net Total ");
    ClickTab(*sheet, 1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->windowTitle(), "Original Field - Net Total");
    // Back on General the edit shows the name as accepted.
    ClickTab(*sheet, 0);
    EXPECT_EQ(name->text(), "Net Total");
}

TEST_F(FieldSheetTest, ANewFormulaFieldIsNamedFromItsStyleAndCaptionedUntitled)
{
    CFormulaField fresh("", kFieldNumeric, 18, 0, true);
    CDisplayField copy(fresh.Clone());
    {
        auto sheet = Open(copy, 0, false);
        EXPECT_EQ(sheet->GetAcceptedName(), "Formula001");
        EXPECT_TRUE(sheet->IsNewField());
        EXPECT_EQ(sheet->windowTitle(), "Original Field - Untitled");
        EXPECT_EQ(Control<QLineEdit>(*sheet, kIdFieldName)->text(), "Formula001");
    }
    AddFormula(m_app, "Formula001", "1");
    CDisplayField second(fresh.Clone());
    auto sheet = Open(second, 0, false);
    EXPECT_EQ(sheet->GetAcceptedName(), "Formula002");
}

TEST_F(FieldSheetTest, TheLastPageUsedOpensTheNextSheetWhenItHasThatPage)
{
    AddReal("Total", 1, 0, 10);
    AddFormula(m_app, "Calc", "1 + 2");
    auto report = CopyOf("Total");
    auto calc = CopyOf("Calc");
    {
        auto sheet = Open(*calc, 0, false);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        ClickTab(*sheet, 1);
        ASSERT_EQ(sheet->GetActiveIndex(), 1);
        ClickCancel(*sheet);
    }
    EXPECT_EQ(CFieldPropertiesSheet::GetLastPageTitle(), "Formula");
    {
        auto sheet = Open(*calc, 0, false);
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        EXPECT_EQ(sheet->GetActivePage()->objectName(), "2602");
        // Reopening on the page asked no page to be left.
        EXPECT_TRUE(m_messages->boxes().empty());
        ClickOk(*sheet);
        EXPECT_FALSE(sheet->isVisible());
    }
    EXPECT_EQ(CFieldPropertiesSheet::GetLastPageTitle(), "Formula");
    // A sheet without that page opens on General, and then General is the last page.
    {
        auto sheet = Open(*report, 40, true);
        EXPECT_EQ(sheet->GetActiveIndex(), 0);
        ClickTab(*sheet, 1);
        ClickOk(*sheet);
    }
    EXPECT_EQ(CFieldPropertiesSheet::GetLastPageTitle(), "Advanced");
    EXPECT_EQ(Open(*calc, 0, false)->GetActiveIndex(), 0);
    // A page asked for wins; the title is taken whatever its case.
    EXPECT_EQ(Open(*report, 40, true, nullptr, 0)->GetActiveIndex(), 0);
    CFieldPropertiesSheet::SetLastPageTitle("FORMULA");
    EXPECT_EQ(Open(*calc, 0, false)->GetActiveIndex(), 1);
}

// ---- Limits ----------------------------------------------------------------------

class FieldLimitsTest : public FieldSheetFixture {
protected:
    // Report fields of template 2 of at most 200 bytes each, together `bytes` long.
    void FillBytes(int bytes)
    {
        for (int line = 0; bytes > 0; ++line) {
            const int width = std::min(bytes, 200);
            AddReal("B" + std::to_string(line), 2, 0, width, kFieldCharacter, line);
            bytes -= width;
        }
    }
    // Fields of template 2, one byte each (memo fields count ten).
    void FillFields(int count, int type = kFieldCharacter)
    {
        for (int i = 0; i < count; ++i)
            AddReal("F" + std::to_string(i), 2, 0, 1, type, 100 + i);
    }
};

TEST_F(FieldLimitsTest, EachLimitStopsWithItsMessage)
{
    struct Case {
        const char* what;
        bool isNew;
        int fillBytes;
        int fillFields;
        int fillType;
        bool toMemo;  // the edited field becomes memo
        int length;   // the edited field's new length
        unsigned expected;
    };
    const Case cases[] = {
        {"room to spare", false, 100, 0, kFieldCharacter, false, 20, 0},
        {"255 fields and a new one", true, 0, 255, kFieldCharacter, false, 10, 1234},
        {"254 fields and a new one", true, 0, 254, kFieldCharacter, false, 10, 0},
        {"record bytes over 4000", false, 3980, 0, kFieldCharacter, false, 30, 1281},
        {"record bytes up to 4000", false, 3980, 0, kFieldCharacter, false, 20, 0},
        {"internal fields at their limit and one more memo", false, 0, 250, kFieldMemo, true, 10, 1303},
        {"internal fields at their limit, no new memo", false, 0, 250, kFieldMemo, false, 10, 0},
    };
    for (const Case& c : cases) {
        m_app.RemoveAllFields();
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        if (!c.isNew)
            AddReal("Edited", 1, 0, 10);
        FillBytes(c.fillBytes);
        FillFields(c.fillFields, c.fillType);
        std::unique_ptr<CDisplayField> copy =
            c.isNew ? std::make_unique<CDisplayField>(std::make_unique<CRealField>(
                          "", kFieldCharacter, c.length, 0, true, 1, 3, 0, c.length, nullptr, false, nullptr, false))
                    : CopyOf("Edited");
        CFieldPropertiesSheet sheet(copy.get(), nullptr, 40, true, m_app);
        // What the pages would have written into the field.
        if (!c.isNew) {
            copy->SetWidth(c.length);
            copy->GetField()->SetLength(c.length);
            if (c.toMemo)
                copy->GetField()->SetType(kFieldMemo);
        }
        EXPECT_EQ(sheet.CheckFieldLimits(), c.expected == 0) << c.what;
        EXPECT_EQ(MessageIds(), c.expected ? std::vector<unsigned>{c.expected} : std::vector<unsigned>{}) << c.what;
    }
}

TEST_F(FieldLimitsTest, InternalRecordBytesStopAFieldThatGrowsInTheInternalRecord)
{
    // Marked fields are kept in the internal record: 1950 of its 2000 bytes are taken.
    AddReal("Edited", 1, 0, 10)->SetMarked(true);
    for (int i = 0; i < 10; ++i)
        AddReal("M" + std::to_string(i), 2, 0, 189, kFieldCharacter, i)->SetMarked(true);
    auto copy = CopyOf("Edited");
    CFieldPropertiesSheet sheet(copy.get(), nullptr, 40, true, m_app);
    copy->SetWidth(100);
    EXPECT_FALSE(sheet.CheckFieldLimits());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1304});
}

TEST_F(FieldLimitsTest, OkOnTheAdvancedPageChecksTheLimitsAndOnTheGeneralPageDoesNot)
{
    AddReal("Edited", 1, 0, 10);
    FillBytes(3975);
    for (bool onAdvanced : {true, false}) {
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto copy = CopyOf("Edited");
        auto sheet = Open(*copy, 100, true, nullptr, 0);
        Control<QLineEdit>(*sheet, kIdTemplateWidth)->setText("10");
        // Three lines of width 10 need 34 bytes: more than the 15 left.
        ClickTab(*sheet, 1);
        ASSERT_EQ(sheet->GetActiveIndex(), 1);
        Control<QLineEdit>(*sheet, kIdLineCount)->setText("3");
        if (!onAdvanced)
            ClickTab(*sheet, 0);
        ClickOk(*sheet);
        EXPECT_EQ(sheet->isVisible(), onAdvanced);
        EXPECT_EQ(MessageIds(), onAdvanced ? std::vector<unsigned>{1281} : std::vector<unsigned>{});
    }
}

TEST_F(FieldLimitsTest, ABadCalculatedFieldUsedIsAskedAboutOnce)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddFormula(m_app, "Good", "Amount * 2");
    CFormulaField* bad1 = AddFormula(m_app, "Bad1", "Amount * 3");
    CFormulaField* bad2 = AddFormula(m_app, "Bad2", "Amount * 4");
    AddFormula(m_app, "Uses", "Bad1 + Bad2 + Good");
    // Both fields it uses went bad afterwards (a field they use changed).
    bad1->Compile("Missing + 1", nullptr);
    bad2->Compile("Missing + 2", nullptr);
    ASSERT_FALSE(bad1->IsValid());
    ASSERT_FALSE(bad2->IsValid());
    for (int answer : {IDNO, IDYES}) {
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        m_messages->queueReply(answer);
        auto copy = CopyOf("Uses");
        ASSERT_TRUE(copy->GetField()->IsValid());
        CFieldPropertiesSheet sheet(copy.get(), nullptr, 0, false, m_app);
        EXPECT_EQ(sheet.CheckFieldLimits(), answer == IDYES);
        const auto boxes = m_messages->boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].stringId, 1506u);
        EXPECT_NE(boxes[0].text.find("\"Bad1\""), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[0].style & MB_TYPEMASK, MB_YESNO);
    }
    // A field that uses no bad field is not asked about.
    m_messages = std::make_shared<RecordingMessageService>();
    SetMessageService(m_messages);
    auto good = CopyOf("Good");
    CFieldPropertiesSheet sheet(good.get(), nullptr, 0, false, m_app);
    EXPECT_TRUE(sheet.CheckFieldLimits());
    EXPECT_TRUE(m_messages->boxes().empty());
}

// Going from page to page leaves the sheet where it stands and as large as it
// opened: it is sized for its largest page from the start, and no child that
// renders to a texture (the function help's web view draws through one)
// joins it once it is up, which would have its window made again and placed
// anew. Opened as the table's Properties opens it: over the table, with the
// output tree and the formula editor's function help.
TEST_F(FieldSheetTest, SwitchingPagesNeitherMovesNorResizesTheSheet)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddFormula(m_app, "Net", "Amount * 2");
    auto copy = CopyOf("Net");
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    CElementTree tree;
    CFieldPropertiesSheet sheet(copy.get(), &owner, 40, copy->AllowsAdvancedPage(), m_app, &m_app, -1, &tree,
                                CFormulaEditorServices{[] { return 1; }});
    const auto textureChildren = [&sheet] {
        std::vector<const QWidget*> found;
        for (const QWidget* child : sheet.findChildren<QWidget*>())
            if (child->inherits("QQuickWidget") || child->inherits("QOpenGLWidget"))
                found.push_back(child);
        return found;
    };
    sheet.show();
    QApplication::processEvents();
    const QRect opened = sheet.geometry();
    const QRect tabs = sheet.TabControl()->geometry();
    const std::vector<const QWidget*> shown = textureChildren();
    ASSERT_GT(sheet.TabControl()->count(), 1);
    for (int page = 1; page < sheet.TabControl()->count(); ++page) {
        SCOPED_TRACE(sheet.TabControl()->tabText(page).toStdString());
        ClickTab(sheet, page);
        ASSERT_EQ(sheet.GetActiveIndex(), page);
        EXPECT_EQ(sheet.geometry(), opened);
        EXPECT_EQ(sheet.TabControl()->geometry(), tabs);
        EXPECT_EQ(textureChildren(), shown) << "a child rendering to a texture joined the sheet once it was up";
    }
}

} // namespace
} // namespace fieldsheettest
