// The input options dialog over a real report through the page-source
// library: the ranges it refuses, the window of two-digit years, OK that
// changes nothing, a decimal change that keeps the tables, a form-feed change
// that re-pages the report, "&Update" then Cancel, and "&Reset" with a saved
// start year out of range.

#include "app/ProfileDocument.h"
#include "app/TranslInDialog.h"
#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/SpinButton.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "inputui/ViewFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace tarnwick;

namespace {

using Dlg = CTranslInDialog;

// Each test runs with '.' as decimal, "M/D/Y" dates, a start-year offset of 50, no saved dialog
// defaults and an unmodified profile; TearDown clears the saved defaults again and restores the
// number and date settings found at SetUp.
class TranslInDialogTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        // Kept so TearDown can restore whatever the process had, since tests change these settings
        // through the dialog.
        m_savedNumbers = GetNumberDateSettings();
        NumberDateSettings numbers = m_savedNumbers;
        numbers.decimal = '.';
        numbers.datePattern = "M/D/Y";
        // With offset 50 the dialog's two-digit window shows 1950 to 2049.
        numbers.startYearOffset = 50;
        SetNumberDateSettings(numbers);
        SetProfileModified(false);
        // Starts with no saved defaults so the Update and Reset tests read only what they wrote
        // themselves.
        ClearDefaults();
        InstallFormulaServices();
    }
    void TearDown() override
    {
        ClearDefaults();
        SetNumberDateSettings(m_savedNumbers);
        SetProfileModified(false);
        ViewFixture::TearDown();
    }

    // Removes the saved value under each listed key, so a default written by one test cannot reach
    // the next.
    static void ClearDefaults()
    {
        using namespace keys;
        for (const char* key : {kInputDatePattern, kDecimalDelimiter, kLeadingCharacters, kStartYear,
                                kForcePageBreakAtLine, kIgnoreFormFeeds, kIgnoreLowAscii, kInputCharacterSet,
                                kCaseSensitiveTraps})
            settings::remove(kSettings, key);
    }

    // Builds the dialog on fields and the fixture's list, shows it and processes pending events so
    // it is visible and its children can be found before a test sets them.
    std::unique_ptr<Dlg> Open()
    {
        auto dialog = std::make_unique<Dlg>(nullptr, fields, &list);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    template <typename Widget>
    static Widget* Control(Dlg& dialog, int id)
    {
        auto* widget = dialog.findChild<Widget*>(ControlName(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static QLineEdit* Edit(Dlg& dialog, int id) { return Control<QLineEdit>(dialog, id); }
    static void Click(Dlg& dialog, int id) { Control<QPushButton>(dialog, id)->click(); }

    // Counts the recorded message boxes whose string id matches, so a test can tell one refusal
    // from two.
    int MessagesWithId(unsigned id) const
    {
        int count = 0;
        for (const MessageRequest& request : messages->boxes())
            count += request.stringId == id ? 1 : 0;
        return count;
    }

    // A report of three pages of five lines, counted.
    void OpenCountedReport()
    {
        // Calls ViewFixture's Open for a report, which the using declaration keeps visible beside
        // the member Open that takes no arguments; counting every page first gives a baseline of
        // three counted pages.
        Open(MakeReport(3, 5));
        CountAll();
        ASSERT_EQ(view->Doc().GetPageCount(), 3);
    }
    using ViewFixture::Open;

    // The field database handed to each dialog; tests add formulas to it and read its
    // tables-out-of-date flag.
    CReportDB fields;

private:
    NumberDateSettings m_savedNumbers;
};

// ---- Ranges ----------------------------------------------------------------------

struct RangeCase {
    // The edit control's id, the text typed into it, and whether OK should accept it.
    int control;
    const char* text;
    bool accepted;
};

class TranslInDialogRanges : public TranslInDialogTest, public testing::WithParamInterface<RangeCase> {};

// On acceptance the typed number must reach the input settings with no message; on refusal the
// dialog stays open, shows message 4053 once, returns focus to the bad edit, and leaves the
// settings at 100 and 0 with the profile unchanged.
TEST_P(TranslInDialogRanges, RefuseValuesOutsideTheirBoundsWithMessage4053)
{
    const RangeCase& c = GetParam();
    auto dialog = Open();
    QLineEdit* edit = Edit(*dialog, c.control);
    edit->setText(QString::fromLatin1(c.text));
    Click(*dialog, kIdOk);
    if (c.accepted) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(MessagesWithId(4053), 0);
        // Only reached for accepted cases, whose texts are all numbers, so stoi does not throw.
        const int value = std::stoi(c.text);
        if (c.control == Dlg::kIdBreakLine)
            EXPECT_EQ(GetInputSettings().pageBreakLine, value);
        else
            EXPECT_EQ(GetInputSettings().leadingCharacters, value);
    } else {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(MessagesWithId(4053), 1);
        EXPECT_EQ(dialog->focusWidget(), edit);
        EXPECT_EQ(GetInputSettings().pageBreakLine, 100);
        EXPECT_EQ(GetInputSettings().leadingCharacters, 0);
        EXPECT_FALSE(IsProfileChanged());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TranslInDialogRanges,
                         testing::Values(RangeCase{Dlg::kIdBreakLine, "9", false},
                                         RangeCase{Dlg::kIdBreakLine, "10", true},
                                         RangeCase{Dlg::kIdBreakLine, "256", true},
                                         RangeCase{Dlg::kIdBreakLine, "257", false},
                                         RangeCase{Dlg::kIdBreakLine, "abc", false},
                                         RangeCase{Dlg::kIdLeading, "-1", false},
                                         RangeCase{Dlg::kIdLeading, "99", true},
                                         RangeCase{Dlg::kIdLeading, "100", false}));

// Clicking or pressing past a bound leaves the value at the bound: 256 up stays 256, 11 down twice
// stops at 10, and 98 up twice stops at 99.
TEST_F(TranslInDialogTest, TheSpinButtonsStayWithinTheirRanges)
{
    auto dialog = Open();
    QLineEdit* breakLine = Edit(*dialog, Dlg::kIdBreakLine);
    auto* spin = Control<CSpinButton>(*dialog, Dlg::kIdBreakLineSpin);
    breakLine->setText(QStringLiteral("256"));
    spin->UpButton()->click();
    EXPECT_EQ(breakLine->text(), QStringLiteral("256"));
    breakLine->setText(QStringLiteral("11"));
    spin->DownButton()->click();
    spin->DownButton()->click();
    EXPECT_EQ(breakLine->text(), QStringLiteral("10"));
    QLineEdit* leading = Edit(*dialog, Dlg::kIdLeading);
    leading->setText(QStringLiteral("98"));
    QTest::keyClick(leading, Qt::Key_Up);
    QTest::keyClick(leading, Qt::Key_Up);
    EXPECT_EQ(leading->text(), QStringLiteral("99"));
}

// ---- Two-digit years -------------------------------------------------------------

TEST_F(TranslInDialogTest, TheWindowsLastYearFollowsTheTypedYearAndOnlyTheTwentiethCenturyIsTaken)
{
    // The last year is always the typed first year plus 99 and follows each text change, before
    // any range check.
    auto dialog = Open();
    QLineEdit* first = Edit(*dialog, Dlg::kIdStartYear);
    QLineEdit* last = Edit(*dialog, Dlg::kIdEndYear);
    EXPECT_EQ(first->text(), QStringLiteral("1950"));
    EXPECT_EQ(last->text(), QStringLiteral("2049"));
    first->setText(QStringLiteral("1930"));
    EXPECT_EQ(last->text(), QStringLiteral("2029"));
    first->setText(QStringLiteral("1950"));
    EXPECT_EQ(last->text(), QStringLiteral("2049"));
    first->setText(QStringLiteral("2000"));
    EXPECT_EQ(last->text(), QStringLiteral("2099")); // shown unchecked
    // 2000 lies outside the accepted years, so OK refuses it with the first 4053 message and the
    // dialog stays open.
    Click(*dialog, kIdOk);
    EXPECT_EQ(MessagesWithId(4053), 1);
    EXPECT_TRUE(dialog->isVisible());
    // 1900 only when the window already starts there.
    first->setText(QStringLiteral("1900"));
    Click(*dialog, kIdOk);
    EXPECT_EQ(MessagesWithId(4053), 2);
    // 1901 is accepted and stored as offset 1, the year minus 1900.
    first->setText(QStringLiteral("1901"));
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(GetNumberDateSettings().startYearOffset, 1);
}

// ---- OK ----------------------------------------------------------------------------

TEST_F(TranslInDialogTest, OkWithoutAChangeEndsAsCancelled)
{
    // Three pages are counted and the tables flag is cleared first, so any re-paging or marking by
    // the dialog would show.
    OpenCountedReport();
    fields.SetTablesOutOfDate(false);
    auto dialog = Open();
    Click(*dialog, kIdOk);
    // OK with nothing changed gives Rejected rather than Accepted, and the tables flag and counted
    // pages stay as they were.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(IsProfileChanged());
    EXPECT_FALSE(fields.AreTablesOutOfDate());
    EXPECT_EQ(view->Doc().GetPagesCounted(), 3); // the report was not re-paged
}

TEST_F(TranslInDialogTest, ADecimalChangeAloneKeepsTheTablesAndRewritesTheFormulas)
{
    OpenCountedReport();
    // Created as a formula, kept as a raw pointer for the checks below, and handed to AddField as
    // a CTableField unique_ptr.
    auto owned = std::make_unique<CFormulaField>("f", kFieldNumeric, 20, 2, true);
    CFormulaField* formula = owned.get();
    std::unique_ptr<CTableField> field = std::move(owned);
    fields.AddField(field);
    CParseContext context(&fields);
    // Compiled under the SetUp settings, with '.' in numbers and ',' between arguments.
    ASSERT_TRUE(formula->Compile("round(1.5, 1) + max(1, 2)", &context));
    fields.SetTablesOutOfDate(false);

    auto dialog = Open();
    Control<QRadioButton>(*dialog, Dlg::kIdComma)->setChecked(true);
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(GetNumberDateSettings().decimal, ',');
    // With ',' as decimal the expression is rewritten to use ',' in numbers and ';' between
    // arguments, and it still counts as valid.
    EXPECT_EQ(formula->GetExpression(), "round(1,5; 1) + max(1; 2)");
    EXPECT_TRUE(formula->IsValid());
    // A decimal change alone neither marks the tables out of date nor re-pages the report, though
    // it does change the profile.
    EXPECT_FALSE(fields.AreTablesOutOfDate());
    EXPECT_TRUE(IsProfileChanged());
    EXPECT_EQ(view->Doc().GetPagesCounted(), 3);
}

TEST_F(TranslInDialogTest, IgnoringFormFeedsMarksTheTablesOutOfDateAndRepagesTheReport)
{
    OpenCountedReport();
    fields.SetTablesOutOfDate(false);
    auto dialog = Open();
    Control<QCheckBox>(*dialog, Dlg::kIdFormFeeds)->setChecked(true);
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(GetInputSettings().ignoreFormFeeds);
    EXPECT_TRUE(fields.AreTablesOutOfDate());
    EXPECT_TRUE(IsProfileChanged());
    // Fewer than three counted pages means counting began again; once all are counted, the report
    // that had three pages has one.
    EXPECT_LT(view->Doc().GetPagesCounted(), 3); // counting starts again
    CountAll();
    EXPECT_EQ(view->Doc().GetPageCount(), 1);
}

// ---- Update and Reset ----------------------------------------------------------------

TEST_F(TranslInDialogTest, UpdateThenCancelSavesTheDefaultsAndLeavesTheProgramAsItWas)
{
    // Copied before the dialog opens to check that Cancel after Update leaves the applied input
    // settings as they were.
    const CInputSettings before = GetInputSettings();
    auto dialog = Open();
    Edit(*dialog, Dlg::kIdBreakLine)->setText(QStringLiteral("77"));
    Edit(*dialog, Dlg::kIdLeading)->setText(QStringLiteral("3"));
    Edit(*dialog, Dlg::kIdStartYear)->setText(QStringLiteral("1930"));
    Control<QRadioButton>(*dialog, Dlg::kIdComma)->setChecked(true);
    // Index 2 of the date list is "Y/M/D" and index 1 of the character-set list is "ANSI", as the
    // list test below checks.
    Control<QComboBox>(*dialog, Dlg::kIdDateFormat)->setCurrentIndex(2);
    Control<QComboBox>(*dialog, Dlg::kIdCharacterSet)->setCurrentIndex(1);
    Control<QCheckBox>(*dialog, Dlg::kIdCaseSensitive)->setChecked(false);
    Control<QCheckBox>(*dialog, Dlg::kIdLowAscii)->setChecked(true);
    // "&Update" writes the shown values as saved defaults and leaves the dialog open.
    Click(*dialog, Dlg::kIdUpdate);
    EXPECT_TRUE(dialog->isVisible());

    using namespace keys;
    EXPECT_EQ(settings::readInt(kSettings, kForcePageBreakAtLine, 0), 77);
    EXPECT_EQ(settings::readInt(kSettings, kLeadingCharacters, 0), 3);
    EXPECT_EQ(settings::readInt(kSettings, kStartYear, 0), 1930);
    EXPECT_EQ(settings::readText(kSettings, kDecimalDelimiter), ",");
    EXPECT_EQ(settings::readText(kSettings, kInputDatePattern), "Y/M/D");
    EXPECT_EQ(settings::readText(kSettings, kInputCharacterSet), "ANSI");
    EXPECT_EQ(settings::readInt(kSettings, kCaseSensitiveTraps, 1), 0);
    EXPECT_EQ(settings::readInt(kSettings, kIgnoreLowAscii, 0), 1);
    // The form-feed box was left alone, yet its key is still written as 0; the default 1 would
    // come back if it were missing.
    EXPECT_EQ(settings::readInt(kSettings, kIgnoreFormFeeds, 1), 0);
    EXPECT_FALSE(settings::contains(kSettings, kForcePageBreakLookAhead));

    // Cancel after Update gives Rejected, and none of the typed values reach the running program
    // or mark the profile changed.
    Click(*dialog, kIdCancel);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(GetInputSettings().pageBreakLine, before.pageBreakLine);
    EXPECT_EQ(GetInputSettings().leadingCharacters, before.leadingCharacters);
    EXPECT_EQ(GetInputSettings().caseSensitiveTraps, before.caseSensitiveTraps);
    EXPECT_EQ(GetNumberDateSettings().decimal, '.');
    EXPECT_EQ(GetNumberDateSettings().startYearOffset, 50);
    EXPECT_EQ(GetNumberDateSettings().datePattern, "M/D/Y");
    EXPECT_FALSE(IsProfileChanged());
}

TEST_F(TranslInDialogTest, ResetShowsTheDefaultsAndKeepsTheStartYearWhenTheSavedOneIsOutOfRange)
{
    // Offset 30 makes the current start year 1930, while the saved default is set out of range to
    // 2005.
    NumberDateSettings numbers = GetNumberDateSettings();
    numbers.startYearOffset = 30;
    SetNumberDateSettings(numbers);
    using namespace keys;
    settings::writeInt(kSettings, kStartYear, 2005);
    settings::writeInt(kSettings, kForcePageBreakAtLine, 77);
    settings::writeText(kSettings, kDecimalDelimiter, ",");
    settings::writeInt(kSettings, kIgnoreFormFeeds, 1);
    settings::writeText(kSettings, kInputDatePattern, "D/M/Y");

    auto dialog = Open();
    QLineEdit* first = Edit(*dialog, Dlg::kIdStartYear);
    // The dialog opens on the current year, 1930, not the saved one.
    EXPECT_EQ(first->text(), QStringLiteral("1930"));
    first->setText(QStringLiteral("1960"));
    // "&Reset" loads the saved defaults into the controls; the saved 2005 is out of range, so the
    // current 1930 replaces the typed 1960, with end year 2029.
    Click(*dialog, Dlg::kIdReset);
    EXPECT_EQ(first->text(), QStringLiteral("1930"));
    EXPECT_EQ(Edit(*dialog, Dlg::kIdEndYear)->text(), QStringLiteral("2029"));
    EXPECT_EQ(Edit(*dialog, Dlg::kIdBreakLine)->text(), QStringLiteral("77"));
    EXPECT_TRUE(Control<QRadioButton>(*dialog, Dlg::kIdComma)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*dialog, Dlg::kIdFormFeeds)->isChecked());
    // Index 1 of the date list is "D/M/Y", the saved pattern.
    EXPECT_EQ(Control<QComboBox>(*dialog, Dlg::kIdDateFormat)->currentIndex(), 1);
    // Nothing is saved or applied.
    EXPECT_EQ(settings::readInt(kSettings, kStartYear, 0), 2005);
    EXPECT_EQ(GetInputSettings().pageBreakLine, 100);
    EXPECT_EQ(GetNumberDateSettings().decimal, '.');

    // A saved year in range is shown.
    settings::writeInt(kSettings, kStartYear, 1945);
    // With 1945 saved, Reset shows it and an end year 99 later, 2044.
    Click(*dialog, Dlg::kIdReset);
    EXPECT_EQ(first->text(), QStringLiteral("1945"));
    EXPECT_EQ(Edit(*dialog, Dlg::kIdEndYear)->text(), QStringLiteral("2044"));
}

// ---- Texts ----------------------------------------------------------------------------

TEST(TranslInDialogStrings, EveryTextTheDialogLoadsIsInTheTable)
{
    // Pairs each string id the dialog loads with the text LoadResString must return for it.
    const std::pair<unsigned, const char*> texts[] = {{88, "M/D/Y"},  {89, "D/M/Y"},  {90, "Y/M/D"},
                                                      {2037, "ASCII"}, {2038, "ANSI"}, {4053, "Invalid value"}};
    for (const auto& [id, text] : texts)
        EXPECT_EQ(LoadResString(id), text) << id;
}

TEST_F(TranslInDialogTest, TheListsShowTheTablesTexts)
{
    auto dialog = Open();
    // Collects a combo box's item texts in list order.
    const auto entries = [&](int id) {
        QStringList texts;
        auto* combo = Control<QComboBox>(*dialog, id);
        for (int i = 0; i < combo->count(); ++i)
            texts.push_back(combo->itemText(i));
        return texts;
    };
    EXPECT_EQ(entries(Dlg::kIdDateFormat), (QStringList{"M/D/Y", "D/M/Y", "Y/M/D"}));
    EXPECT_EQ(entries(Dlg::kIdCharacterSet), (QStringList{"ASCII", "ANSI"}));
    // While the dialog is open its help context is the current one.
    EXPECT_EQ(dialog->objectName(), QStringLiteral("TRANSLINDEFAULT"));
    EXPECT_EQ(GetCurrentHelpContext(), Dlg::kHelpContext);
}

} // namespace
