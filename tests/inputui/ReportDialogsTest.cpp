// The report view's dialogs and helpers: page setup margins (a margin that is
// not a number is refused with 4053), Go to Page's limits, the ambiguity
// choice and the sample selection box.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "inputui/GBbox.h"
#include "inputui/PageSetup.h"
#include "inputui/ReportDialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Each case pairs a margin text with its decimal sign and unit (true is inches), and `stored` is
// compared only when the text is expected to parse. Values are stored in hundredths, so "0.5"
// gives 50 and "22" gives 2200. The upper limits are 22 inches ("22.01" is refused) and 56 in the
// other unit ("56,5" is refused). Rounding goes to the nearest hundredth, so "1.005" gives 101.
TEST(PageSetupMargins, TextsAreReadStrictly)
{
    struct Case {
        const char* text;
        char decimal;
        bool inches;
        bool ok;
        int stored;
    } cases[] = {
        {"0.5", '.', true, true, 50},   {" 0.50", '.', true, true, 50}, {"22", '.', true, true, 2200},
        {"22.01", '.', true, false, 0}, {"-1", '.', true, false, 0},    {"abc", '.', true, false, 0},
        {"", '.', true, false, 0},      {"1.5x", '.', true, false, 0},  {"2,5", ',', false, true, 250},
        {"56", ',', false, true, 5600}, {"56,5", ',', false, false, 0}, {"1.005", '.', true, true, 101},
    };
    for (const Case& c : cases) {
        // Starts at -1, which no case expects, so a parse that reports success without writing its
        // result fails the check.
        int stored = -1;
        EXPECT_EQ(ParseMargin(QString::fromLatin1(c.text), c.decimal, c.inches, stored), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(stored, c.stored) << c.text;
        }
    }
    // FormatMargin always writes two decimals with the given sign, padded to five characters: 50
    // gives " 0.50" and 2200 gives "22.00".
    EXPECT_EQ(FormatMargin(50, '.'), QStringLiteral(" 0.50"));
    EXPECT_EQ(FormatMargin(100, ','), QStringLiteral(" 1,00"));
    EXPECT_EQ(FormatMargin(2200, '.'), QStringLiteral("22.00"));
}

TEST(PageSetupMargins, DefaultsAndPrinterOffsets)
{
    // The flag chooses the default unit: the inch set starts with a left margin of 50 (0.50 in)
    // and the other set with 100. Index 4 is past the last setup, so it yields nullptr.
    CPageSetups us(true), metric(false);
    EXPECT_EQ(us.GetPageSetup(0)->left, 50);
    EXPECT_EQ(metric.GetPageSetup(0)->left, 100);
    EXPECT_EQ(us.GetOrientation(0), 2);
    EXPECT_EQ(us.GetOrientation(3), 1);
    EXPECT_EQ(us.GetPageSetup(4), nullptr);
    double left, top, right, bottom;
    // With printer offsets of 0.25 in, the 0.50 in left and top margins come out as 0.25, while
    // right and bottom stay 0.50. So the offsets are taken off the left and top only.
    us.GetPrintMargins(0, 0.25, 0.25, left, top, right, bottom);
    EXPECT_DOUBLE_EQ(left, 0.25);
    EXPECT_DOUBLE_EQ(top, 0.25);
    EXPECT_DOUBLE_EQ(right, 0.50);
    EXPECT_DOUBLE_EQ(bottom, 0.50);
    // Margins in the other unit come back in inches: the default 100 (1.00) with no offset gives
    // 1/2.54.
    metric.GetPrintMargins(0, 0, 0, left, top, right, bottom);
    EXPECT_NEAR(left, 1 / 2.54, 1e-9);
}

