// The preview's file series: the index that the "%d of  %d" line shows goes
// with the cursor through every move, and is -1 whenever there is no cursor.

#include "buildengine/XmlFileSeries.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// One cursor move with what must hold afterwards: the path it returns, the index, and whether
// IsAtFirst and IsAtLast report true.
struct SeriesStep {
    const char* what;
    std::function<const char*(CXmlFileSeries&)> move;
    int current; // index of the expected current entry, -1 none
    bool first;
    bool last;
};

class XmlFileSeriesCursorTest : public ::testing::Test {
protected:
    // Entry i of the series is paths[i], so an expected index also names the expected path.
    void SetUp() override
    {
        for (const char* name : {"A.XML", "B.XML", "C.XML"}) {
            paths.push_back(dir.write(name, "<x/>").string());
            series.AddFile(paths.back());
        }
    }

    // Steps run on one series, each starting from where the previous one left the cursor; for -1
    // both the move's answer and GetCurrent must be null.
    void Run(const std::vector<SeriesStep>& steps)
    {
        for (const SeriesStep& step : steps) {
            SCOPED_TRACE(step.what);
            const char* answer = step.move(series);
            if (step.current < 0) {
                EXPECT_EQ(answer, nullptr);
                EXPECT_EQ(series.GetCurrent(), nullptr);
            } else {
                ASSERT_NE(answer, nullptr);
                EXPECT_EQ(std::string(answer), paths[static_cast<size_t>(step.current)]);
            }
            EXPECT_EQ(series.GetIndex(), step.current);
            EXPECT_EQ(series.IsAtFirst(), step.first);
            EXPECT_EQ(series.IsAtLast(), step.last);
        }
    }

    testsupport::TempDir dir;
    std::vector<std::string> paths;
    CXmlFileSeries series;
};

TEST_F(XmlFileSeriesCursorTest, TheIndexFollowsTheCursorThroughEveryMove)
{
    // Builds a step that moves to a fixed index.
    auto to = [](int index) { return [index](CXmlFileSeries& s) { return s.MoveTo(index); }; };
    auto next = [](CXmlFileSeries& s) { return s.MoveNext(); };
    auto prev = [](CXmlFileSeries& s) { return s.MovePrev(); };
    Run({
        {"no cursor after adding", [](CXmlFileSeries& s) { return s.GetCurrent(); }, -1, false, false},
        {"move to the last by index", to(2), 2, false, true},
        {"a step back from there", prev, 1, false, false},
        {"move to the first by index", to(0), 0, true, false},
        {"a step on from there", next, 1, false, false},
    });
}

TEST_F(XmlFileSeriesCursorTest, ANegativeIndexLeavesCursorAndIndexWhereTheyWere)
{
    // Cursor on the middle entry, so the failed move below can be seen to leave it there.
    ASSERT_NE(series.MoveTo(1), nullptr);
    EXPECT_EQ(series.MoveTo(-1), nullptr);
    ASSERT_NE(series.GetCurrent(), nullptr);
    EXPECT_EQ(std::string(series.GetCurrent()), paths[1]);
    EXPECT_EQ(series.GetIndex(), 1);
}

TEST_F(XmlFileSeriesCursorTest, NoEntryMeansNoCursorAndNoIndex)
{
    auto next = [](CXmlFileSeries& s) { return s.MoveNext(); };
    auto prev = [](CXmlFileSeries& s) { return s.MovePrev(); };
    // Three entries: index 3 is past the end; next without a cursor and prev past the end find
    // nothing; prev from the first falls off the front.
    Run({
        {"an index past the end", [](CXmlFileSeries& s) { return s.MoveTo(3); }, -1, false, false},
        {"no step without a cursor", next, -1, false, false},
        {"back to the last", [](CXmlFileSeries& s) { return s.MoveLast(); }, 2, false, true},
        {"past the end", next, -1, false, false},
        {"no step back once past the end", prev, -1, false, false},
        {"back to the first", [](CXmlFileSeries& s) { return s.MoveFirst(); }, 0, true, false},
        {"before the first", prev, -1, false, false},
    });
    // With no entries left, MoveFirst and MoveLast both find nothing and the index stays -1.
    series.Clear(false);
    EXPECT_EQ(series.MoveFirst(), nullptr);
    EXPECT_EQ(series.GetIndex(), -1);
    EXPECT_EQ(series.MoveLast(), nullptr);
    EXPECT_EQ(series.GetIndex(), -1);
}

} // namespace

namespace {

TEST_F(XmlFileSeriesCursorTest, TakingAnotherSeriesFilesDeletesTheOwnAndLeavesNoCursor)
{
    // A cursor is set first to show that taking files drops it.
    ASSERT_NE(series.MoveLast(), nullptr);
    CXmlFileSeries written;
    const std::string fresh = dir.write("D.XML", "<x/>").string();
    written.AddFile(fresh);
    // The series' own files A, B and C are deleted and D becomes its only entry, with no cursor
    // set.
    series.TakeFiles(written);
    EXPECT_EQ(series.GetCount(), 1);
    EXPECT_EQ(series.GetCurrent(), nullptr);
    EXPECT_EQ(series.GetIndex(), -1);
    EXPECT_EQ(std::string(series.MoveFirst()), fresh);
    for (const std::string& old : paths)
        EXPECT_FALSE(std::filesystem::exists(old)) << old;
    // The files are the taker's now: the other series lists and deletes nothing.
    EXPECT_EQ(written.GetCount(), 0);
    // The emptied series lists nothing, so even a deleting clear leaves D on disk.
    written.Clear(true);
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

} // namespace
