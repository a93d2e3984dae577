// Finding pages that hold a text, through the exported function.

#include "PageFeedLibrary.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class PageSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(lib.handle(), nullptr);
        // Ten pages of three lines; page 7 holds TOTAL, page 9 "tab<TAB>end".
        std::string bytes;
        for (int p = 1; p <= 10; ++p) {
            bytes += (p > 1 ? "\f" : "") + std::string("page ") + std::to_string(p) + "\n";
            bytes += p == 7 ? "  TOTAL 100\n" : "  line\n";
            bytes += p == 9 ? "tab\tend\n" : "last\n";
        }
        h = lib.open(dir.write("r.prn", bytes).string());
        ASSERT_NE(h, 0);
        lib.PGFFileSetMaxPageSize(h, 100);
    }
    void TearDown() override { lib.PGFFileClose(h); }

    // The page found, or 0.
    int Find(const char* text, int start, int count, bool forward, bool matchCase = false)
    {
        int found = 0;
        const uint32_t length = text ? uint32_t(std::strlen(text) + 1) : 0;
        return lib.PGFFileFindPageWithString(h, text, length, start, 0, matchCase, count, forward, &found) ? found
                                                                                                        : 0;
    }

    testsupport::PageFeedLibrary lib;
    testsupport::TempDir dir;
    uint16_t h = 0;
};

TEST_F(PageSearchTest, FindsForwardWithinTheRange)
{
    EXPECT_EQ(Find("TOTAL", 1, 10, true), 7);
    EXPECT_EQ(Find("TOTAL", 2, 5, true), 7);  // page start + count is searched
    EXPECT_EQ(Find("TOTAL", 1, 5, true), 0);  // the page after is not
    EXPECT_EQ(Find("TOTAL", 7, 0, true), 7);
    EXPECT_EQ(Find("TOTAL", 8, 10, true), 0);
}

TEST_F(PageSearchTest, FindsBackward)
{
    EXPECT_EQ(Find("TOTAL", 10, 3, false), 7);
    EXPECT_EQ(Find("TOTAL", 10, 2, false), 0);
    EXPECT_EQ(Find("page 1\0", 1, 5, false), 1);
    EXPECT_EQ(Find("page 2", 1, 5, false), 0); // pages below 1 do not exist
}

TEST_F(PageSearchTest, CaseAndCookedText)
{
    EXPECT_EQ(Find("total", 1, 10, true), 7);
    EXPECT_EQ(Find("total", 1, 10, true, true), 0);
    EXPECT_EQ(Find("TOTAL", 1, 10, true, true), 7);
    EXPECT_EQ(Find("tab     end", 1, 10, true), 9); // tabs are expanded before comparing
    EXPECT_EQ(Find("100\nx", 1, 10, true), 0);      // a match never spans two lines
}

TEST_F(PageSearchTest, EmptyTextMatchesTheStartPage)
{
    EXPECT_EQ(Find("", 4, 3, true), 4);
}

TEST_F(PageSearchTest, NoTextAndBadArguments)
{
    int found = -1;
    EXPECT_EQ(lib.PGFFileFindPageWithString(h, nullptr, 0, 1, 0, 0, 10, 1, &found), 0);
    // The text does not end inside its buffer.
    EXPECT_EQ(lib.PGFFileFindPageWithString(h, "TOTAL", 5, 1, 0, 0, 10, 1, &found), 0);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(Find("TOTAL", 20, 5, true), 0);  // start beyond the report
    EXPECT_EQ(Find("TOTAL", 0, 10, true), 0);  // page 0 does not exist
    EXPECT_EQ(Find("TOTAL", 1, -3, true), 0);
    EXPECT_EQ(Find("TOTAL", 5, 2147483647, true), 7);
    EXPECT_EQ(Find("TOTAL", 9, 2147483647, false), 7);
}

TEST_F(PageSearchTest, HighCharactersFoldCase)
{
    const uint16_t g = lib.open(dir.write("w.prn", "Stra\xDF" "e \xC4RGER\n").string());
    lib.PGFFileSetFileIsAnsi(g, 1);
    int found = 0;
    EXPECT_EQ(lib.PGFFileFindPageWithString(g, "\xE4rger", 7, 1, 0, 0, 1, 1, &found), 1);
    EXPECT_EQ(lib.PGFFileFindPageWithString(g, "\xE4rger", 7, 1, 0, 1, 1, 1, &found), 0);
    lib.PGFFileClose(g);
}

TEST_F(PageSearchTest, ReadPositionEndsAfterTheFoundPage)
{
    ASSERT_EQ(Find("TOTAL", 1, 10, true), 7);
    char buffer[64];
    ASSERT_NE(lib.PGFFileGetLine(h, buffer, sizeof buffer, 0), 0);
    EXPECT_STREQ(buffer, "page 8");
}

} // namespace
