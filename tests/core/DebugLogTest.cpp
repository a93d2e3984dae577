/*
 * Tests that WriteDebugLog appends entries to the file named by the kDebuggingLog setting, as
 * lines ended by CR LF, each prefixed with a bracketed date and time. A banner line goes before
 * the first entry written in a run, and ResetDebugLogBanner starts a new run. The fixture resets
 * the banner before each test and removes the setting after it, so no test inherits a written
 * banner or a log path in another test's temporary folder.
 */
#include "core/DebugLog.h"
#include "core/SettingsKeys.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

class DebugLogTest : public ::testing::Test {
protected:
    // Without this, a banner already written by an earlier test would count as done, and the first
    // line checked here would be an entry.
    void SetUp() override { ResetDebugLogBanner(); }
    // Leaves no log path behind that points into this test's temporary folder once that folder is
    // gone.
    void TearDown() override { settings::remove(keys::kSettings, keys::kDebuggingLog); }
    void useLog(const std::filesystem::path& path) { settings::writePath(keys::kSettings, keys::kDebuggingLog, path.string()); }
    testsupport::TempDir dir;
};

// Splits on CR LF; a bare LF stays inside a line, and a last piece without CR LF is dropped and
// fails the check below, so "a\r\nb" gives {"a"}.
std::vector<std::string> splitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        lines.push_back(text.substr(start, pos - start));
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

// 30 + 10 + 30 = 70 characters, the same width every banner below keeps until the title is too
// long for it.
const std::string kBanner = std::string(30, '=') + " Tarnwick " + std::string(30, '=');

} // namespace

// The title takes one blank on each side and '=' fills the rest to 70: for "ab", 70 - 4 = 66, so
// 33 on each side. At 67 characters only the right "=" fits, and from 68 on the title stands
// alone, even past 70.
TEST(DebugLogBanner, LengthsFollowTheTitle)
{
    EXPECT_EQ(MakeBannerLine("Tarnwick"), kBanner);
    // An empty title gets no blanks, only the 70 '='.
    EXPECT_EQ(MakeBannerLine(""), std::string(70, '='));
    EXPECT_EQ(MakeBannerLine("X").size(), 70u);
    EXPECT_EQ(MakeBannerLine("ab"), std::string(33, '=') + " ab " + std::string(33, '='));
    EXPECT_EQ(MakeBannerLine(std::string(66, 't')), "= " + std::string(66, 't') + " =");
    EXPECT_EQ(MakeBannerLine(std::string(67, 't')), std::string(67, 't') + " =");
    EXPECT_EQ(MakeBannerLine(std::string(68, 't')), std::string(68, 't'));
    EXPECT_EQ(MakeBannerLine(std::string(90, 't')), std::string(90, 't'));
}

TEST_F(DebugLogTest, EmptySettingWritesNothing)
{
    WriteDebugLog("nothing");
    // With the setting empty, no file is made.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Set during the run: the next entry starts with the banner.
    useLog(dir.file("log.txt"));
    WriteDebugLog("first");
    auto lines = splitCrLf(testsupport::readFile(dir.file("log.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kBanner);
}

TEST_F(DebugLogTest, OneBannerPerRunAndDatedEntries)
{
    useLog(dir.file("log.txt"));
    WriteDebugLog("first entry");
    // The embedded newline becomes its own CR LF line, and that line takes no date prefix.
    WriteDebugLog(std::string("second\nline"));
    // A null text adds no line, so the six lines are banner, first, second, line, banner, third.
    WriteDebugLog(static_cast<const char*>(nullptr));
    ResetDebugLogBanner(); // a second run appends another banner
    WriteDebugLog("third");
    auto lines = splitCrLf(testsupport::readFile(dir.file("log.txt")));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kBanner);
    // The date stamp has the form [dd/dd/dd at hh:mm:ss], and the entry text follows ": ".
    const std::regex entry(R"(\[\d\d/\d\d/\d\d at \d\d:\d\d:\d\d\]: (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, entry)) << lines[1];
    EXPECT_EQ(m[1], "first entry");
    ASSERT_TRUE(std::regex_match(lines[2], m, entry));
    EXPECT_EQ(m[1], "second");
    EXPECT_EQ(lines[3], "line");
    EXPECT_EQ(lines[4], kBanner);
    ASSERT_TRUE(std::regex_match(lines[5], m, entry));
}

TEST_F(DebugLogTest, MissingFolderIsSilentAndBannerStaysPending)
{
    useLog(dir.file("missing/log.txt"));
    // The write fails without making the folder, and the banner stays unwritten, so the next
    // successful write starts with it.
    WriteDebugLog("lost");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    useLog(dir.file("log.txt"));
    WriteDebugLog("kept");
    auto lines = splitCrLf(testsupport::readFile(dir.file("log.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kBanner);
}

TEST_F(DebugLogTest, PipeOrFolderAsLogIsIgnoredWithoutBlocking)
{
    const auto fifo = dir.file("fifo");
    // With no reader, opening this FIFO for writing would block, so WriteDebugLog has to skip it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    useLog(fifo);
    WriteDebugLog("nobody reads this"); // must return at once
    useLog(dir.path());
    WriteDebugLog("a folder is no log");
    useLog(dir.file("log.txt"));
    WriteDebugLog("kept");
    auto lines = splitCrLf(testsupport::readFile(dir.file("log.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kBanner);
}

TEST_F(DebugLogTest, TwoThreadsWriteWholeLines)
{
    useLog(dir.file("log.txt"));
    auto writer = [](char tag) {
        const std::string text(200, tag);
        for (int i = 0; i < 200; ++i)
            WriteDebugLog(text);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    auto lines = splitCrLf(testsupport::readFile(dir.file("log.txt")));
    // One banner, then 200 entries from each thread: 1 + 2 × 200.
    ASSERT_EQ(lines.size(), 401u);
    EXPECT_EQ(lines[0], kBanner);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].find("]: ");
        ASSERT_NE(colon, std::string::npos);
        const std::string body = lines[i].substr(colon + 3);
        // Each body is all 'a' or all 'b', so entries from the two threads never mix within a
        // line.
        EXPECT_TRUE(body == std::string(200, 'a') || body == std::string(200, 'b')) << i;
    }
}
