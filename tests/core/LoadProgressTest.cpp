// The page count's progress dialog as a build's worker reaches it: the GUI
// thread may take the dialog away at any moment, and the worker's calls must
// never reach a dialog that is gone (run under AddressSanitizer too).

#include "core/ShellServices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace tarnwick;

namespace {

std::atomic<int> g_callsInDialog{0};
std::atomic<int> g_destroyedDuringCall{0};

// A dialog that notices being destroyed while one of its calls runs.
class WatchedDialog final : public IProgressDialog {
public:
    ~WatchedDialog() override
    {
        if (g_callsInDialog.load() != 0)
            ++g_destroyedDuringCall;
        m_pages = -1;
    }
    void Start(int, std::string_view, bool, bool) override {}
    void SetRecordCount(int) override {}
    void UpdatePageProgress() override
    {
        ++g_callsInDialog;
        // Gives the GUI thread its chance to destroy the dialog right now.
        std::this_thread::yield();
        ++m_pages;
        --g_callsInDialog;
    }
    void UpdateRecordProgress(int, bool) override {}
    int GetRangeUpper() const override { return m_upper; }
    void SetRangeUpper(int upper) override { m_upper = upper; }
    bool IsCancelled() const override { return m_cancelled; }

    bool m_cancelled = false;

private:
    int m_pages = 0;
    int m_upper = 100;
};

} // namespace

TEST(LoadProgress, AWorkerNeverReachesADialogTheGuiThreadTookAway)
{
    g_destroyedDuringCall = 0;
    std::atomic<bool> stop{false};
    std::atomic<long> reached{0};
    std::thread worker([&] {
        while (!stop.load()) {
            // As the extraction does at every tenth page.
            if (auto progress = GetLoadProgress()) {
                progress->UpdatePageProgress();
                if (!progress->IsCancelled())
                    ++reached;
            }
        }
    });
    for (int i = 0; i < 3000; ++i) {
        auto dialog = std::make_unique<WatchedDialog>();
        SetLoadProgress(dialog.get());
        for (int spin = 0; spin < 20; ++spin)
            std::this_thread::yield();
        SetLoadProgress(nullptr);
        dialog.reset();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(g_destroyedDuringCall.load(), 0);
    EXPECT_GT(reached.load(), 0) << "the worker reached a shown dialog at least once";
    EXPECT_FALSE(GetLoadProgress());
}
