// An export whose file cannot be written whole (a file-size limit, a full
// filesystem) or that is cancelled leaves the old file and no partial one,
// and is never reported as a success.

#include "XmlExportFixture.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <regex>

#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// Files this process writes may not grow beyond the limit while the object
// lives. SIGXFSZ is ignored meanwhile, so a write past it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_applied = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Applied() const { return m_applied; }

private:
    struct rlimit m_saved {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_applied = false;
};

// A small tmpfs mounted on a folder for the object's life.
class SmallFilesystem {
public:
    SmallFilesystem(const std::string& folder, const std::string& size) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + size + ",mode=0700";
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;
    bool Mounted() const { return m_mounted; }
    // Mounting is refused to this user: the only reason a test may skip.
    bool Impossible() const { return m_error == EPERM || m_error == EACCES; }
    int Error() const { return m_error; }

private:
    std::string m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

bool WellFormed(const std::string& bytes, const char* rootName)
{
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "out.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    const bool ok = root && std::strcmp(reinterpret_cast<const char*>(root->name), rootName) == 0;
    xmlFreeDoc(doc);
    return ok;
}

// The file still holds what the test put there, "old".
::testing::AssertionResult StillOld(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    if (bytes == "old")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << " holds " << bytes.size() << " bytes, starting "
                                         << bytes.substr(0, 80);
}

// The line of the text that holds the byte at offset, without its line end.
std::string LineAt(const std::string& text, size_t offset)
{
    size_t from = 0;
    if (offset >= 2)
        if (const size_t end = text.rfind("\r\n", offset - 2); end != std::string::npos)
            from = end + 2;
    const size_t end = text.find("\r\n", from);
    return text.substr(from, (end == std::string::npos ? text.size() : end) - from);
}

// Records every call the writer makes of its host; from the chosen call on,
// cancel is requested.
class CancelFromCall final : public IBuildStepHost {
public:
    explicit CancelFromCall(int call) : m_cancelFrom(call) {}
    bool IsCancelRequested() const override
    {
        Call();
        if (m_cancelled)
            ++m_seen;
        return m_cancelled;
    }
    void PostProgressText(std::string) override { Call(); }
    void PostProgressRange(long long) override { Call(); }
    void PostProgressPos(long long) override { Call(); }

    int Calls() const { return m_calls; }
    bool Cancelled() const { return m_cancelled; }
    int Seen() const { return m_seen; }

private:
    void Call() const
    {
        if (++m_calls == m_cancelFrom)
            m_cancelled = true;
    }
    int m_cancelFrom;
    mutable int m_calls = 0;
    mutable int m_seen = 0;
    mutable bool m_cancelled = false;
};

class XmlWriteFailureTest : public XmlExportFixture {
protected:
    // About 95 kB of XML: more than one block of the writer.
    void LargeReport() { LargeInvoiceReport(std::vector<int>(40, 50)); }

    // The whole file of a good export, written under another name.
    std::string WholeFile(std::shared_ptr<CVirtualTree> tree)
    {
        CXMLContext context = Context(std::move(tree), "whole");
        CQuietStepHost host;
        EXPECT_TRUE(context.WriteXml(host, &table)) << Log();
        const std::string bytes = ReadBytes(out + "/whole.XML");
        std::filesystem::remove(out + "/whole.XML");
        return bytes;
    }

