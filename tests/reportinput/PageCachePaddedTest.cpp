// The extraction's read of the report: every line once, in order, with its
// status, copied into the current line and padded with blanks to the width,
// the same as the plain read gives, across moves of the page window.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "engine/PageCache.h"

using namespace tarnwick;

namespace {

class PageCachePaddedTest : public ReportFixture {
protected:
    std::unique_ptr<CGPageCache> Open(const std::string& path)
    {
        bool wasOpen = false;
        EXPECT_NE(list.OpenCurrentFile(path, wasOpen), nullptr);
        auto cache = std::make_unique<CGPageCache>(&list);
        cache->SetFileId(list.GetCurrentFileId());
        cache->GetReadPosition(false);
        return cache;
    }
    CExtFileList list;
};

TEST_F(PageCachePaddedTest, GivesWhatThePlainReadGivesPaddedToTheWidth)
{
    // Short, exact and longer lines than the width, and empty ones, over more
    // pages than the window holds.
    std::string text;
    for (int p = 1; p <= 25; ++p) {
        if (p > 1)
            text += '\f';
        for (int l = 1; l <= 7; ++l)
            text += std::string(static_cast<std::size_t>((p * 7 + l * 5) % 31), static_cast<char>('a' + l)) + "\r\n";
    }
    const std::string path = dir.write("padded.txt", text).string();
    auto plain = Open(path);
    std::vector<std::pair<int, std::string>> expected;
    char buffer[kLineBufferSize];
    for (int status; (status = plain->ReadNextLine(buffer)) != 0;)
        expected.emplace_back(status, buffer);
    ASSERT_EQ(expected.size(), 25u * 7u);

    for (const int width : {0, 1, 12, 30, 200}) {
        auto padded = Open(path);
        std::string line = "left from before, longer than some lines";
        std::size_t i = 0;
        for (int status; (status = padded->ReadNextLinePadded(line, width)) != 0; ++i) {
            ASSERT_LT(i, expected.size()) << width;
            std::string want = expected[i].second;
            if (want.size() < static_cast<std::size_t>(width))
                want.resize(static_cast<std::size_t>(width), ' ');
            EXPECT_EQ(status, expected[i].first) << width << " line " << i;
            EXPECT_EQ(line, want) << width << " line " << i;
        }
        EXPECT_EQ(i, expected.size()) << width;
        int page = 0, number = 0;
        padded->GetPreviousLinePosition(page, number);
        EXPECT_EQ(page, 25);
        EXPECT_EQ(number, 7);
    }
}

} // namespace
