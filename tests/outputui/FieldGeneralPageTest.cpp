// The General and Advanced pages of the field sheet: what they show, what
// leaving them refuses, and what OK writes into the field.

#include "FieldSheetFixture.h"

#include "engine/VariableInfo.h"
#include "outputui/FieldAdvancedPage.h"
#include "outputui/FieldGeneralPage.h"
#include "schema/ElementTree.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace fieldsheettest {
namespace {

class FieldGeneralPageTest : public FieldSheetFixture {
protected:
    // findText gives -1 for text the list lacks, and setCurrentIndex(-1) then leaves no type
    // chosen.
    static void ChooseType(CFieldPropertiesSheet& sheet, const QString& text)
    {
        auto* list = Control<QComboBox>(sheet, kIdFieldType);
        list->setCurrentIndex(list->findText(text));
    }
};

TEST_F(FieldGeneralPageTest, AReportFieldShowsItsSettings)
{
    CRealField* total = AddReal("Total", 1, 4, 12, kFieldNumeric);
    total->SetDecimals(2);
    total->SetDitto(true);
    m_app.FindDisplayField("Total")->SetHidden(true);
    auto copy = CopyOf("Total");
    // The sheet gets 30 as its maximum width; true lets it show the Advanced page.
    auto sheet = Open(*copy, 30, true);
    auto* type = Control<QComboBox>(*sheet, kIdFieldType);
    QStringList types;
    for (int i = 0; i < type->count(); ++i)
        types << type->itemText(i);
    // Memo is not offered; a memo field shows as Character, as a later test shows.
    EXPECT_EQ(types, (QStringList{"Character", "Date/Time", "Numeric"}));
    EXPECT_EQ(type->currentText(), "Numeric");
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdDecimals)->text(), "2");
    EXPECT_TRUE(Control<QLineEdit>(*sheet, kIdDecimals)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdTemplateWidth)->text(), "12");
    EXPECT_TRUE(Control<QLineEdit>(*sheet, kIdTemplateWidth)->isEnabled());
    // The field's ditto setting shows here as Fill empty cells being checked.
    EXPECT_TRUE(Control<QRadioButton>(*sheet, kIdFillEmptyCells)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*sheet, kIdHidden)->isChecked());
    // The floating mark stays hidden because this field is not floating.
    EXPECT_FALSE(Control<QLabel>(*sheet, kIdFloatingMark)->isVisible());
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdFieldName)->maxLength(), 62);

    // OK with everything as it was changes nothing.
    ClickOk(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(m_messages->boxes().empty());
    // The format type is compared with the table's field, which the sheet never writes.
    const CDisplayField& original = *m_app.FindDisplayField("Total");
    EXPECT_EQ(copy->GetField()->GetName(), "Total");
    EXPECT_EQ(copy->GetField()->GetType(), kFieldNumeric);
    EXPECT_EQ(copy->GetDecimals(), 2);
    EXPECT_EQ(copy->GetWidth(), 12);
    EXPECT_TRUE(copy->GetDitto());
    EXPECT_TRUE(copy->IsHidden());
    EXPECT_EQ(copy->GetFormatType(), original.GetFormatType());
}

