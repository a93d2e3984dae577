// Columns of an open rowset found by name, in any case and any order, row
// after row; a name remembered for one rowset is never answered for the next.

#include "WorkDbFixture.h"

#include <string>
#include <vector>

using namespace tarnwick;

namespace {

int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

class WorkDbColumnLookup : public WorkDbFixture {};

TEST_F(WorkDbColumnLookup, NamesInAnyCaseAndOrderAcrossRowsAndRowsets)
{
    COleDbWrapper db;
    ASSERT_NO_FATAL_FAILURE(MakeTable(db, "L1", {"a", "b", "c"}));

    ASSERT_TRUE(db.OpenRowset("L1", true, true));
    std::vector<std::string> names;
    db.GetColumnNames(names);
    const int name = IndexOf(names, "name"); // listed in lower case
    const int line = IndexOf(names, "_line");
    ASSERT_GE(name, 0);
    ASSERT_GE(line, 0);
    // The same names each row, then the order changes, then the case.
    const struct {
        const char* asked;
        int want;
    } asks[] = {{"NAME", name}, {"_line", line}, {"missing", -1}, {"_line", line},
                {"name", name}, {"_LINE", line}, {"missing", -1},  {"Name", name}};
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(db.MoveToRow(row));
        for (const auto& ask : asks) {
            EXPECT_EQ(db.GetColumnIndex(ask.asked), ask.want) << ask.asked << " row " << row;
            Variant value;
            EXPECT_EQ(db.GetColumnValueByName(ask.asked, value), ask.want >= 0) << ask.asked;
        }
        Variant value;
        ASSERT_TRUE(db.GetColumnValueByName("_line", value));
        EXPECT_EQ(value.toDouble().value_or(-1), 10.0 * (row + 1));
    }

    // Another rowset on the same client: other columns, other places.
    ASSERT_TRUE(db.PrepareCommand("SELECT _line, NAME FROM L1 ORDER BY _line DESC"));
    ASSERT_TRUE(db.ExecuteToRowset(false));
    db.MapColumnNames(nullptr);
    ASSERT_TRUE(db.MoveToRow(0));
    EXPECT_EQ(db.GetColumnIndex("_line"), 0);
    EXPECT_EQ(db.GetColumnIndex("NAME"), 1);
    EXPECT_EQ(db.GetColumnIndex("AMOUNT"), -1);

    // Names mapped by the caller replace the rowset's own.
    const std::vector<std::string> mapped = {"Line", "Who"};
    db.MapColumnNames(&mapped);
    EXPECT_EQ(db.GetColumnIndex("who"), 1);
    EXPECT_EQ(db.GetColumnIndex("LINE"), 0);
    EXPECT_EQ(db.GetColumnIndex("NAME"), -1);
    Variant value;
    ASSERT_TRUE(db.GetColumnValueByName("Line", value));
    EXPECT_EQ(value.toDouble().value_or(-1), 30.0);

    db.CloseRowset();
    EXPECT_EQ(db.GetColumnIndex("Line"), -1);
}
