// The work-database client's connection: names, connection strings, creating
// and destroying the file, settings, transactions and the connection that the
// clients of one thread share.

#include "WorkDbFixture.h"

#include "buildengine/ConnectionString.h"
#include "buildengine/SqlName.h"

#include <filesystem>
#include <thread>

using namespace tarnwick;

namespace fs = std::filesystem;

TEST(SqlName, QuotesEveryNameAsOneIdentifier)
{
    const struct {
        std::string name;
        std::string quoted;
    } cases[] = {
        {"L1", "\"L1\""},
        {"a.b", "\"a.b\""},   // a dot is part of the name, never a separator
        {"a\"b", "\"a\"\"b\""},
        {"a\"]; DROP TABLE L1; --", "\"a\"\"]; DROP TABLE L1; --\""},
        {std::string("x\0y", 3), "\"xy\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteSqlName(c.name), c.quoted) << c.name;
}

TEST(ConnectionString, ParsesPairsQuotesAndRejectsBadSyntax)
{
    const struct {
        const char* text;
        bool valid;
        const char* provider;
        const char* source;
    } cases[] = {
        {"", true, "", ""},
        {"Provider=SQLite;Data Source=/tmp/a.db", true, "SQLite", "/tmp/a.db"},
        {"  provider = SQLite ; DATA SOURCE = /tmp/a b.db  ;", true, "SQLite", "/tmp/a b.db"},
        {"Provider=SQLite;Data Source=\"/tmp/x;y.db\"", true, "SQLite", "/tmp/x;y.db"},
        {"Data Source='it''s.db'", true, "", "it's.db"},
        {"Data Source=\"\"", true, "", ""},                       // an empty quoted value is allowed
        {"Provider=A;Provider=SQLite", true, "SQLite", ""},       // the last pair wins
        {"Key==Name=v;Provider=SQLite", true, "SQLite", ""},      // "==" is a literal "="
        {"Provider=;Data Source=/tmp/a.db", false, "", ""},       // empty unquoted value
        {"Provider=SQLite;Data Source", false, "", ""},           // no "="
        {"=SQLite", false, "", ""},                               // empty name
        {"Data Source=\"/tmp/a.db", false, "", ""},              // unclosed quote
        {"Data Source=\"a\" b", false, "", ""},                  // text after the quote
    };
    // An invalid text gives an empty optional; names match in any case, spaces around names and
    // values are trimmed while spaces inside are kept, a doubled quote inside a quoted value
    // stands for one quote, and a name not present reads as "".
    for (const auto& c : cases) {
        const auto parsed = ParseConnectionString(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(FindConnectionSetting(*parsed, "Provider"), c.provider) << c.text;
            EXPECT_EQ(FindConnectionSetting(*parsed, "Data Source"), c.source) << c.text;
        }
    }
}

// A work folder may hold any character a folder name may: the quoted value
// reads back as it was.
TEST(ConnectionString, AQuotedValueReadsBackWhateverItHolds)
{
    // Each path goes through QuoteConnectionValue and back through the parser: semicolons, both
    // kinds of quote, "=", a leading blank, the empty string and non-ASCII bytes with "&", "%" and
    // "#".
    for (const std::string path : {"/tmp/a;b/x.db", "/tmp/say \"hi\"/x.db", "/tmp/it's = ok/x.db", " /lead", "",
                                   "/tmp/Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1/x.db"}) {
        const auto parsed = ParseConnectionString("Provider=SQLite;Data Source=" + QuoteConnectionValue(path));
        ASSERT_TRUE(parsed.has_value()) << path;
        EXPECT_EQ(FindConnectionSetting(*parsed, "Data Source"), path);
        EXPECT_EQ(FindConnectionSetting(*parsed, "Provider"), "SQLite");
    }
}

using WorkDbConnection = WorkDbFixture;

TEST_F(WorkDbConnection, FirstConnectCreatesTheFileAndOnlyItsCloseDestroysIt)
{
    // The file is absent at the start, so the first Connect is the one that creates it.
    ASSERT_FALSE(fs::exists(m_dbPath));
    COleDbWrapper creator;
    ASSERT_TRUE(creator.Connect());
    EXPECT_TRUE(creator.CreatedDataSource());
    EXPECT_TRUE(fs::exists(m_dbPath));
    ASSERT_TRUE(creator.ExecuteSql("CREATE TABLE t (x integer)"));
    // The -wal file appears once something has been written.
    EXPECT_TRUE(fs::exists(m_dbPath + "-wal")) << "the file runs in WAL mode";

    {
        COleDbWrapper other;
        ASSERT_TRUE(other.Connect(ConnectionString()));
        EXPECT_FALSE(other.CreatedDataSource());
        other.Close(); // not the creator: the file stays
    }
    EXPECT_TRUE(fs::exists(m_dbPath));

    // Disconnect keeps the file even for the client that created it; only the creator's Close
    // removes it, as the end of this test shows.
    creator.Disconnect();
    EXPECT_TRUE(fs::exists(m_dbPath)) << "Disconnect never removes the file";

    COleDbWrapper again;
    ASSERT_TRUE(again.Connect());
    EXPECT_FALSE(again.CreatedDataSource());
    again.Disconnect();

    // fresh exists before the files are removed, so its Connect creates the file again and makes
    // fresh the creator, whose Close removes the file and both side files.
    COleDbWrapper fresh;
    fs::remove(m_dbPath);
    fs::remove(m_dbPath + "-wal");
    fs::remove(m_dbPath + "-shm");
    ASSERT_TRUE(fresh.Connect());
    ASSERT_TRUE(fresh.ExecuteSql("CREATE TABLE t (x integer)"));
    fresh.Close();
    // The empty suffix checks the database file itself.
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(m_dbPath + suffix)) << suffix;
}

TEST_F(WorkDbConnection, CreatorCloseKeepsTheFileWhileAnotherClientUsesIt)
{
    COleDbWrapper creator;
    ASSERT_TRUE(creator.Connect());
    COleDbWrapper other;
    ASSERT_TRUE(other.Connect());
    // other is still connected, so the creator's Close logs that it could not delete the file and
    // leaves it for other.
    creator.Close();
    EXPECT_TRUE(fs::exists(m_dbPath));
    EXPECT_NE(Log().find("*** Unable to delete MDB file " + m_dbPath + " ***"), std::string::npos);
    EXPECT_TRUE(other.ExecuteSql("CREATE TABLE t (x integer)"));
}

TEST_F(WorkDbConnection, StringsThatCannotCreateTheFileFail)
{
    const std::string cases[] = {
        "Provider=;Data Source=" + m_dbPath,      // does not parse: no file is known
        "Data Source=" + m_dbPath,                // no provider: an existing file only
        "Provider=Other;Data Source=" + m_dbPath, // a provider the program does not have
        "Provider=SQLite",                        // no file
    };
    // Each string fails before any file is made, leaving m_dbPath absent for the next case.
    for (const std::string& text : cases) {
        COleDbWrapper db;
        EXPECT_FALSE(db.Connect(text)) << text;
        EXPECT_FALSE(db.IsConnected());
        EXPECT_FALSE(fs::exists(m_dbPath)) << text;
    }
    EXPECT_NE(Log().find("*** OLE DB Error in "), std::string::npos);
}

TEST_F(WorkDbConnection, RefusesALinkInPlaceOfTheFile)
{
    const std::string target = m_dir.file("elsewhere.db").string();
    // The link's target does not exist, so a Connect that followed the link would create it.
    fs::create_symlink(target, m_dbPath);
    COleDbWrapper db;
    EXPECT_FALSE(db.Connect());
    EXPECT_FALSE(fs::exists(target));
}

// A work folder reached through a link (a linked temporary or home folder)
// serves like any other; only a link in place of the file itself is refused.
TEST_F(WorkDbConnection, AFolderReachedThroughALinkOpens)
{
    fs::create_directory(m_dir.file("real"));
    fs::create_directory_symlink(m_dir.file("real"), m_dir.file("linked"));
    const std::string throughLink = m_dir.file("linked").string() + "/work.db";
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect("Provider=SQLite;Data Source=" + QuoteConnectionValue(throughLink))) << Log();
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE t (x integer)"));
    EXPECT_TRUE(fs::exists(m_dir.file("real") / "work.db"));
    db.Close();

    // Through the folder link a file name is still checked: other.db is itself a link and is
    // refused without its target being created.
    fs::create_symlink(m_dir.file("elsewhere.db"), m_dir.file("real") / "other.db");
    COleDbWrapper linkedFile;
    EXPECT_FALSE(linkedFile.Connect("Provider=SQLite;Data Source=" +
                                    QuoteConnectionValue(m_dir.file("linked").string() + "/other.db")));
    EXPECT_FALSE(fs::exists(m_dir.file("elsewhere.db")));
}