TEST_F(FieldGeneralPageTest, OkWritesTheNewSettings)
{
    AddReal("Total", 1, 4, 12);
    auto copy = CopyOf("Total");
    auto sheet = Open(*copy, 30, true);
    // The spaces around the name are trimmed on OK, so "  Net Total " is stored as "Net Total".
    Control<QLineEdit>(*sheet, kIdFieldName)->setText("  Net Total ");
    ChooseType(*sheet, "Numeric");
    Control<QLineEdit>(*sheet, kIdDecimals)->setText("3");
    Control<QLineEdit>(*sheet, kIdTemplateWidth)->setText("20");
    // Checking Fill empty cells is what sets ditto to true on OK.
    Control<QRadioButton>(*sheet, kIdFillEmptyCells)->setChecked(true);
    Control<QCheckBox>(*sheet, kIdHidden)->setChecked(true);
    ClickOk(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_EQ(copy->GetField()->GetName(), "Net Total");
    EXPECT_EQ(copy->GetField()->GetType(), kFieldNumeric);
    EXPECT_EQ(copy->GetDecimals(), 3);
    EXPECT_EQ(copy->GetWidth(), 20);
    EXPECT_TRUE(copy->GetDitto());
    EXPECT_TRUE(copy->IsHidden());
    // The field in the table is the caller's to change.
    EXPECT_NE(m_app.FindField("Total"), nullptr);
}

TEST_F(FieldGeneralPageTest, AMemoFieldShowsAsCharacterAndStaysMemo)
{
    AddReal("Notes", 1, 0, 30, kFieldMemo);
    // First pass: OK with the shown Character type keeps the field memo. Second pass: choosing
    // Numeric replaces memo with numeric.
    for (bool numeric : {false, true}) {
        auto copy = CopyOf("Notes");
        auto sheet = Open(*copy, 40, true);
        EXPECT_EQ(Control<QComboBox>(*sheet, kIdFieldType)->currentText(), "Character");
        if (numeric)
            ChooseType(*sheet, "Numeric");
        ClickOk(*sheet);
        ASSERT_FALSE(sheet->isVisible());
        EXPECT_EQ(copy->GetField()->GetType(), numeric ? kFieldNumeric : kFieldMemo);
    }
}

TEST_F(FieldGeneralPageTest, DecimalsAndWidthOutsideTheirRangesAreRefused)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddReal("When", 1, 12, 8, kFieldDate);
    // expected is the message id OK should raise, with 0 meaning accepted; focus is the control
    // that should get the focus when OK is refused.
    struct Case {
        const char* field;
        int maxWidth;
        const char* decimals;
        const char* width;
        unsigned expected;
        int focus;
    };
    // With a maximum of 40, decimals of 9 pass and 10 is refused, and widths 0 and 41 are refused
    // while 40 passes, so width must lie in 1 to 40.
    const Case cases[] = {
        {"Amount", 40, "9", "10", 0, 0},
        {"Amount", 40, "10", "10", 4053, kIdDecimals},
        {"Amount", 40, "2", "0", 4053, kIdTemplateWidth},
        {"Amount", 40, "2", "41", 4053, kIdTemplateWidth},
        {"Amount", 40, "2", "40", 0, 0},
        {"When", 40, "5", "8", 0, 0}, // a date has no decimals to check
    };
    for (const Case& c : cases) {
        // A fresh service for each case keeps MessageIds to the boxes of that case alone.
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto copy = CopyOf(c.field);
        auto sheet = Open(*copy, c.maxWidth, true);
        Control<QLineEdit>(*sheet, kIdDecimals)->setText(c.decimals);
        Control<QLineEdit>(*sheet, kIdTemplateWidth)->setText(c.width);
        ClickOk(*sheet);
        // The sheet stays open exactly when a message is expected, and the case is named in the
        // output if this fails.
        EXPECT_EQ(sheet->isVisible(), c.expected != 0) << c.field << " " << c.decimals << " " << c.width;
        EXPECT_EQ(MessageIds(), c.expected ? std::vector<unsigned>{c.expected} : std::vector<unsigned>{});
        if (c.expected) {
            EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*sheet, c.focus));
        }
        // For the date field, decimals are disabled and stay 0 even though "5" was typed.
        if (!c.expected && std::string(c.field) == "When") {
            EXPECT_FALSE(Control<QLineEdit>(*sheet, kIdDecimals)->isEnabled());
            EXPECT_EQ(copy->GetDecimals(), 0);
        }
    }
}

