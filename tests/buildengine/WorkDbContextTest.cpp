// The evaluation context over the work database: queries, columns by index
// and writing rows back, all through the context's own client.

#include "WorkDbFixture.h"

#include "buildengine/WorkDbContext.h"
#include "engine/ReportDB.h"

namespace {

class WorkDbContextTest : public WorkDbFixture {};

TEST_F(WorkDbContextTest, QueriesReadColumnsByIndexAndWriteRowsBack)
{
    COleDbWrapper maker;
    MakeTable(maker, "L1", {"alpha", "beta", "gamma"});
    CReportDB fields;
    CWorkDbContext context(&fields, false);
    EXPECT_EQ(context.Database(), nullptr);
    ASSERT_TRUE(context.OpenQuery("L1", 0));
    ASSERT_NE(context.Database(), nullptr);
    const int line = context.Database()->GetColumnIndex("_line");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(context.BeginRowUpdates());
    ASSERT_TRUE(context.MoveFirst());
    do {
        Variant name;
        ASSERT_TRUE(context.GetColumnValueAt(0, name));
        Variant key;
        ASSERT_TRUE(context.GetColumnValueAt(line, key));
        ASSERT_TRUE(context.SetLongValue(line, key.asInt32() + static_cast<int>(name.asText().size())));
        ASSERT_TRUE(context.UpdateCurrentRow());
    } while (context.MoveNext());
    EXPECT_TRUE(context.EndRowUpdates());
    EXPECT_EQ(Raw("SELECT NAME, _line FROM L1 ORDER BY rowid"),
              (std::vector<std::string>{"alpha|15", "beta|24", "gamma|35"}));

    // A second query starts with no row current, even the row the first was on.
    ASSERT_TRUE(context.MoveToRow(1));
    ASSERT_TRUE(context.OpenQuery("SELECT NAME FROM L1 WHERE NAME <> 'alpha' ORDER BY NAME", 1));
    EXPECT_EQ(context.GetCurrentRow(), -1);
    Variant value;
    EXPECT_FALSE(context.GetColumnValueAt(0, value));
    ASSERT_TRUE(context.MoveToRow(1));
    ASSERT_TRUE(context.GetColumnValueAt(0, value));
    EXPECT_EQ(value.asText(), "gamma");

    EXPECT_TRUE(context.Disconnect());
    EXPECT_EQ(context.Database(), nullptr);
    EXPECT_FALSE(context.IsOpen());
}

} // namespace