    // The export with the old file in place; the limit takes hold when the
    // writer asks to replace it, once the tables and row sets are ready.
    bool ExportUnderLimit(CXMLContext& context, rlim_t limit)
    {
        std::optional<FileSizeLimit> applied;
        shell->answer = kOverwriteYesToAll;
        shell->onAsk = [&](const std::string&) {
            if (!applied) {
                applied.emplace(limit);
                EXPECT_TRUE(applied->Applied());
            }
        };
        CQuietStepHost host;
        const bool written = context.WriteXml(host, &table);
        applied.reset();
        shell->onAsk = nullptr;
        return written;
    }
};

TEST_F(XmlWriteFailureTest, AFileCutShortByASizeLimitLeavesTheOldOneAndReports1425)
{
    LargeReport();
    ASSERT_TRUE(BuildTables()) << Log();
    const std::string whole = WholeFile(InvoiceTree());
    ASSERT_GT(whole.size(), 70000u);
    ASSERT_TRUE(WellFormed(whole, "Invoices"));

    struct Case {
        const char* what;
        rlim_t limit;
    } cases[] = {
        {"nothing can be written", 0},
        {"the first block stops part-way", 4000},
        {"the limit of the report that showed the fault", 70000},
        {"only the last byte is missing", whole.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::create_directories(out);
        std::ofstream(out + "/orders.XML") << "old";
        const size_t logBefore = Log().size();
        CXMLContext context = Context(InvoiceTree());
        EXPECT_FALSE(ExportUnderLimit(context, c.limit));
        EXPECT_EQ(context.GetErrorId(), 1425);
        EXPECT_TRUE(StillOld(out + "/orders.XML"));
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
        EXPECT_EQ(context.GetFileCount(), 0);
        // The log names the line that could not be written (the log itself
        // can take no entry below its own size).
        if (c.limit > logBefore + 1000) {
            const std::string entry = "Unable to write line " + LineAt(whole, c.limit) + " - ";
            EXPECT_NE(Log().find(entry, logBefore), std::string::npos) << entry << "\n" << Log().substr(logBefore);
        }
    }

    // A limit the file just fits under is no failure.
    CXMLContext fits = Context(InvoiceTree());
    EXPECT_TRUE(ExportUnderLimit(fits, whole.size()));
    EXPECT_TRUE(ReadBytes(out + "/orders.XML") == whole);
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(XmlWriteFailureTest, AFailureInOneFileOfASeriesLeavesNoPartOfIt)
{
    // The third invoice's file is far larger than the others.
    LargeInvoiceReport({2, 3, 400, 2});
    ASSERT_TRUE(BuildTables()) << Log();
    std::filesystem::create_directories(out);
    for (const char* name : {"inv1.XML", "inv2.XML", "inv3.XML", "inv4.XML"})
        std::ofstream(out + "/" + name) << "old";
    CXMLContext context = Context(InvoiceTree(true), "inv");
    EXPECT_FALSE(ExportUnderLimit(context, 8000));
    EXPECT_EQ(context.GetErrorId(), 1425);
    EXPECT_EQ(context.GetFileCount(), 2);
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"inv1.XML", "inv2.XML", "inv3.XML", "inv4.XML"}));
    EXPECT_TRUE(WellFormed(ReadBytes(out + "/inv1.XML"), "Invoice"));
    EXPECT_TRUE(WellFormed(ReadBytes(out + "/inv2.XML"), "Invoice"));
    EXPECT_TRUE(StillOld(out + "/inv3.XML"));
    EXPECT_TRUE(StillOld(out + "/inv4.XML"));
}

TEST_F(XmlWriteFailureTest, AFullFilesystemLeavesTheOldFileAndReports1425)
{
    LargeReport();
    ASSERT_TRUE(BuildTables()) << Log();
    SmallFilesystem small(out, "64k");
    if (!small.Mounted() && small.Impossible())
        GTEST_SKIP() << "this user cannot mount a filesystem";
    ASSERT_TRUE(small.Mounted()) << std::strerror(small.Error());
    std::ofstream(out + "/orders.XML") << "old";
    shell->answer = kOverwriteYes;
    CXMLContext context = Context(InvoiceTree());
    CQuietStepHost host;
    EXPECT_FALSE(context.WriteXml(host, &table));
    EXPECT_EQ(context.GetErrorId(), 1425);
    EXPECT_TRUE(StillOld(out + "/orders.XML"));
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_NE(Log().find("Unable to write line "), std::string::npos);
}