TEST_F(FieldGeneralPageTest, AMaximumWidthOfOneLeavesTheWidthAsItIs)
{
    AddReal("Code", 1, 0, 6);
    auto copy = CopyOf("Code");
    auto sheet = Open(*copy, 1, true);
    // With a maximum width of 1, the width edit is disabled and OK keeps the width of 6, even
    // though 6 is above that maximum.
    EXPECT_FALSE(Control<QLineEdit>(*sheet, kIdTemplateWidth)->isEnabled());
    ClickOk(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(copy->GetWidth(), 6);
}

TEST_F(FieldGeneralPageTest, AFloatingFieldCarriesTheMarkAndTheNote)
{
    CRealField* field = AddReal("Floater", 1, 5, 8);
    field->SetFloat(true, 0, 2, 1);
    auto copy = CopyOf("Floater");
    // Opened without the Advanced page; the floating mark and the trap-line note still show on
    // General.
    auto sheet = Open(*copy, 40, false);
    EXPECT_TRUE(Control<QLabel>(*sheet, kIdFloatingMark)->isVisible());
    auto* note = Control<QLabel>(*sheet, kIdFieldNote);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("* Because this field is on the Trap Line of a Floating Trap template"));
}

TEST_F(FieldGeneralPageTest, ACalculatedFieldHasNoWidthAndNoCopyRule)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddFormula(m_app, "Twice", "Amount * 2");
    auto copy = CopyOf("Twice");
    // A calculated field is opened here with a maximum width of 0 and no Advanced page.
    auto sheet = Open(*copy, 0, false);
    auto* hidden = Control<QCheckBox>(*sheet, kIdHidden);
    EXPECT_FALSE(Control<QLineEdit>(*sheet, kIdTemplateWidth)->isVisible());
    EXPECT_FALSE(Control<QLabel>(*sheet, kIdTemplateWidthLabel)->isVisible());
    EXPECT_FALSE(Control<QWidget>(*sheet, kIdCopyValuesGroup)->isVisible());
    // The Hidden box takes the width's place on its row.
    EXPECT_EQ(hidden->x(), Control<QLabel>(*sheet, kIdTemplateWidthLabel)->x());
}

TEST_F(FieldGeneralPageTest, ANewFormulaFieldWithoutTypeMayBeLeftButNotClosed)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    CElementTree tree;
    tree.InsertElement(CElementNode("orders"), nullptr);
    auto fresh = std::make_unique<CFormulaField>("", 0, 18, 0, true);
    fresh->SetLevel(1);
    CDisplayField copy(std::move(fresh));
    // -1 asks for no particular page; the tree holds one element, which gives the sheet something
    // to map to.
    auto sheet = Open(copy, 0, false, nullptr, -1, &tree);
    // The fresh field has no type, so no entry in the type list is selected.
    EXPECT_EQ(Control<QComboBox>(*sheet, kIdFieldType)->currentIndex(), -1);
    // The Formula page would give it a type: going there is no OK.
    ClickTab(*sheet, 1);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_TRUE(m_messages->boxes().empty());
    // OK from General with no type chosen is refused with message 1375, and the focus goes to the
    // type list.
    ClickTab(*sheet, 0);
    ClickOk(*sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1375});
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*sheet, kIdFieldType));
}

TEST_F(FieldGeneralPageTest, OkChecksAFormulaAgainstItsType)
{
    AddReal("Amount", 1, 0, 10, kFieldNumeric);
    AddFormula(m_app, "Twice", "Amount * 2");
    AddFormula(m_app, "Empty", "");
    struct Case {
        const char* field;
        const char* type;
        unsigned expected;
        int page; // the page the sheet goes to
    };
    const Case cases[] = {
        {"Twice", "Numeric", 0, 0},
        {"Twice", "Date/Time", 1371, 0}, // the result does not fit the type: the page stays
        {"Empty", "Numeric", 1372, 1},   // nothing to evaluate: the Formula tab is asked for
    };
    CElementTree tree;
    tree.InsertElement(CElementNode("orders"), nullptr);
    for (const Case& c : cases) {
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto copy = CopyOf(c.field);
        // The tree is shared by every case; 0 asks for the General page at opening.
        auto sheet = Open(*copy, 0, false, nullptr, 0, &tree);
        ChooseType(*sheet, c.type);
        ClickOk(*sheet);
        // Events still queued after OK get to run before the page and the open state are checked.
        QApplication::processEvents();
        EXPECT_EQ(sheet->isVisible(), c.expected != 0) << c.field << " " << c.type;
        EXPECT_EQ(MessageIds(), c.expected ? std::vector<unsigned>{c.expected} : std::vector<unsigned>{});
        if (c.expected) {
            EXPECT_EQ(sheet->GetActiveIndex(), c.page) << c.field;
        }
    }
}

