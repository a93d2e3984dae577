// The progress dialog asked from a build's worker: the dialog's own work (the
// page estimates it reads, the bar it moves, the events it pumps) happens on the
// GUI thread; the worker only reads whether Cancel was pressed.

#include "app/ProgressDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QThread>

#include <atomic>
#include <thread>

using namespace tarnwick;

namespace {

class ProgressFromWorkerTest : public ::testing::Test {
protected:
    ProgressFromWorkerTest() { owner.show(); }
    void waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QMainWindow owner;
};

} // namespace

TEST_F(ProgressFromWorkerTest, PageProgressAskedByAWorkerIsDrawnOnTheGuiThread)
{
    CProgressDlg dlg("CDCalcProgress", &owner);
    std::atomic<int> reads{0};
    std::atomic<bool> offThread{false};
    CProgressDlg::Sources sources = CProgressDlg::DefaultSources();
    sources.extractionPage = [&] {
        if (QThread::currentThread() != qApp->thread())
            offThread = true;
        ++reads;
        return 60;
    };
    sources.currentFileTotalPages = [&] {
        if (QThread::currentThread() != qApp->thread())
            offThread = true;
        return 100;
    };
    dlg.SetSources(sources);
    dlg.Start(100, "Loading Input File", false, false);

    bool cancelledSeen = true;
    std::thread worker([&] {
        dlg.UpdatePageProgress();
        cancelledSeen = dlg.IsCancelled();
    });
    worker.join();
    EXPECT_FALSE(cancelledSeen);
    waitFor([&] { return reads.load() > 0; });
    EXPECT_EQ(reads.load(), 1);
    EXPECT_FALSE(offThread.load()) << "the dialog read its estimates on the worker";
    EXPECT_EQ(dlg.BarValue(), 60);

    // Cancel pressed on the GUI thread reaches the worker.
    dlg.reject();
    std::thread([&] { cancelledSeen = dlg.IsCancelled(); }).join();
    EXPECT_TRUE(cancelledSeen);
}

TEST_F(ProgressFromWorkerTest, ProgressPostedByAWorkerIsDroppedWithTheDialog)
{
    auto dlg = std::make_unique<CProgressDlg>("CDCalcProgress", &owner);
    std::atomic<int> reads{0};
    CProgressDlg::Sources sources = CProgressDlg::DefaultSources();
    sources.extractionPage = [&] { return ++reads; };
    sources.currentFileTotalPages = [] { return 100; };
    dlg->SetSources(sources);
    std::thread([&] { dlg->UpdatePageProgress(); }).join();
    dlg.reset(); // the job ended before the GUI thread came round to it
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.load(), 0);
    EXPECT_TRUE(owner.isEnabled());
}
