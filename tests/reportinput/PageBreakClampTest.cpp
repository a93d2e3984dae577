// The page break line never goes above 256, the lines per page of the work
// database's line key, however it was set: a report without form feeds is cut
// into pages of at most 256 lines.

#include "ReportFixture.h"

#include "core/ExternalFile.h"
#include "core/InputSettings.h"

using namespace tarnwick;

namespace {

class PageBreakClampTest : public ReportFixture {};

TEST_F(PageBreakClampTest, LongPagesAreCutAt256Lines)
{
    for (const int set : {100000, 257, 256}) {
        SCOPED_TRACE(set);
        GetInputSettings().pageBreakLine = set;
        GetInputSettings().holePageLines = set;
        const std::string path = MakeReport(1, 600, "long" + std::to_string(set) + ".txt");
        ExternalFile file;
        ASSERT_TRUE(file.Open(path)) << file.GetErrorText();
        EXPECT_FALSE(file.GoToPage(1000)); // completes the index
        EXPECT_EQ(file.GetTotalPages(), 3);
        EXPECT_EQ(file.GetLinesInPage(1), 256);
        EXPECT_EQ(file.GetLinesInPage(3), 600 - 2 * 256);
    }
}

TEST_F(PageBreakClampTest, ShorterPageBreakLinesStand)
{
    GetInputSettings().pageBreakLine = 100;
    GetInputSettings().holePageLines = 100;
    ExternalFile file;
    ASSERT_TRUE(file.Open(MakeReport(1, 250))) << file.GetErrorText();
    EXPECT_FALSE(file.GoToPage(1000));
    EXPECT_EQ(file.GetTotalPages(), 3);
    EXPECT_EQ(file.GetLinesInPage(1), 100);
}

} // namespace
