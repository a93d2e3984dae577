// The progress dialog: which updates move the bar, the record steps, the
// page re-reads, cancelling, and its owner kept disabled.

#include "app/ProgressDlg.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;

namespace {

struct ProgressFixture : ::testing::Test {
    ProgressFixture() { owner.show(); }
    QMainWindow owner;
};

} // namespace

TEST_F(ProgressFixture, SmallChangesAreNotShown)
{
    CProgressDlg dlg("CDCalcProgress", &owner);
    dlg.Start(100, "Loading Input File", false, true);
    EXPECT_EQ(dlg.BarMinimum(), 0);
    EXPECT_EQ(dlg.BarMaximum(), 100);
    struct Step {
        int done;
        int bar; // -1: the bar did not move
    };
    const Step steps[] = {{1, -1}, {2, 2}, {40, 40}, {42, -1}, {43, 43}, {60, 60}, {61, 61}, {61, -1}};
    for (const Step& step : steps) {
        const int moves = dlg.BarMoves();
        const int before = dlg.BarValue();
        dlg.SetProgress(step.done);
        if (step.bar < 0) {
            EXPECT_EQ(dlg.BarMoves(), moves) << step.done;
            EXPECT_EQ(dlg.BarValue(), before) << step.done;
        } else {
            EXPECT_EQ(dlg.BarValue(), step.bar) << step.done;
        }
    }
    EXPECT_EQ(dlg.objectName(), "CDCALCPROGRESS");
    EXPECT_EQ(dlg.findChild<QLabel*>("170")->text(), "Loading Input File");
}

TEST_F(ProgressFixture, AWorkBeyondTheTotalRaisesTheTotal)
{
    CProgressDlg dlg("CDCalcProgress", &owner);
    dlg.Start(10, {}, false, true);
    dlg.SetProgress(20);
    EXPECT_EQ(dlg.Total(), 20);
    EXPECT_EQ(dlg.BarValue(), 100);
}

TEST_F(ProgressFixture, RecordModeStepsAndCycles)
{
    CProgressDlg dlg("CDFileProgress", &owner);
    dlg.Start(0, {}, false, true);
    EXPECT_EQ(dlg.BarMinimum(), 1);
    EXPECT_EQ(dlg.BarMaximum(), 200);
    std::vector<int> seen;
    for (int count : {5, 5, 7, 6}) {
        const int moves = dlg.BarMoves();
        dlg.StepRecords(count);
        if (dlg.BarMoves() != moves)
            seen.push_back(dlg.BarValue());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(dlg.findChild<QLabel*>("172")->text(), "6");

    const int before = dlg.BarValue();
    dlg.SetProgress(-1); // a negative amount steps the bar by 5
    EXPECT_EQ(dlg.BarValue(), before + 5);
}

TEST_F(ProgressFixture, RecordCountShowsSmallCountsAndTens)
{
    CProgressDlg dlg("CDFileProgress", &owner);
    dlg.Start(0, {}, false, true);
    auto* count = dlg.findChild<QLabel*>("172");
    dlg.ShowRecordCount(57);
    EXPECT_EQ(count->text(), "57");
    dlg.ShowRecordCount(123);
    EXPECT_EQ(count->text(), "57");
    dlg.ShowRecordCount(130);
    EXPECT_EQ(count->text(), "130");
    dlg.SetRecordCount(0);
    EXPECT_EQ(count->text(), "130");
}

TEST_F(ProgressFixture, PageTotalIsReadAgainAsTheIndexGrows)
{
    CProgressDlg dlg("CDCalcProgress", &owner);
    int page = 0;
    int pageTotal = 5;
    int reads = 0;
    CProgressDlg::Sources sources;
    sources.extractionPage = [&] { return page; };
    sources.currentFileTotalPages = [&] {
        ++reads;
        return pageTotal;
    };
    dlg.SetSources(sources);
    dlg.Start(0, {}, false, false);
    page = 1;
    dlg.UpdatePageProgress(); // total 0: read
    EXPECT_EQ(dlg.Total(), 5);
    pageTotal = 200;
    page = 11;
    dlg.UpdatePageProgress(); // past page 10: read again once
    EXPECT_EQ(dlg.Total(), 200);
    const int readsAt11 = reads;
    page = 40;
    dlg.UpdatePageProgress();
    EXPECT_EQ(reads, readsAt11);
    pageTotal = 300;
    page = 51;
    dlg.UpdatePageProgress(); // every 50 pages
    EXPECT_EQ(dlg.Total(), 300);
    pageTotal = 310;
    page = 250;
    dlg.UpdatePageProgress(); // past 80 percent: once more
    EXPECT_EQ(dlg.Total(), 310);
}

TEST_F(ProgressFixture, RecordEstimateFromThePagesOfTheInputFiles)
{
    CProgressDlg dlg("CDCalcProgress", &owner);
    CProgressDlg::Sources sources;
    sources.allPages = [] { return 100; };
    sources.pagesBefore = [] { return 25; };
    sources.reopenedWorkFile = [] { return false; };
    dlg.SetSources(sources);
    dlg.Start(1000, {}, false, false);
    dlg.UpdateRecordProgress(50, false);
    EXPECT_EQ(dlg.Total(), 50 * 100 / 25 + 1 + 1);
    dlg.UpdateRecordProgress(0, false); // nothing
    EXPECT_EQ(dlg.Total(), 202);
}

TEST_F(ProgressFixture, CancelEscAndCloseOnlyRaiseTheFlagWhileEnterDoesNot)
{
    {
        CProgressDlg dlg("CDCalcProgress", &owner);
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_FALSE(dlg.IsCancelled());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.IsCancelled());
        EXPECT_TRUE(dlg.isVisible()); // the caller decides
        dlg.Start(10, {}, false, false);
        EXPECT_FALSE(dlg.IsCancelled());
        dlg.close();
        EXPECT_TRUE(dlg.IsCancelled());
        EXPECT_TRUE(dlg.isVisible());
        dlg.Start(10, {}, false, false);
        dlg.findChild<QPushButton*>("2")->click();
        EXPECT_TRUE(dlg.IsCancelled());
    }
}

TEST_F(ProgressFixture, TheOwnerIsDisabledWhileTheDialogLives)
{
    {
        CProgressDlg dlg("CDCalcProgress", &owner);
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(dlg.OwnerDisabled());
        EXPECT_TRUE(dlg.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());

    // An owner that was already disabled stays so.
    owner.setEnabled(false);
    {
        CProgressDlg dlg("CDCalcProgress", &owner);
        EXPECT_FALSE(dlg.OwnerDisabled());
    }
    EXPECT_FALSE(owner.isEnabled());
    owner.setEnabled(true);
}
