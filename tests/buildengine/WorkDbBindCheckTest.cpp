// Name look-ups of the work-database client check that their value was bound:
// a name that cannot be bound is reported as missing and logged, never looked
// up with the value of an earlier call.

#include "WorkDbFixture.h"

#include <sqlite3.h>

namespace {

class LimitedClient : public COleDbWrapper {
public:
    // Texts longer than bytes can no longer be bound on this connection.
    void LimitTextLength(int bytes) { sqlite3_limit(Db(), SQLITE_LIMIT_LENGTH, bytes); }
};

class WorkDbBindCheckTest : public WorkDbFixture {};

TEST_F(WorkDbBindCheckTest, UnboundTableNameIsReportedAndLogged)
{
    LimitedClient db;
    ASSERT_TRUE(db.Connect());
    MakeTable(db, "Short", {"a"});
    ASSERT_TRUE(db.TableExists("Short"));
    db.LimitTextLength(200);
    const std::string longName(300, 'x');
    EXPECT_FALSE(db.TableExists(longName));
    EXPECT_NE(Log().find("sqlite3_bind_text"), std::string::npos) << Log();
    db.LimitTextLength(1000000);
    EXPECT_TRUE(db.TableExists("Short"));
}

} // namespace