// ---- Advanced --------------------------------------------------------------------

class FieldAdvancedPageTest : public FieldSheetFixture {
protected:
    // The fifth argument asks for page 1, and the helper checks that the sheet opened on it.
    std::unique_ptr<CFieldPropertiesSheet> OpenAdvanced(CDisplayField& copy)
    {
        auto sheet = Open(copy, 40, true, nullptr, 1);
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        return sheet;
    }
};

TEST_F(FieldAdvancedPageTest, AFieldWithoutRulesShowsTheDefaults)
{
    // Created with 2 as the last argument, the start button reads line number 3.
    AddReal("Lines", 1, 6, 10, kFieldCharacter, 2);
    auto copy = CopyOf("Lines");
    auto sheet = OpenAdvanced(*copy);
    EXPECT_EQ(Control<QRadioButton>(*sheet, kIdStartLineNumber)->text(), "L&ine number 3");
    EXPECT_TRUE(Control<QRadioButton>(*sheet, kIdStartLineNumber)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*sheet, kIdStopLines)->isChecked());
    // The stop counts show their defaults: 1 line, 0 nonblank, 1 blank field value.
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdLineCount)->text(), "1");
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdNonblankCount)->text(), "0");
    EXPECT_EQ(Control<QLineEdit>(*sheet, kIdBlankFieldCount)->text(), "1");
    // Typing in an edit chooses its button.
    QTest::keyClicks(Control<QLineEdit>(*sheet, kIdPrecedingText), "Total:");
    EXPECT_TRUE(Control<QRadioButton>(*sheet, kIdStartPreceding)->isChecked());
    // Reset goes back to the defaults.
    Click(*sheet, kIdResetRules);
    EXPECT_TRUE(Control<QRadioButton>(*sheet, kIdStartLineNumber)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(*sheet, kIdPrecedingText)->text().isEmpty());
    ClickOk(*sheet);
    EXPECT_FALSE(sheet->isVisible());
    // OK with every rule at its default leaves the field with no rules and its length unchanged at
    // 10.
    EXPECT_EQ(copy->GetVariableInfo(), nullptr);
    EXPECT_EQ(copy->GetField()->GetLength(), 10);
}

TEST_F(FieldAdvancedPageTest, LineCountSetsTheLengthAndTheDefaultsRemoveTheRules)
{
    AddReal("Lines", 1, 6, 10);
    auto copy = CopyOf("Lines");
    {
        auto sheet = OpenAdvanced(*copy);
        // A line count of 3 turns the field's length of 10 into 34; setting 1 later removes the
        // rules and gives back 10.
        Control<QLineEdit>(*sheet, kIdLineCount)->setText("3");
        ClickOk(*sheet);
        ASSERT_FALSE(sheet->isVisible());
    }
    ASSERT_NE(copy->GetVariableInfo(), nullptr);
    EXPECT_EQ(copy->GetVariableInfo()->GetStopLineCount(), 3);
    EXPECT_EQ(copy->GetField()->GetLength(), 34);
    {
        auto sheet = OpenAdvanced(*copy);
        EXPECT_EQ(Control<QLineEdit>(*sheet, kIdLineCount)->text(), "3");
        Control<QLineEdit>(*sheet, kIdLineCount)->setText("1");
        ClickOk(*sheet);
        ASSERT_FALSE(sheet->isVisible());
    }
    EXPECT_EQ(copy->GetVariableInfo(), nullptr);
    EXPECT_EQ(copy->GetField()->GetLength(), 10);
}

