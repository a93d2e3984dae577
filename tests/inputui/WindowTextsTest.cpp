// The report side's dialogs shown at their default sizes show each of their
// texts whole: labels, buttons, check boxes, radio buttons, group titles,
// column headers and window titles. The Verify dialog is shown over a real
// report in each of its states, with the longest names it quotes; the trap
// bar over the report view.

#include "VerifyFixture.h"
#include "tests/support/CutTexts.h"

#include "core/PathUtils.h"
#include "dialogbase/FindController.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindProgressDlg.h"
#include "dialogbase/FontDlg.h"
#include "engine/LevelArray.h"
#include "inputui/PageSetup.h"
#include "inputui/ReportDialogs.h"
#include "inputui/TemplatePropertiesDlg.h"
#include "inputui/TrapBar.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

using namespace tarnwick;

namespace {

class WindowTexts : public verifytest::VerifyFixture {
protected:
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        // Run once the window shows: brings it to the state whose texts are checked.
        std::function<void(QWidget&)> then = {};
    };

    void ExpectWhole(const Case& c)
    {
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        QApplication::processEvents();
        if (c.then)
            c.then(*window);
        const std::string lines = CutLines(*window);
        EXPECT_TRUE(lines.empty()) << c.name << ":\n" << lines;
    }

    static std::string CutLines(QWidget& window)
    {
        std::string lines;
        for (const std::string& line : testsupport::CutTexts(window))
            lines += "  " + line + "\n";
        return lines;
    }

    // A Verify dialog the view owns, handed over so that the case ends it first.
    std::unique_ptr<QWidget> Verify()
    {
        EXPECT_TRUE(view->HandleCommand(reportcmd::kVerify));
        return std::unique_ptr<QWidget>(view->GetVerifyDialog());
    }
};

TEST_F(WindowTexts, EveryReportDialogShowsItsTextsWhole)
{
    CLevelArray& levels = GetLevelArray();
    levels.ClearAll();
    ASSERT_TRUE(levels[1].SetDefinition(1, "Customers", "CUSTOMER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
    ASSERT_TRUE(levels[2].SetDefinition(2, "Orders", "ORDER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
    ASSERT_TRUE(levels[2].SetParent(1));
    const PageSetupRecord record;
    CFindController find(view.get());
    find.SetActiveView(view.get());
    const Case cases[] = {
        {"report page setup", [&] { return std::make_unique<COvPageSetupDialog>(kPageSetupReport, record, true); }},
        {"table page setup", [&] { return std::make_unique<COvPageSetupDialog>(kPageSetupTable, record, false); }},
        {"go to page", [] { return std::make_unique<CGoDialog>(3); }},
        {"ambiguous names",
         [] {
             return std::make_unique<CResolveAmbiguities>(3205, 3202, QStringList{QStringLiteral("Amount"),
                                                                                  QStringLiteral("Amount_2")});
         }},
        {"template properties", [&] { return std::make_unique<CTemplatePropertiesDlg>(nullptr, levels, 2); }},
        {"report find",
         [&] {
             find.OnEditFind();
             return std::unique_ptr<QWidget>(GetFindReplaceDialog());
         }},
        {"report font",
         [this] {
             auto dialog = std::make_unique<CFontDlg>(view.get(), true);
             dialog->SetCurrentFont(view->font().family(), 10);
             return dialog;
         }},
        {"find progress",
         [this] {
             // As the report view names the report it searches.
             std::string name = dir.path().string() + "/quarterly statements/customer invoices 2024.txt";
             AbbreviatePath(name, 25);
             auto dialog = std::make_unique<CFindProgressDlg>(view.get());
             dialog->SetShownText(QStringLiteral("Searching ") + QString::fromStdString(name));
             return dialog;
         }},
    };
    for (const Case& c : cases)
        ExpectWhole(c);
    levels.ClearAll();
}

TEST_F(WindowTexts, TheVerifyDialogShowsItsTextsWholeInEachOfItsStates)
{
    // Long field names, each cut by an edge or holding text of another type;
    // one as long as a field name may be.
    const std::string left = "Customer_Shipping_Address_Line_2", right(62, 'W'),
                      number = "Invoice Total Amount Before Any Tax Or Discount Was Applied";
    MakeRecordReport({{"AB CDEFGHIJ", {{right, kFieldCharacter, 0, 4}}},
                      {"XY ABCDEFGH", {{left, kFieldCharacter, 5, 6}}},
                      {"N abc ", {{number, kFieldNumeric, 2, 3}}}});
    auto atStop = [](int kind) {
        return [kind](QWidget& window) {
            auto& dialog = static_cast<CVerifyDialog&>(window);
            Settle(&dialog);
            for (int i = 0; i < 10 && dialog.Position().kind != kind && dialog.Position().kind != kVerifyNoStop; ++i)
                Press(&dialog, CVerifyDialog::kIdContinue);
            ASSERT_EQ(dialog.Position().kind, kind);
        };
    };
    const Case cases[] = {
        {"verifying",
         [this] { return Verify(); },
         [](QWidget& window) {
             // Between two pages of a run: Continue from the first stop.
             auto& dialog = static_cast<CVerifyDialog&>(window);
             Settle(&dialog);
             dialog.OnContinue();
             ASSERT_TRUE(dialog.IsRunning());
         }},
        {"right edge", [this] { return Verify(); }, atStop(kVerifyRightEdge)},
        {"left edge", [this] { return Verify(); }, atStop(kVerifyLeftEdge)},
        {"number", [this] { return Verify(); }, atStop(kVerifyDataType)},
        {"completed", [this] { return Verify(); }, atStop(kVerifyNoStop)},
    };
    for (const Case& c : cases)
        ExpectWhole(c);
}

TEST_F(WindowTexts, TheTrapBarShowsItsTextsWhole)
{
    MakeRecordReport({{"INVOICE 4711   TOTAL 12.50", {}}});
    // The record's two lines selected, as New template takes its samples.
    view->SetSelection(1, 1, 1, 2, 0, 20);
    ASSERT_TRUE(view->HandleCommand(reportcmd::kNewTemplate));
    ASSERT_NE(view->GetTrapBar(), nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(view->GetTrapBar()->isVisible());
    ASSERT_EQ(view->GetTrapBar()->window(), view.get());
    const std::string lines = CutLines(*view);
    EXPECT_TRUE(lines.empty()) << lines;
}

} // namespace
