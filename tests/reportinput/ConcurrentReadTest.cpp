// The view and the extraction read two reports at the same time through one
// library: the page lock keeps every line of each intact and in order.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "engine/PageCache.h"

#include <thread>

using namespace tarnwick;

namespace {

class ConcurrentReadTest : public ReportFixture {};

// Reads the whole report through a fresh cache; returns the lines read that were
// not the expected "P<page> L<line>" in order (0 when all are right).
int ReadAll(CExtFileList& list, std::uint16_t id, int pages, int lines, int& count)
{
    CGPageCache cache(&list);
    cache.SetFileId(id);
    cache.GetReadPosition(false);
    int wrong = 0;
    count = 0;
    char buffer[kLineBufferSize];
    while (cache.ReadNextLine(buffer)) {
        const int page = count / lines + 1;
        const int line = count % lines + 1;
        if (std::string(buffer) != "P" + std::to_string(page) + " L" + std::to_string(line))
            ++wrong;
        ++count;
        if (count > pages * lines)
            break;
    }
    return wrong;
}

TEST_F(ConcurrentReadTest, ViewAndExtractionReadSideBySide)
{
    CExtFileList list;
    const std::string viewReport = MakeReport(150, 13, "view.txt");
    const std::string extractionReport = MakeReport(120, 17, "extraction.txt");
    bool wasOpen = false;
    ASSERT_NE(list.OpenCurrentFile(viewReport, wasOpen), nullptr);
    const std::uint16_t viewId = list.GetCurrentFileId();
    std::uint16_t extractionId = 0;
    ASSERT_NE(list.OpenFile(extractionReport, extractionId), nullptr);

    for (int round = 0; round < 5; ++round) {
        int viewWrong = -1, viewCount = 0, extractionWrong = -1, extractionCount = 0;
        std::thread worker([&] { extractionWrong = ReadAll(list, extractionId, 120, 17, extractionCount); });
        viewWrong = ReadAll(list, viewId, 150, 13, viewCount);
        worker.join();
        EXPECT_EQ(viewWrong, 0);
        EXPECT_EQ(viewCount, 150 * 13);
        EXPECT_EQ(extractionWrong, 0);
        EXPECT_EQ(extractionCount, 120 * 17);
    }
}

} // namespace