TEST_F(FieldAdvancedPageTest, StartAndStopValuesAreChecked)
{
    AddReal("Lines", 1, 6, 10);
    struct Case {
        const char* what;
        int radio;
        int edit;
        const char* text; // UTF-8
        unsigned expected;
    };
    // The text is given as UTF-8 and read with fromUtf8. Nonblank 7 is refused and 6 passes. Line
    // counts of 0 and 100 are refused and 99 passes. Blank field values of 3 are refused and 2
    // passes.
    const Case cases[] = {
        {"String with no text", kIdStartString, kIdStringText, "", 4053},
        // Said as what it is, naming the letter.
        {"String with a letter Windows-1252 lacks", kIdStartString, kIdStringText, "Sum \xCE\xA3:", 1294},
        {"Preceding string with one", kIdStartPreceding, kIdPrecedingText, "\xCE\xA3", 1294},
        {"String with text", kIdStartString, kIdStringText, "Notes:", 0},
        {"Preceding string with no text", kIdStartPreceding, kIdPrecedingText, "", 0},
        {"Nonblank above the start column", kIdStopNonblank, kIdNonblankCount, "7", 4053},
        {"Nonblank at the start column", kIdStopNonblank, kIdNonblankCount, "6", 0},
        {"Line count 0", kIdStopLines, kIdLineCount, "0", 4053},
        {"Line count 100", kIdStopLines, kIdLineCount, "100", 4053},
        {"Line count 99", kIdStopLines, kIdLineCount, "99", 0},
        {"Blank field values 3", kIdStopBlankFields, kIdBlankFieldCount, "3", 4053},
        {"Blank field values 2", kIdStopBlankFields, kIdBlankFieldCount, "2", 0},
    };
    for (const Case& c : cases) {
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        auto copy = CopyOf("Lines");
        auto sheet = OpenAdvanced(*copy);
        // The text is set before the button is checked, so typing into the edit does not choose
        // its button behind the test's back.
        Control<QLineEdit>(*sheet, c.edit)->setText(QString::fromUtf8(c.text));
        Control<QRadioButton>(*sheet, c.radio)->setChecked(true);
        ClickOk(*sheet);
        // The box is checked for naming the character only if a box came, so a missing box fails
        // on MessageIds and not here.
        if (c.expected == 1294 && !m_messages->boxes().empty()) {
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes().back(), QString::fromUtf8("\xCE\xA3")));
        }
        EXPECT_EQ(sheet->isVisible(), c.expected != 0) << c.what;
        EXPECT_EQ(MessageIds(), c.expected ? std::vector<unsigned>{c.expected} : std::vector<unsigned>{}) << c.what;
        if (c.expected) {
            // After a refusal the focus goes to the edit whose value was refused.
            EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(*sheet, c.edit)) << c.what;
        }
    }
}

TEST_F(FieldAdvancedPageTest, TheRulesChosenReachTheField)
{
    AddReal("Lines", 1, 6, 10);
    auto copy = CopyOf("Lines");
    auto sheet = OpenAdvanced(*copy);
    // 120 characters are typed, and 99 of them reach the stored start string.
    Control<QLineEdit>(*sheet, kIdStringText)->setText(QString(120, QLatin1Char('x')));
    Control<QRadioButton>(*sheet, kIdStartString)->setChecked(true);
    Control<QRadioButton>(*sheet, kIdStopNoLeftJustify)->setChecked(true);
    ClickOk(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    const CVariableInfo* rules = copy->GetVariableInfo();
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->GetStartType(), kStartPreviousLine);
    EXPECT_EQ(rules->GetStartString(), std::string(99, 'x'));
    EXPECT_EQ(rules->GetStopType(), kStopNoLeftJustify);
    // Any stop but by lines can hold the longest text.
    EXPECT_EQ(copy->GetField()->GetLength(), 254);
}

} // namespace
} // namespace fieldsheettest
