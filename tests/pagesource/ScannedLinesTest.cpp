// Lines read right after the index scanned their page are given from the scan:
// the text stays readable after a setting forgets the scan, and the lines of
// a page longer than a scan keeps are cooked when read.

#include "support/TempDir.h"
#include "pagesource/PageSourceFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using pagefeed::CPageSourceFile;

namespace {

class ScannedLinesTest : public ::testing::Test {
protected:
    std::unique_ptr<CPageSourceFile> Open(const std::string& bytes)
    {
        const auto path = dir.write("r.prn", bytes).string();
        auto file = std::make_unique<CPageSourceFile>();
        EXPECT_TRUE(file->Open(path.c_str(), static_cast<std::uint32_t>(path.size() + 1)));
        file->SetFileIsAnsi(true);
        file->SetMaxPageSize(5000);
        file->SetHolePageLines(5000);
        return file;
    }
    testsupport::TempDir dir;
};

TEST_F(ScannedLinesTest, TheTextOutlivesASettingThatForgetsTheScan)
{
    auto f = Open("first line\nsecond\n\fnext page\n");
    ASSERT_TRUE(f->GoToPage(1)); // scans page 1
    ASSERT_NE(f->GetLine(0), 0);
    EXPECT_STREQ(f->Text(), "first line");
    f->SetCtrlCharInfo(2, false, false); // a new setting forgets the scanned lines
    EXPECT_STREQ(f->Text(), "first line");
    EXPECT_EQ(f->TextLength(), 10u);
    ASSERT_NE(f->GetLine(1), 0);
    EXPECT_STREQ(f->Text(), "cond"); // cooked again, under the new setting
}

TEST_F(ScannedLinesTest, APageLongerThanTheScanIsReadWhole)
{
    // More bytes than a scan keeps: the lines after them are cooked on reading.
    std::string bytes;
    for (int i = 0; i < 4000; ++i)
        bytes += "line " + std::to_string(i) + std::string(80, '.') + "\n";
    auto f = Open(bytes);
    ASSERT_TRUE(f->GoToPage(1));
    char buffer[PGF_LINE_LIMIT + 1];
    for (int i = 0; i < 4000; ++i) {
        ASSERT_NE(f->GetLine(buffer, sizeof buffer, i), 0) << i;
        const std::string want = "line " + std::to_string(i) + std::string(80, '.');
        ASSERT_EQ(std::string(buffer), want.substr(0, 256)) << i;
        ASSERT_STREQ(f->Text(), want.substr(0, 256).c_str()) << i;
    }
    EXPECT_EQ(f->GetLine(buffer, sizeof buffer, 4000), 0);
}

} // namespace