TEST_F(XmlWriteFailureTest, AFilesystemFillingUpDuringASeriesKeepsTheWholeFilesOnly)
{
    // About 5.5 kB a file: some fit, the rest do not.
    LargeInvoiceReport(std::vector<int>(30, 120));
    ASSERT_TRUE(BuildTables()) << Log();
    SmallFilesystem small(out, "64k");
    if (!small.Mounted() && small.Impossible())
        GTEST_SKIP() << "this user cannot mount a filesystem";
    ASSERT_TRUE(small.Mounted()) << std::strerror(small.Error());
    CXMLContext context = Context(InvoiceTree(true), "inv");
    CQuietStepHost host;
    EXPECT_FALSE(context.WriteXml(host, &table));
    EXPECT_EQ(context.GetErrorId(), 1425);
    const auto names = OutputFiles();
    ASSERT_GT(names.size(), 0u);
    ASSERT_LT(names.size(), 30u);
    EXPECT_EQ(static_cast<int>(names.size()), context.GetFileCount());
    // Every file there is whole and named as one of the series; none is a leftover.
    const std::regex name("inv[0-9]+\\.XML");
    for (const auto& file : names) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::regex_match(file, name));
        EXPECT_TRUE(WellFormed(ReadBytes(out + "/" + file), "Invoice"));
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/inv" + std::to_string(names.size() + 1) + ".XML"));
}

// A cancel at any moment of the write is never reported as a success and
// leaves the old file in place; once it is asked for, no file is opened.
TEST_F(XmlWriteFailureTest, CancelAtAnyMomentOfTheWriteStopsIt)
{
    // Items and notes of an invoice come from two template sets merged by invoice.
    UseReport({{
        "INVOICE 1001 ACME",
        "  ITEM Widget",
        "  NOTE urgent",
        "  ITEM Gadget",
        "INVOICE 1002 Beta",
        "  NOTE later",
        "INVOICE 1003 Gamma",
        "  ITEM Flange",
    }});
    Define(1, "INVOICE", 1);
    for (int level : {2, 3}) {
        PlLevel& child = Define(level, level == 2 ? "  ITEM" : "  NOTE", 1);
        child.SetParent(1);
        child.SetDirection(1);
        child.SetRelationship(1);
    }
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
    AddField("Item", kFieldCharacter, 2, 0, 7, 10);
    AddField("Note", kFieldCharacter, 3, 0, 7, 10);
    ASSERT_TRUE(BuildTables()) << Log();
    auto makeTree = [] {
        auto tree = std::make_shared<CVirtualTree>(true);
        CVirtualTreeNode* root = nullptr;
        CVirtualTreeNode* invoice = nullptr;
        CVirtualTreeNode* leaf = nullptr;
        CElementNode top("Invoices");
        EXPECT_TRUE(tree->AddNode(&top, nullptr, root));
        CElementNode node("Invoice");
        node.SetTrigger(kTriggerPerTemplate, 1);
        node.AddDatum(AttrDatum("number", 1, "InvNo"));
        EXPECT_TRUE(tree->AddNode(&node, root, invoice));
        CElementNode item("Item");
        item.SetTrigger(kTriggerPerTemplate, 2);
        item.AddDatum(TextDatum("Item", 2, "Item"));
        EXPECT_TRUE(tree->AddNode(&item, invoice, leaf));
        CElementNode note("Note");
        note.SetTrigger(kTriggerPerTemplate, 3);
        note.AddDatum(TextDatum("Note", 3, "Note"));
        EXPECT_TRUE(tree->AddNode(&note, invoice, leaf));
        return tree;
    };
    std::filesystem::create_directories(out);
    shell->answer = kOverwriteYes;

    // The calls of a whole write.
    CancelFromCall never(0);
    CXMLContext whole = Context(makeTree(), "whole");
    ASSERT_TRUE(whole.WriteXml(never, &table)) << Log();
    const int calls = never.Calls();
    ASSERT_GT(calls, 5);

    for (int at = 1; at <= calls; ++at) {
        SCOPED_TRACE(at);
        std::ofstream(out + "/orders.XML") << "old";
        CancelFromCall host(at);
        bool askedAfterCancel = false;
        shell->onAsk = [&](const std::string&) { askedAfterCancel = askedAfterCancel || host.Cancelled(); };
        CXMLContext context = Context(makeTree());
        EXPECT_FALSE(context.WriteXml(host, &table));
        EXPECT_EQ(context.GetErrorId(), 0);
        EXPECT_GT(host.Seen(), 0);
        EXPECT_FALSE(askedAfterCancel);
        EXPECT_TRUE(StillOld(out + "/orders.XML"));
        EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"orders.XML", "whole.XML"}));
    }
    shell->onAsk = nullptr;
}

} // namespace