TEST_F(WorkDbConnection, NotADatabaseFails)
{
    // A text file in place of the database makes sqlite3_open_v2 fail, and the failure is logged
    // under that call's name.
    m_dir.write("work.db", "this is not a database file, just some text of enough length to be read");
    COleDbWrapper db;
    EXPECT_FALSE(db.Connect());
    EXPECT_NE(Log().find("*** OLE DB Error in sqlite3_open_v2 generated the following message:"), std::string::npos);
}

TEST_F(WorkDbConnection, SettingsComeFromTheProviderSection)
{
    // Both values are written to the section named after the provider before the client is made.
    settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, 7);
    settings::writeInt("Export/OLEDB/SQLite", keys::kUseSQLInsert, 1);
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(db.SettingsSection(), "Export/OLEDB/SQLite");
    EXPECT_EQ(db.RowsPerTransaction(), 7);
    EXPECT_TRUE(db.UseSQLInsert());
    // Nothing was written for this key, so it reads false.
    EXPECT_FALSE(db.UseSQLCreateTable());
    EXPECT_EQ(db.ProviderProgId(), "SQLite");
    EXPECT_EQ(db.DataSourcePath(), m_dbPath);
}

TEST_F(WorkDbConnection, FailedStatementsAreLoggedAndReportFailure)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    EXPECT_FALSE(db.ExecuteSql("SELEC 1"));
    // Text holding two statements is refused, so neither runs and t is never created.
    EXPECT_FALSE(db.ExecuteSql("CREATE TABLE t (x integer); DROP TABLE t"));
    EXPECT_FALSE(db.TableExists("t")) << "a second statement must never run";
    EXPECT_FALSE(db.DropTable("missing", false));
    EXPECT_FALSE(db.PrepareCommand("INSERT INTO nowhere VALUES (1)"));
    EXPECT_FALSE(db.ExecutePrepared(false));

    const std::string log = Log();
    EXPECT_NE(log.find("*** OLE DB Error in sqlite3_prepare_v2 generated the following message:"), std::string::npos);
    // Each message in the log is numbered and indented beneath the heading.
    EXPECT_NE(log.find("    1: near \"SELEC\": syntax error (SQLite)"), std::string::npos);
    EXPECT_NE(log.find("no such table: missing (SQLite)"), std::string::npos);
}

