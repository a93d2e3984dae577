// The status bar's Cancel, pressed while Export XML with Validate on loads
// the XML schema and the documents it includes (before it asks or writes
// anything): the load reads no further document and the export ends
// cancelled, with no message, no file written and the earlier file kept; the
// status bar leaves the job's progress.

#include "AppTestSupport.h"
#include "FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/StatusBarEx.h"
#include "core/Messages.h"
#include "support/FolderOpenCount.h"
#include "support/SpelledIncludes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>


using namespace tarnwick;

namespace {

class FrameExportSchemaLoadCancelTest : public FrameOverExportFixture {};

} // namespace

// The schema includes one 4 MB document under 50 spellings of its path: left
// to run, the load would end refused by its budget, told in a message box.
// Cancel is pressed once the load has read the schema and that document,
// before it takes the next spelling.
TEST_F(FrameExportSchemaLoadCancelTest, CancelWhileTheSchemaLoadsEndsTheExportCancelled)
{
    InvoiceReport();
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    doc->Output().validate = true;
    testsupport::TempDir schemas;
    const std::string schema = testsupport::WriteSpelledIncludes(schemas, 50);
    doc->SetSchemaPath(schema);
    const std::string earlier = "<Invoices>earlier export</Invoices>\r\n";
    const std::string kept = dir.write("out/orders.XML", earlier).string();

    testsupport::FolderOpenCount opens(schemas.path());
    ASSERT_TRUE(opens.watching());
    // The export's look whether m.xsd can be opened, then the load's reads
    // of m.xsd and of big.xsd under its first spelling.
    constexpr int kReadBeforeCancel = 3;
    // The worker's look at the cancel flag once those files were opened waits
    // there until the window has pressed Cancel, then sees the flag.
    std::atomic<bool> loading{false};
    std::atomic<bool> pressed{false};
    std::atomic<int> openedAtCancel{0};
    const std::thread::id window = std::this_thread::get_id();
    engine->SetCancelProbe([&] {
        if (std::this_thread::get_id() == window)
            return false;
        const int opened = opens.count();
        if (opened < kReadBeforeCancel || loading.load())
            return pressed.load();
        openedAtCancel = opened;
        loading = true;
        for (int i = 0; i < 60000 && !pressed.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pressed.load();
    });
    frame->UpdateCommands();
    ASSERT_TRUE(frame->Action(cmd::kExportXml)->isEnabled());
    frame->Action(cmd::kExportXml)->trigger();
    const bool reached =
        QTest::qWaitFor([&] { return loading.load() || (engine->IsIdle() && !engine->GetCurrentJob()); }, 60000);
    EXPECT_TRUE(reached && loading.load()) << "the load never looked at the cancel flag\n" << Log();
    frame->OnCancelJob();
    pressed = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 60000));
    engine->SetCancelProbe(nullptr);

    EXPECT_EQ(openedAtCancel.load(), kReadBeforeCancel);
    EXPECT_EQ(opens.count(), kReadBeforeCancel) << "files of the schema opened once Cancel was pressed";
    EXPECT_TRUE(MessageIds().empty()) << ShownText(messages->boxes().back()).toStdString();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_EQ(ReadBytes(kept), earlier);
    EXPECT_FALSE(frame->StatusBarEx()->IsInProgress());
    EXPECT_TRUE(frame->StatusBarEx()->ProgressText().isEmpty()) << frame->StatusBarEx()->ProgressText().toStdString();
}