class PageSetupDialogTest : public testing::Test {
protected:
    // Message boxes go to the recording service while a test runs, so refusals can be counted
    // instead of shown; TearDown puts the earlier service back.
    void SetUp() override { previous = SetMessageService(messages); }
    void TearDown() override { SetMessageService(previous); }
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

TEST_F(PageSetupDialogTest, MarginThatIsNotANumberIsRefused)
{
    PageSetupRecord record;
    COvPageSetupDialog dialog(kPageSetupReport, record, true);
    dialog.show();
    // The edits are looked up by numeric object names; the text " 0.50" shows the inch default
    // formatted.
    auto* top = dialog.findChild<QLineEdit*>(QStringLiteral("1152"));
    auto* left = dialog.findChild<QLineEdit*>(QStringLiteral("1154"));
    ASSERT_TRUE(top && left);
    EXPECT_EQ(top->text(), QStringLiteral(" 0.50"));
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("1024")), nullptr); // report: no table options
    left->setText(QStringLiteral("abc"));
    // A margin that does not parse shows box 4053 and leaves the dialog open with the record
    // untouched.
    dialog.accept();
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 4053u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Record().left, 50); // nothing stored
    // "1.25" inches is stored as 125, and "0" is a legal margin.
    left->setText(QStringLiteral("1.25"));
    top->setText(QStringLiteral("0"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Record().left, 125);
    EXPECT_EQ(dialog.Record().top, 0);
}

TEST_F(PageSetupDialogTest, TableKindReadsItsOptions)
{
    PageSetupRecord record;
    COvPageSetupDialog dialog(kPageSetupTable, record, false);
    dialog.show();
    auto* grid = dialog.findChild<QAbstractButton*>(QStringLiteral("1024"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("TablePageSetupDialog"));
    grid->setChecked(false);
    // The bottom edit is "1153": the later "3" is stored as 300.
    dialog.findChild<QLineEdit*>(QStringLiteral("1153"))->setText(QStringLiteral("56,01"));
    dialog.accept();
    EXPECT_EQ(messages->boxes().size(), 1u); // 56.01 cm is too wide (decimal '.': "56,01" is no number)
    dialog.findChild<QLineEdit*>(QStringLiteral("1153"))->setText(QStringLiteral("3"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Record().showGridlines);
    EXPECT_EQ(dialog.Record().bottom, 300);
}

TEST(GoDialog, NumbersOutsideTheRangeAreReplaced)
{
    // The edit starts on the given page, and any text typed into it is clamped at once to
    // 1..1000000.
    CGoDialog dialog(7);
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1152"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    edit->setText(QStringLiteral("2000000"));
    EXPECT_EQ(edit->text(), QStringLiteral("1000000"));
    edit->setText(QStringLiteral("-3"));
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    edit->setText(QStringLiteral("42"));
    dialog.accept();
    EXPECT_EQ(dialog.Page(), 42);
}

TEST(ResolveAmbiguities, ListIsSortedAndTheIndexIsTheGivenPlace)
{
    // The list shows the names sorted, but ChosenIndex is the place in the given order: "a" is row
    // 0 of the list and index 1 of {b, a, c}.
    CResolveAmbiguities dialog(3205, 3202, {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose which template to edit"));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1001"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("a"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("c"));
    EXPECT_EQ(list->currentRow(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.ChosenIndex(), 1);
    EXPECT_EQ(dialog.ChosenText(), QStringLiteral("a"));
}

TEST(SampleSelectionBox, StartAndExtend)
{
    CGBbox box;
    EXPECT_TRUE(box.fresh);
    box.Start(5, 10);
    box.Extend(5, 4); // fresh: anchored anew
    EXPECT_EQ(box.anchorLine, 5);
    EXPECT_EQ(box.anchorColumn, 4);
    EXPECT_EQ(box.lowerColumn, 4);
    EXPECT_EQ(box.higherColumn, 4);
    EXPECT_FALSE(box.fresh);
    box.Extend(3, 8);
    EXPECT_EQ(box.lowerColumn, 4);
    EXPECT_EQ(box.higherColumn, 8);
    EXPECT_EQ(box.currentLine, 3);
    EXPECT_EQ(box.topmostLine, 3);
    EXPECT_EQ(box.bottommostLine, 5);
    box.Reset();
    EXPECT_EQ(box.topmostLine, 0);
    EXPECT_TRUE(box.fresh);
}

} // namespace