TEST_F(WorkDbConnection, ConstraintViolationOnInsertIsAFailure)
{
    COleDbWrapper db;
    MakeTable(db, "L1", {"a"});
    ASSERT_TRUE(db.CreateIndex("L1", "_line_ind", "_line", true));
    // The column list is cut down to _line alone and the buffer cleared, so the insert writes only
    // _line.
    db.Columns() = {{"_line", kColumnLong, 4, 0}};
    db.RowBuffer().Clear();
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.SetLongValue(0, 10));
    // The table from MakeTable already holds a row with _line 10, so the unique index rejects this
    // insert.
    EXPECT_FALSE(db.InsertRow()) << "line 10 is already in the unique index";
    EXPECT_NE(Log().find("UNIQUE constraint failed"), std::string::npos);
    EXPECT_FALSE(db.CreateIndex("L1", "_line_ind", "_line", true)) << "the index exists";
}

// ---- Transactions ------------------------------------------------------------

class WorkDbTransactions : public WorkDbFixture {
protected:
    // Two clients of this thread, each inserting into its own table ("L1",
    // "L2") inside its own transaction, as two level tables of a build step.
    void StartTwoInsertingClients(COleDbWrapper& first, COleDbWrapper& second)
    {
        // Both clients connect on this thread, so both work through the connection this thread
        // shares.
        for (auto* db : {&first, &second}) {
            ASSERT_TRUE(db->Connect());
            db->Columns() = {{"_line", kColumnLong, 4, 0}};
        }
        ASSERT_TRUE(first.CreateOrReplaceTable("L1", true));
        ASSERT_TRUE(second.CreateOrReplaceTable("L2", true));
        ASSERT_TRUE(first.OpenTableForInsert());
        ASSERT_TRUE(second.OpenTableForInsert());
        ASSERT_TRUE(first.BeginTransaction());
        ASSERT_TRUE(second.BeginTransaction());
    }

    // Inserts count rows into L1 through db and returns how many rows another
    // connection sees before the final commit.
    size_t InsertAndLook(COleDbWrapper& db, int count)
    {
        db.Columns() = {{"_line", kColumnLong, 4, 0}};
        // Under each row, CommitTransaction(false) is called after AddPendingRows counts it; which
        // of those calls commit follows the rows-per-transaction setting, as the cases below show.
        EXPECT_TRUE(db.CreateOrReplaceTable("L1", true));
        EXPECT_TRUE(db.OpenTableForInsert());
        EXPECT_TRUE(db.BeginTransaction());
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(db.SetLongValue(0, i));
            EXPECT_TRUE(db.InsertRow());
            db.AddPendingRows(1);
            EXPECT_TRUE(db.CommitTransaction(false));
        }
        // Counted before EndInsert, so the count holds only the rows committed so far; EndInsert
        // commits the rest.
        const size_t seen = std::stoul(Raw("SELECT count(*) FROM L1").at(0));
        EXPECT_TRUE(db.EndInsert());
        EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), std::to_string(count));
        return seen;
    }
};

TEST_F(WorkDbTransactions, RowsPerTransactionDecidesWhatOthersSee)
{
    const struct {
        int rowsPerTransaction;
        int rows;
        size_t seenBeforeEnd;
    } cases[] = {
        {0, 5, 5},     // no transaction: every row at once
        {1, 5, 5},     // a commit after every row
        {2, 5, 4},     // commits after rows 2 and 4
        {500, 499, 0}, // the default: nothing until 500 rows
        {500, 1001, 1000},
    };
    for (const auto& c : cases) {
        settings::writeInt("Export/OLEDB/SQLite", keys::kRowsPerTransaction, c.rowsPerTransaction);
        COleDbWrapper db;
        ASSERT_TRUE(db.Connect());
        EXPECT_EQ(InsertAndLook(db, c.rows), c.seenBeforeEnd) << c.rowsPerTransaction;
        // A setting of 0 runs without any transaction, so none may remain open.
        if (c.rowsPerTransaction == 0) {
            EXPECT_FALSE(db.InTransaction());
        }
    }
}

TEST_F(WorkDbTransactions, AbortRollsBackAndCloseDropsTheCreatedTable)
{
    // keeper connects first, so keeper creates the file; db's Close then drops only the table db
    // made, and keeper can still look.
    COleDbWrapper keeper;
    ASSERT_TRUE(keeper.Connect());
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    db.Columns() = {{"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.SetLongValue(0, 1));
    ASSERT_TRUE(db.InsertRow());
    ASSERT_TRUE(db.AbortTransaction());
    EXPECT_FALSE(db.InTransaction());
    // The aborted insert leaves L1 created but empty.
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "0");
    db.Close();
    EXPECT_FALSE(keeper.TableExists("L1"));
}

TEST_F(WorkDbTransactions, ClientsOfOneThreadShareOneWriterWithoutLocking)
{
    // The level tables of one build step each hold a transaction over the
    // whole extraction; with separate connections the second would wait for
    // the first forever.
    COleDbWrapper first;
    COleDbWrapper second;
    ASSERT_NO_FATAL_FAILURE(StartTwoInsertingClients(first, second));
    // The clients alternate row by row, each asking to commit after every row, so each client's
    // commits fall while the other's transaction is open.
    for (int i = 0; i < 1200; ++i) {
        for (auto* db : {&first, &second}) {
            ASSERT_TRUE(db->SetLongValue(0, i));
            ASSERT_TRUE(db->InsertRow());
            db->AddPendingRows(1);
            ASSERT_TRUE(db->CommitTransaction(false));
        }
    }
    ASSERT_TRUE(first.EndInsert());
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "1200") << "a final commit makes the client's rows durable";
    // first's EndInsert left second's transaction open; second's rows are committed only by its
    // own EndInsert.
    EXPECT_TRUE(second.InTransaction());
    ASSERT_TRUE(second.EndInsert());
    EXPECT_EQ(Raw("SELECT count(*) FROM L2").at(0), "1200");
}

TEST_F(WorkDbTransactions, AnotherClientsRollbackIsReportedNotSwallowed)
{
    COleDbWrapper first;
    COleDbWrapper second;
    ASSERT_NO_FATAL_FAILURE(StartTwoInsertingClients(first, second));
    ASSERT_TRUE(first.SetLongValue(0, 1));
    ASSERT_TRUE(first.InsertRow());
    // Both rows go into the transaction the two clients share, so second's abort rolls back
    // first's row as well.
    ASSERT_TRUE(second.SetLongValue(0, 2));
    ASSERT_TRUE(second.InsertRow());
    ASSERT_TRUE(second.AbortTransaction());
    EXPECT_FALSE(first.CommitTransaction(true)) << "first's row went with the shared rollback";
    EXPECT_NE(Log().find("rolled back rows of this transaction"), std::string::npos);
}

TEST_F(WorkDbTransactions, AnotherThreadWaitsForTheWriterInsteadOfFailing)
{
    COleDbWrapper db;
    ASSERT_TRUE(db.Connect());
    db.Columns() = {{"_line", kColumnLong, 4, 0}};
    ASSERT_TRUE(db.CreateOrReplaceTable("L1", true));
    ASSERT_TRUE(db.OpenTableForInsert());
    ASSERT_TRUE(db.BeginTransaction());
    ASSERT_TRUE(db.SetLongValue(0, 1));
    ASSERT_TRUE(db.InsertRow());

    bool otherOk = false;
    int otherRowsSeen = -1;
    // The reader connects on another thread, so it gets a connection of its own.
    std::thread other([&] {
        COleDbWrapper reader;
        if (!reader.Connect())
            return;
        // WAL: a reader is not blocked by the open write transaction.
        if (reader.OpenRowset("L1", true, true))
            otherRowsSeen = reader.GetRowCount();
        reader.CloseRowset();
        // The 200 ms sleep lets this statement start while the write transaction is still open, so
        // it must wait for EndInsert instead of failing.
        otherOk = reader.ExecuteSql("CREATE TABLE L9 (x integer)"); // waits for the commit
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(db.EndInsert());
    other.join();
    // The row was not committed when the reader counted, so it saw none.
    EXPECT_EQ(otherRowsSeen, 0);
    EXPECT_TRUE(otherOk);
}

TEST_F(WorkDbTransactions, ANewThreadNeverInheritsAnEndedThreadsConnection)
{
    // A client made on a thread that has ended still holds that thread's
    // connection with its open transaction. The system hands the ended
    // thread's id to the next thread; that thread must get its own connection.
    COleDbWrapper earlier;
    // This thread ends with earlier's transaction still open and one row inserted.
    std::thread([&] {
        ASSERT_TRUE(earlier.Connect());
        earlier.Columns() = {{"_line", kColumnLong, 4, 0}};
        ASSERT_TRUE(earlier.CreateOrReplaceTable("L1", true));
        ASSERT_TRUE(earlier.OpenTableForInsert());
        ASSERT_TRUE(earlier.BeginTransaction());
        ASSERT_TRUE(earlier.SetLongValue(0, 1));
        ASSERT_TRUE(earlier.InsertRow());
    }).join();

    bool inTransaction = true;
    int rowsSeen = -1;
    // The later thread must see none of the uncommitted row and must begin and abort a transaction
    // of its own without touching earlier's.
    std::thread([&] {
        COleDbWrapper later;
        if (!later.Connect())
            return;
        if (later.OpenRowset("L1", true, true))
            rowsSeen = later.GetRowCount();
        later.CloseRowset();
        ASSERT_TRUE(later.BeginTransaction());
        ASSERT_TRUE(later.AbortTransaction());
        inTransaction = false;
    }).join();
    EXPECT_EQ(rowsSeen, 0) << "the uncommitted row of the ended thread's client";
    EXPECT_FALSE(inTransaction);
    // earlier's commit still succeeds and leaves its one row in L1, so the abort on the later
    // thread did not reach earlier's transaction.
    EXPECT_TRUE(earlier.CommitTransaction(true)) << "the later thread's rollback took the earlier rows";
    EXPECT_EQ(Raw("SELECT count(*) FROM L1").at(0), "1");
}
