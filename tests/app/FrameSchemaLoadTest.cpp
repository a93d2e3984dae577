// Load DTD/Schema in the main window: the root element asked only when the
// schema names none, Cancel keeping the old tree, the tree rebuilt with its
// schema log, the DTD folder following a local name but never a URL (which is
// not fetched to find one), Generate Schema's file, a failed load's reason
// with its notes kept in the schema log, and the file named as its path stands.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/ProgramSchemaReaders.h"
#include "app/SchemaFolder.h"
#include "app/StatusBarEx.h"
#include "core/ShellServices.h"
#include "outputui/ElementTreeCtrl.h"
#include "support/HostileXsd.h"
#include "support/OutsideCharacterSet.h"
#include "support/SpelledIncludes.h"
#include "support/Libxml2OwnReading.h"
#include "support/SchemaParts.h"
#include "support/SchemaPartFaults.h"
#include "support/DoctypeSubsetSchemas.h"
#include "support/DoctypeDefaultSchemas.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "support/PathTexts.h"
#include "tests/schema/WideText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QStringDecoder>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace tarnwick;

namespace {

const char kOrdersDtd[] = "<!ELEMENT orders (order+, note?)>\n<!ELEMENT order (#PCDATA)>\n"
                          "<!ATTLIST order id CDATA #REQUIRED>\n<!ELEMENT note (#PCDATA)>\n";
// A document whose DOCTYPE names its root.
const char kOrdersDocument[] = "<!DOCTYPE orders [\n<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n]>\n"
                               "<orders/>\n";
const char kOrdersXsd[] = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                          "  <xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
                          "    <xs:element name=\"order\" type=\"xs:string\" maxOccurs=\"unbounded\"/>\n"
                          "  </xs:sequence></xs:complexType></xs:element>\n"
                          "</xs:schema>\n";

// The program's readers, with names of one web server read from local files
// instead, so that a test never needs the network.
class LocalReaders final : public ISchemaReaders {
public:
    std::unique_ptr<CLoadedSchema> LoadDtd(const std::string& path, bool quiet) override
    {
        return m_readers.LoadDtd(local(path), quiet);
    }
    std::unique_ptr<CLoadedSchema> LoadXdr(const std::string& path, bool quiet) override
    {
        return m_readers.LoadXdr(local(path), quiet);
    }
    std::unique_ptr<CLoadedSchema> LoadXsd(const std::string& path, bool quiet) override
    {
        return m_readers.LoadXsd(local(path), quiet);
    }
    std::vector<std::string> LastLoadNotes() const override { return m_readers.LastLoadNotes(); }
    bool LastLoadRefused() const override { return m_readers.LastLoadRefused(); }
    std::string urlPrefix; // names beginning with it are read from folder
    std::string folder;
    std::vector<std::string> read;

private:
    std::string local(const std::string& path)
    {
        read.push_back(path);
        if (!urlPrefix.empty() && path.rfind(urlPrefix, 0) == 0)
            return folder + "/" + path.substr(urlPrefix.size());
        return path;
    }
    CProgramSchemaReaders m_readers;
};

// A listening socket on the loopback: tells whether anyone connected.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_fd, 8) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Port() const { return m_port; }
    int Connections()
    {
        int count = 0;
        for (int fd; (fd = ::accept(m_fd, nullptr, nullptr)) >= 0; ++count)
            ::close(fd);
        return count;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Pages the window shows, written down instead of opening a browser.
class RecordingShellUi final : public IShellUi {
public:
    class Window final : public IBrowserWrapper {
    public:
        bool Show(std::string_view caption, std::string_view urlOrPath, bool) override
        {
            shown.emplace_back(std::string(caption) + "|" + std::string(urlOrPath));
            return true;
        }
        void Close() override {}
        std::vector<std::string> shown;
    };
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override { return nullptr; }
    int ConfirmOverwrite(std::string_view) override { return IDYES; }
    IBrowserWrapper& Browser() override { return window; }
    Window window;
};

class FrameSchemaLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousUi = InstallShellUi(ui);
        previousDtdFolder = GetFolderSetting(kFolderDtd);
        readers.folder = dir.path().string();
        f.doc.SetSchemaReaders(&readers);
        f.frame->resize(900, 700);
        f.frame->show();
        f.elements.InsertElement(CElementNode("old"), nullptr);
    }
    void TearDown() override
    {
        SetFolderSetting(kFolderDtd, previousDtdFolder);
        InstallShellUi(previousUi);
    }
    bool runLoad(const std::string& name)
    {
        f.elementPrompts.schemaName = name;
        f.frame->UpdateCommands();
        QAction* load = f.frame->Action(cmd::kLoadSchema);
        if (!load->isEnabled())
            return false;
        load->trigger();
        QApplication::processEvents();
        return true;
    }
    // Load DTD/Schema of a file it refuses: the one box that says so, or none
    // (and a failure) when the command did not run or showed another number.
    std::optional<MessageRequest> loadRefused(const std::string& path)
    {
        const std::size_t before = f.reset.messages->boxes().size();
        if (!runLoad(path)) {
            ADD_FAILURE() << "Load DTD/Schema is disabled";
            return std::nullopt;
        }
        const auto boxes = f.reset.messages->boxes();
        if (boxes.size() != before + 1) {
            ADD_FAILURE() << path << ": " << boxes.size() - before << " boxes";
            return std::nullopt;
        }
        return boxes.back();
    }
    // Load DTD/Schema of path, which must either load with the root r
    // (taken) or be refused with message 1451: the refusal's text, empty
    // where it loaded.
    std::string loadTakenOrRefused(const std::string& path, bool taken)
    {
        const std::size_t boxes = f.reset.messages->boxes().size();
        if (!runLoad(path)) {
            ADD_FAILURE() << "Load DTD/Schema is disabled";
            return {};
        }
        const auto shown = f.reset.messages->boxes();
        if (taken) {
            EXPECT_EQ(shown.size(), boxes) << (shown.size() > boxes ? ShownText(shown.back()).toStdString() : "");
            EXPECT_EQ(f.doc.SchemaPath(), path);
            EXPECT_EQ(rootName(), "r");
            return {};
        }
        if (shown.size() != boxes + 1) {
            ADD_FAILURE() << "loaded with the root " << rootName() << ", " << shown.size() - boxes << " boxes";
            return {};
        }
        EXPECT_EQ(shown.back().stringId, 1451u);
        return ShownText(shown.back()).toStdString();
    }
    // The reason message 1451 gives below its text for a load that path
    // refuses; empty (a failure said) where no such box came.
    std::string schemaRefusalReason(const std::string& path)
    {
        const auto box = loadRefused(path);
        if (!box)
            return {};
        EXPECT_EQ(box->stringId, 1451u);
        const std::string shown = ShownText(*box).toStdString();
        const std::size_t reason = shown.find("\n\n");
        EXPECT_NE(reason, std::string::npos) << shown;
        return reason == std::string::npos ? std::string() : shown.substr(reason + 2);
    }
    std::string rootName() const
    {
        const CElementTreeItem* root = f.elements.GetRootItem();
        return root ? root->GetNode().GetName() : std::string();
    }

    // Load DTD/Schema of each case of the window's rows of a table of schema
    // documents with a DOCTYPE: taken with the tree libxml2's own reading of
    // the files as written gives, or refused in libxml2's words at its line,
    // or in the program's own where the row says it refuses the document
    // (libxml2's own reading not asked where its compile of it may crash);
    // a refusal's reason also in the schema log's notes, the old tree kept.
    void expectLoadedAsLibxml2ReadsTheFilesAsWritten(const testsupport::DoctypeSubsetTable& table)
    {
        f.elementPrompts.rootElement = "r";
        for (const testsupport::DoctypeSubsetCase& c : table.cases) {
            const testsupport::DoctypeSubsetRow& row = table.rows[c.row];
            if (!row.window)
                continue;
            SCOPED_TRACE(c.what);
            const bool refused = !row.refusedAs.empty();
            const std::string path = (c.folder / "m.xsd").string();
            const std::string document = c.inPart ? "b.xsd" : "m.xsd";
            const std::string rootBefore = rootName();
            auto logHolds = [](const std::string& html, const std::string& told) {
                return html.find("<li>" + testsupport::htmlEscaped(told)) != std::string::npos;
            };
            if (refused && row.alone == testsupport::Libxml2Alone::NotRun) {
                // libxml2's own compile of it may crash: it is not asked,
                // and the program, which refuses the document before its
                // compile, goes on taking events and loads after it.
                const std::string told = testsupport::ToldAsTheProgramTellsIt(row.refusedAs, c.line, document, c);
                EXPECT_EQ(schemaRefusalReason(path), told);
                EXPECT_NE(f.doc.SchemaPath(), path);
                EXPECT_EQ(rootName(), rootBefore);
                QFile page(QString::fromStdString(f.doc.SchemaLogPath()));
                ASSERT_TRUE(page.open(QIODevice::ReadOnly));
                EXPECT_TRUE(logHolds(page.readAll().toStdString(), told));
                QApplication::processEvents();
                continue;
            }
            const testsupport::Libxml2AsWritten judged = testsupport::Libxml2ReadsAsWritten(c);
            std::string told;
            if (refused) {
                if (row.alone == testsupport::Libxml2Alone::Takes) {
                    ASSERT_TRUE(judged.taken) << "libxml2 alone takes it: " << judged.first.message;
                } else {
                    ASSERT_FALSE(judged.taken) << "libxml2's own verdict";
                    ASSERT_EQ(judged.first.file, document) << "libxml2's own verdict";
                    ASSERT_EQ(judged.first.line, c.line) << "libxml2's own verdict";
                }
                told = testsupport::ToldAsTheProgramTellsIt(row.refusedAs, c.line, document, c);
            } else if (!row.fault.empty()) {
                ASSERT_FALSE(judged.taken) << "libxml2's own verdict";
                ASSERT_EQ(judged.first.file, document) << "libxml2's own verdict";
                ASSERT_EQ(judged.first.line, c.line) << "libxml2's own verdict";
                told = testsupport::ToldAsTheProgramTellsIt(judged.first.message, judged.first.line, document, c);
            }
            if (!told.empty()) {
                EXPECT_EQ(schemaRefusalReason(path), told);
                EXPECT_NE(f.doc.SchemaPath(), path);
                EXPECT_EQ(rootName(), rootBefore);
                QFile page(QString::fromStdString(f.doc.SchemaLogPath()));
                ASSERT_TRUE(page.open(QIODevice::ReadOnly));
                const std::string html = page.readAll().toStdString();
                EXPECT_TRUE(logHolds(html, told)) << html;
                continue;
            }
            ASSERT_TRUE(judged.taken) << "libxml2's own verdict: " << judged.first.message;
            EXPECT_EQ(loadTakenOrRefused(path, true), "");
            // c's fixed value in the tree is the one libxml2 applies: the one
            // text of c it finds valid, none where it finds every text valid
            // (of the rows whose instances differ by c's text alone).
            std::vector<std::string> texts, valid;
            for (std::size_t i = 0; i < row.instances.size(); ++i) {
                const std::string& element = row.instances[i].first;
                const std::size_t open = element.find("<c>");
                if (open == std::string::npos)
                    break;
                texts.push_back(element.substr(open + 3, element.find("</c>") - open - 3));
                if (judged.valid[i])
                    valid.push_back(texts.back());
            }
            if (texts.size() < 2 || texts.size() < row.instances.size())
                continue;
            ASSERT_TRUE(valid.size() == 1 || valid.size() == texts.size()) << "libxml2's own verdict";
            const std::string fixed = valid.size() == 1 ? valid.front() : std::string();
            const CElementTreeItem* root = f.elements.GetRootItem();
            const CElementTreeItem* item = root && root->GetChildCount() == 1 ? root->GetChild(0) : nullptr;
            ASSERT_NE(item, nullptr);
            const CDatum* text = item->GetNode().FindTextDatum();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetStaticValue(), fixed);
        }
    }

    testsupport::TempDir dir;
    apptest::FrameFixture f;
    LocalReaders readers;
    std::shared_ptr<RecordingShellUi> ui = std::make_shared<RecordingShellUi>();
    std::shared_ptr<IShellUi> previousUi;
    std::string previousDtdFolder;
};

} // namespace

TEST_F(FrameSchemaLoadTest, ARootNamedByTheSchemaRebuildsWithoutAsking)
{
    const std::string path = dir.write("orders.xml", kOrdersDocument).string();
    ASSERT_TRUE(runLoad(path));
    EXPECT_TRUE(f.elementPrompts.rootQuestions.empty());
    EXPECT_EQ(rootName(), "orders");
    EXPECT_EQ(f.frame->Mode(), 1);
    EXPECT_EQ(f.frame->ElementTree()->SelectedItem(), f.elements.GetRootItem());
    EXPECT_EQ(f.doc.SchemaPath(), path);
    EXPECT_FALSE(f.doc.Output().validate);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.recentDtds.Entries(), std::vector<std::string>{path});
}

TEST_F(FrameSchemaLoadTest, TheRootDialogsAnswerBuildsTheTreeAndItsLog)
{
    const std::string path = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(path));
    EXPECT_EQ(f.elementPrompts.rootQuestions, std::vector<std::string>{"dtd"});
    ASSERT_EQ(rootName(), "orders");
    EXPECT_EQ(f.elements.GetRootItem()->GetChildCount(), 2); // order, note
    // The log of the load, shown and owned by the document.
    const std::string log = f.doc.SchemaLogPath();
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(log)));
    EXPECT_EQ(ui->window.shown, std::vector<std::string>{"Schema Log|" + log});
    f.frame->UpdateCommands();
    EXPECT_TRUE(f.frame->Action(cmd::kSchemaLog)->isEnabled());
    // The tree no longer holds the load's notes.
    EXPECT_EQ(f.elements.GetAuditList(), nullptr);

    // Loading again replaces the page.
    ASSERT_TRUE(runLoad(path));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log)));
    EXPECT_FALSE(f.doc.SchemaLogPath().empty());
}

TEST_F(FrameSchemaLoadTest, CancelInTheRootDialogKeepsTheOldTree)
{
    const std::string path = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement.reset();
    ASSERT_TRUE(runLoad(path));
    EXPECT_EQ(f.elementPrompts.rootQuestions.size(), 1u);
    EXPECT_EQ(rootName(), "old");
    EXPECT_TRUE(f.recentDtds.Entries().empty());
    EXPECT_TRUE(f.doc.SchemaLogPath().empty());
}

TEST_F(FrameSchemaLoadTest, AnXsdAsksForItsRootFromTheSchema)
{
    const std::string path = dir.write("orders.xsd", kOrdersXsd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(path));
    EXPECT_EQ(f.elementPrompts.rootQuestions, std::vector<std::string>{"xsd"});
    ASSERT_EQ(rootName(), "orders");
    EXPECT_EQ(f.elements.GetRootItem()->GetChildCount(), 1);
}

// A schema including one file under many spellings of its absolute path:
// each spelling is read again, within the load's budget, and holds no copy
// of its own; the load either takes the schema or is refused by the budget.
// libxml2 parses each "./" and "//" spelling of an absolute path anew (it
// folds them only in a relative name): a hundred of a large file are refused.
// Within the budget, libxml2 gets every spelling it asks for.
TEST_F(FrameSchemaLoadTest, OneFileUnderManySpellingsStaysWithinTheBudget)
{
    enum class Told { Loaded, Refused, Either };
    struct Case {
        int spellings;
        std::size_t size;
        Told told;
        const char* step;
    };
    const Case cases[] = {{50, 4u << 20, Told::Either, "x/../"}, {100, 4u << 20, Told::Either, "x/../"},
                          {3, 4096, Told::Loaded, "x/../"},       {100, 4u << 20, Told::Refused, "./"},
                          {100, 4u << 20, Told::Refused, "/"},    {3, 4096, Told::Loaded, "./"},
                          {3, 4096, Told::Loaded, "/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spellings) + " spellings by " + c.step);
        testsupport::TempDir folder;
        const std::string path = testsupport::WriteSpelledIncludes(folder, c.spellings, c.size, c.step);
        f.elementPrompts.rootElement = "r";
        const std::size_t boxes = f.reset.messages->boxes().size();
        const testsupport::PeakMemory memory;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(runLoad(path));
        const long growthKb = memory.GrowthKb();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const auto shown = f.reset.messages->boxes();
        std::string told = f.doc.SchemaPath() == path && rootName() == "r" ? "loaded" : "not loaded";
        if (shown.size() > boxes)
            told = ShownText(shown.back()).toStdString();
        // For the record only: what the load took.
        RecordProperty("spellings" + std::to_string(c.spellings) + c.step,
                       std::to_string(growthKb) + " KB more at peak, " + std::to_string(ms) + " ms: " + told);
        const bool refused = told.find("bytes in all and was stopped") != std::string::npos;
        if (c.told == Told::Loaded)
            EXPECT_EQ(told, "loaded");
        else if (c.told == Told::Refused)
            EXPECT_TRUE(refused) << told;
        else
            EXPECT_TRUE(told == "loaded" || refused) << told;
        if (!testsupport::kAddressSanitizer && memory.Measurable()) {
            EXPECT_LT(growthKb, 300 * 1024) << told;
        }
    }
}

TEST_F(FrameSchemaLoadTest, AUrlLeavesTheDtdFolderAndIsNotFetchedToFindOne)
{
    Listener server;
    ASSERT_NE(server.Port(), 0);
    dir.write("orders.xml", kOrdersDocument);
    SetFolderSetting(kFolderDtd, "/nowhere/before/");
    readers.urlPrefix = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    const std::string url = readers.urlPrefix + "orders.xml";
    ASSERT_TRUE(runLoad(url));
    EXPECT_EQ(rootName(), "orders");
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(readers.read, std::vector<std::string>{url}); // read once: by the load
    EXPECT_EQ(GetFolderSetting(kFolderDtd), "/nowhere/before/");
    EXPECT_EQ(f.recentDtds.Entries(), std::vector<std::string>{url}); // as entered

    // A local name sets the folder to its own.
    const std::string path = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(path));
    EXPECT_EQ(GetFolderSetting(kFolderDtd), dir.path().string() + "/");
}

TEST(SchemaFolder, OnlyALocalFileGivesAFolder)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("a.dtd", "<!ELEMENT a EMPTY>").string();
    const std::string folder = dir.path().string() + "/";
    struct Case {
        std::string name;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {path, folder},
        {testsupport::fileUrl(path), folder},
        {"http://127.0.0.1:9/a.dtd", std::nullopt},
        {"https://example.invalid/a.dtd", std::nullopt},
        {"ftp://example.invalid/a.dtd", std::nullopt},
        {dir.path().string() + "/missing.dtd", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchemaFolderOf(c.name), c.folder) << c.name;
}

TEST_F(FrameSchemaLoadTest, GenerateSchemaAsksInTheDtdFolder)
{
    SetFolderSetting(kFolderDtd, "/schemas/");
    f.elementPrompts.generatePath = dir.file("out.xsd").string();
    f.frame->UpdateCommands();
    ASSERT_TRUE(f.frame->Action(cmd::kGenerateSchema)->isEnabled());
    f.frame->Action(cmd::kGenerateSchema)->trigger();
    EXPECT_EQ(f.elementPrompts.generateFolders, std::vector<std::string>{"/schemas/"});
    EXPECT_EQ(f.elementPrompts.generated, std::vector<std::string>{dir.file("out.xsd").string()});
    EXPECT_EQ(GetFolderSetting(kFolderDtd), "/schemas/");
    // The status bar says the file was written, and which.
    EXPECT_EQ(f.frame->StatusBarEx()->PaneText(1).toStdString(), "Schema written: " + dir.file("out.xsd").string());

    // Nothing to describe in an empty tree.
    f.elements.Clear();
    f.frame->UpdateCommands();
    EXPECT_FALSE(f.frame->Action(cmd::kGenerateSchema)->isEnabled());
}

// A schema that cannot be read says why: libxml2's reason and the line of
// the fault follow the message, and the tree loaded before stays.
TEST_F(FrameSchemaLoadTest, AFailedLoadShowsTheReasonAndItsLine)
{
    struct Case {
        const char* file;
        std::string text;
        unsigned message;
        const char* reason; // a word of libxml2's reason
    };
    const Case cases[] = {
        // Not well-formed: something after the end of the document.
        {"broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n  <xs:element name=\"a\"/></xs:schema><x/>\n",
         1451, "Extra content"},
        // Well-formed, but names a type that does not exist.
        {"unknown.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n  <xs:element name=\"a\" type=\"xs:nothing\"/>\n"
         "</xs:schema>\n",
         1451, "nothing"},
        {"broken.xdr", "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n\n  <ElementType name=\"a\"/></Schema><x/>\n",
         1451, "Extra content"},
        // An entity in an attribute value would be expanded at every reading.
        {"entities.xdr",
         "<!DOCTYPE Schema [<!ENTITY n 'a'>]>\n<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n"
         "  <ElementType name=\"&n;\"/></Schema>\n",
         1451, "the entity 'n'"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(c.file, c.text).string();
        const auto box = loadRefused(path);
        ASSERT_TRUE(box) << c.file;
        // As the box shows it: the path as it stands, whatever its folder's name.
        const std::string text = ShownText(*box).toStdString();
        EXPECT_EQ(box->stringId, c.message) << c.file;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_NE(text.find("(line 3)"), std::string::npos) << text;
        // The message is the program's: no library is named in it.
        EXPECT_EQ(text.substr(0, text.find("\n\n")).find("libxml2"), std::string::npos) << text;
        EXPECT_EQ(rootName(), "old") << c.file;
    }
}

// A schema that cannot be used, in a folder whose name holds letters outside
// ASCII and blanks, is named in the message as its path stands.
TEST_F(FrameSchemaLoadTest, AFailedLoadNamesTheFileAsItsPathStands)
{
    struct Case {
        const char* file;
        const char* text;
        unsigned message;
    };
    const Case cases[] = {
        {"empty.dtd", "<!-- nothing declared -->\n", 1452},
        {"none.xdr", "<Other/>\n", 1453},
        {"broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><x/>\n", 1451},
    };
    for (const char* folder : {"Données du café", "Größe Ω"}) {
        std::filesystem::create_directories(dir.path() / folder);
        for (const Case& c : cases) {
            const std::string path = dir.write(std::string(folder) + "/" + c.file, c.text).string();
            const auto box = loadRefused(path);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->stringId, c.message) << path;
            const QString shown = ShownText(*box);
            EXPECT_TRUE(shown.contains("\"" + QString::fromStdString(path) + "\"")) << shown.toStdString();
            EXPECT_EQ(rootName(), "old") << path;
        }
    }
}

// A DTD that does not parse names its file, and the text at the fault reads
// as it was written: one line, its UTF-8 letters as letters.
TEST_F(FrameSchemaLoadTest, ADtdThatFailsNamesItsFileAndShowsTheTextAtTheFault)
{
    struct Case {
        const char* file;
        std::string text;
        std::string context; // Windows-1252, as the box shows it
    };
    const Case cases[] = {
        {"tabs.dtd", "<!ELEMENT a (b,\n\tc d)>", "d)>"},
        // Written in UTF-8: its letters show as letters, not two signs each.
        {"accents.dtd", "<!ELEMENT a (b,,c)>\r\n<!-- Gr\xC3\xBC\xC3\x9F" "e -->\n", ",c)> <!-- Gr\xFC\xDF" "e -->"},
        // A letter of two bytes is one letter of the name: the fault is the
        // control byte after it, and the text shows from there.
        {"inside.dtd", "<!ELEMENT caf\xC3\xA9 (b,\x01\r\n\xC3\xA9t\xC3\xA9)>", "  \xE9t\xE9)>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const auto box = loadRefused(path);
        ASSERT_TRUE(box);
        const std::string& text = box->text;
        EXPECT_EQ(box->stringId, 1449u);
        EXPECT_TRUE(ShownText(*box).contains("\"" + QString::fromStdString(path) + "\""))
            << ShownText(*box).toStdString();
        const std::size_t at = text.find("\nContext: ...");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string context = text.substr(at + 13);
        EXPECT_EQ(context.find_first_of(std::string("\t\r\n\x01", 4)), std::string::npos) << text;
        EXPECT_EQ(context.substr(0, c.context.size()), c.context) << text;
        EXPECT_EQ(rootName(), "old");
    }
}

// A failed load keeps what it noted until it failed: the schema log holds
// each of libxml2's reports with its line, in order, and Schema Log shows
// it; the tree and the schema loaded before stay.
TEST_F(FrameSchemaLoadTest, AFailedLoadKeepsItsNotesInTheSchemaLog)
{
    const std::string dtd = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(dtd));
    const std::string before = f.doc.SchemaLogPath();
    ASSERT_FALSE(before.empty());

    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> notes; // in order, each with a word of libxml2's report
    };
    const Case cases[] = {
        {"two.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n  <xs:element name=\"a\" type=\"xs:nothing\"/>\n"
         "  <xs:element name=\"b\" type=\"xs:neither\"/>\n</xs:schema>\n",
         {"}nothing", "(line 3)", "}neither", "(line 4)"}},
        {"broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n\n  <xs:element name=\"a\"/></xs:schema><x/>\n",
         {"Extra content"}},
        {"broken.xdr", "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n\n  <ElementType name=\"a\"/></Schema><x/>\n",
         {"Extra content"}},
    };
    std::string previous = before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const std::size_t boxes = f.reset.messages->boxes().size();
        ASSERT_TRUE(runLoad(path));
        EXPECT_EQ(f.reset.messages->boxes().size(), boxes + 1); // the message, as before
        EXPECT_EQ(rootName(), "orders");
        EXPECT_EQ(f.doc.SchemaPath(), dtd);

        const std::string log = f.doc.SchemaLogPath();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log, previous);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(previous))); // one log at a time
        previous = log;
        QFile page(QString::fromStdString(log));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const std::string html = page.readAll().toStdString();
        EXPECT_NE(html.find("The schema &quot;" + testsupport::htmlEscaped(path) + "&quot; was not loaded."), std::string::npos) << html;
        std::size_t at = 0;
        for (const std::string& note : c.notes) {
            const std::size_t found = html.find(note, at);
            EXPECT_NE(found, std::string::npos) << note << "\n" << html;
            at = found == std::string::npos ? at : found;
        }
        f.frame->UpdateCommands();
        ASSERT_TRUE(f.frame->Action(cmd::kSchemaLog)->isEnabled());
        f.frame->Action(cmd::kSchemaLog)->trigger();
        ASSERT_FALSE(ui->window.shown.empty());
        EXPECT_EQ(ui->window.shown.back(), "Schema Log|" + log);
    }
}

// Load DTD/Schema reads a DTD in the encoding it declares, UTF-8 without a
// declaration, and one that declares Windows-1252 or is no UTF-8 as it was
// always read; the element tree gets the names in the program's own
// Windows-1252 (a name with a letter that has no byte there is refused, below).
TEST_F(FrameSchemaLoadTest, ADtdIsReadInItsOwnEncodingAndItsNamesBecomeTheProgramsOwn)
{
    const std::string root = "Rechnungs\xFC" "bersicht"; // Windows-1252, as the program holds it
    const std::string size = "Gr\xF6\xDF" "e";
    const std::string utf8 = "<!ELEMENT Rechnungsübersicht (Größe, Summe€?)>\n<!ELEMENT Größe (#PCDATA)>\n"
                             "<!ELEMENT Summe€ (#PCDATA)>\n";
    const std::string cp1252 = "<!ELEMENT " + root + " (" + size + ")>\n<!ELEMENT " + size + " (#PCDATA)>\n";
    dir.write("parts.ent", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!ELEMENT " + size + " (#PCDATA)>\n");
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {"utf8.dtd", utf8, {size, "Summe\x80"}},
        {"bom.dtd", "\xEF\xBB\xBF" + utf8, {size, "Summe\x80"}},
        {"declared.dtd", "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n" + cp1252, {size}},
        {"undeclared.dtd", cp1252, {size}},
        // ISO-8859-15: its euro and S with caron are Windows-1252's own.
        {"latin9.dtd",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<!ELEMENT " + root + " (" + size + ", \xA6koda, Summe\xA4)>\n"
         "<!ELEMENT " + size + " (#PCDATA)>\n<!ELEMENT \xA6koda (#PCDATA)>\n<!ELEMENT Summe\xA4 (#PCDATA)>\n",
         {size, "\x8Akoda", "Summe\x80"}},
        // UTF-8 naming an entity in Windows-1252: each part in its own encoding.
        {"mixed.dtd", "<!ENTITY % parts SYSTEM \"parts.ent\">\n%parts;\n<!ELEMENT Rechnungsübersicht (Größe)>\n",
         {size}},
    };
    f.elementPrompts.rootElement = root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        f.elements.Clear();
        f.elements.InsertElement(CElementNode("old"), nullptr);
        const std::size_t boxes = f.reset.messages->boxes().size();
        ASSERT_TRUE(runLoad(dir.write(c.file, c.text).string()));
        ASSERT_EQ(f.reset.messages->boxes().size(), boxes) << f.reset.messages->boxes().back().text;
        ASSERT_EQ(rootName(), root);
        std::vector<std::string> children;
        for (int i = 0; i < f.elements.GetRootItem()->GetChildCount(); ++i)
            children.push_back(f.elements.GetRootItem()->GetChild(i)->GetNode().GetName());
        EXPECT_EQ(children, c.children);
    }
}

// Load DTD/Schema of a DTD in an encoding that is not known, or whose bytes
// are no characters of the encoding it declares, refuses it saying why, with
// the file and line, in whichever file it stands; what was loaded stays.
TEST_F(FrameSchemaLoadTest, ADtdInAnEncodingItCannotReadIsRefusedSayingWhy)
{
    const std::string dtd = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(dtd));
    const CLoadedSchema* schema = f.doc.Schema();
    ASSERT_NE(schema, nullptr);

    dir.write("unknown.ent", "<?xml encoding=\"x-no-such-encoding\"?>\n<!ELEMENT order (#PCDATA)>\n");
    struct Case {
        const char* file;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"unknown.dtd", "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?>\n<!ELEMENT orders (#PCDATA)>\n",
         "unsupported encoding \"x-no-such-encoding\" (line 1 of \"" + dir.file("unknown.dtd").string() + "\")"},
        {"bytes.dtd", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>\n<!ELEMENT orders (order*)>\n<!ELEMENT order\xD2 EMPTY>\n",
         "bytes 0xD2 0x20 0x45 0x4D are not \"ISO-8859-7\" (line 3 of \"" + dir.file("bytes.dtd").string() + "\")"},
        {"includes.dtd", "<!ELEMENT orders (order*)>\n<!ENTITY % parts SYSTEM \"unknown.ent\">\n%parts;\n",
         "unsupported encoding \"x-no-such-encoding\" (line 1 of \"" + dir.file("unknown.ent").string() + "\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const auto box = loadRefused(path);
        if (!box)
            continue; // loadRefused said what it saw
        EXPECT_EQ(box->stringId, 1449u);
        const std::string shown = ShownText(*box).toStdString();
        EXPECT_NE(shown.find("\"" + path + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find("Cannot read the text: " + c.reason), std::string::npos) << shown;
        EXPECT_EQ(f.doc.Schema(), schema);
        EXPECT_EQ(f.doc.SchemaPath(), dtd);
        EXPECT_EQ(rootName(), "orders");
    }
}

// Load DTD/Schema of a DTD in UTF-16 or UTF-32 without a byte-order mark
// reads it where its first bytes show the encoding (the "<?" of its
// declaration), as the check of an export against it reads it; where only
// its zeros show it, or the encoding is one the check cannot read either,
// the refusal names the encoding; what was loaded stays.
TEST_F(FrameSchemaLoadTest, ADtdInUtf16OrUtf32IsReadWhereItsBytesShowTheEncoding)
{
    using testsupport::WideText;
    const std::string dtd = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(dtd));
    const auto declared = [](const char* encoding) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n" + kOrdersDtd;
    };
    struct Case {
        const char* file;
        std::string bytes;
        std::string reason; // empty: loaded
    };
    const Case cases[] = {
        {"le.dtd", WideText(declared("UTF-16LE"), 2, false), ""},
        {"be.dtd", WideText(declared("UTF-16BE"), 2, true), ""},
        {"utf16.dtd", WideText(declared("UTF-16"), 2, false), ""},
        {"ucs4.dtd", WideText(kOrdersDtd, 4, true), ""},
        {"bare-le.dtd", WideText(kOrdersDtd, 2, false),
         "Cannot read the text: it is in UTF-16LE without a byte-order mark or an XML declaration; save it with one "
         "of them"},
        {"bare-be.dtd", WideText(kOrdersDtd, 2, true),
         "Cannot read the text: it is in UTF-16BE without a byte-order mark or an XML declaration; save it with one "
         "of them"},
        {"utf32le.dtd", WideText(declared("UTF-32LE"), 4, false),
         "Cannot read the text: it is in UTF-32LE; save it in UTF-8 or UTF-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        f.elements.Clear();
        f.elements.InsertElement(CElementNode("old"), nullptr);
        const std::string path = dir.write(c.file, c.bytes).string();
        if (c.reason.empty()) {
            const std::size_t boxes = f.reset.messages->boxes().size();
            ASSERT_TRUE(runLoad(path));
            ASSERT_EQ(f.reset.messages->boxes().size(), boxes) << f.reset.messages->boxes().back().text;
            ASSERT_EQ(rootName(), "orders");
            EXPECT_EQ(f.elements.GetRootItem()->GetChildCount(), 2); // order, note
            EXPECT_EQ(f.doc.SchemaPath(), path);
            continue;
        }
        const auto box = loadRefused(path);
        if (!box)
            continue; // loadRefused said what it saw
        EXPECT_EQ(box->stringId, 1449u);
        const std::string shown = ShownText(*box).toStdString();
        EXPECT_NE(shown.find("\"" + path + "\": " + c.reason + " (line 1 of \"" + path + "\")"), std::string::npos)
            << shown;
        EXPECT_EQ(rootName(), "old");
        EXPECT_NE(f.doc.SchemaPath(), path);
    }
}

// Load DTD/Schema of a DTD larger than one file may be says so, with the
// file and the limit. The file is sparse: it takes no room on the disk, and
// the reader stops at the limit.
// The file is named as its path stands, in a folder named with letters
// Windows-1252 lacks too.
TEST_F(FrameSchemaLoadTest, ADtdOverTheSizeLimitIsToldAsSuch)
{
    for (const char* folder : {"", "\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0"}) {
        SCOPED_TRACE(folder);
        std::filesystem::create_directories(dir.file(folder));
        const std::string path = (dir.file(folder) / "big.dtd").string();
        {
            QFile big(QString::fromStdString(path));
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            ASSERT_TRUE(big.write("<!ELEMENT orders EMPTY>\n") > 0);
            ASSERT_TRUE(big.resize(qint64{32} * 1024 * 1024 + 1));
        }
        const auto box = loadRefused(path);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->stringId, 1449u);
        const std::string shown = ShownText(*box).toStdString();
        EXPECT_NE(shown.find("Limit exceeded: the file " + path + " is larger than 33554432 bytes (32 MB)"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(rootName(), "old");
        std::filesystem::remove(path);
    }
}

// A DTD refused before any of its text is read (its encoding, its size) is
// told without the line that would show the text at the fault: the message
// ends with the reason. A fault in the text keeps that line.
TEST_F(FrameSchemaLoadTest, ADtdRefusalShowsTheTextAtTheFaultOnlyWhereThereIsOne)
{
    using testsupport::WideText;
    const std::string big = dir.file("big.dtd").string();
    {
        QFile file(QString::fromStdString(big));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("<!ELEMENT orders EMPTY>\n") > 0);
        ASSERT_TRUE(file.resize(qint64{32} * 1024 * 1024 + 1));
    }
    const std::string bare = dir.write("bare.dtd", WideText(kOrdersDtd, 2, false)).string();
    const std::string wide = dir.write("wide.dtd", WideText("<?xml version=\"1.0\" encoding=\"UTF-32LE\"?>\n" +
                                                                std::string(kOrdersDtd), 4, false))
                                 .string();
    const std::string fault = dir.write("fault.dtd", "<!ELEMENT a (b,\n\tc d)>").string();
    struct Case {
        const char* what;
        std::string path;
        std::string reason; // what follows the file's name
        std::string end;    // the message's end: the reason's, or the context line
    };
    const Case cases[] = {
        {"over the size limit", big, "Limit exceeded: the file " + big + " is larger than 33554432 bytes (32 MB)", ")"},
        {"UTF-16 without a mark", bare,
         "Cannot read the text: it is in UTF-16LE without a byte-order mark or an XML declaration; save it with one "
         "of them (line 1 of \"" + bare + "\")",
         "of \"" + bare + "\")"},
        {"UTF-32LE", wide,
         "Cannot read the text: it is in UTF-32LE; save it in UTF-8 or UTF-16 (line 1 of \"" + wide + "\")",
         "of \"" + wide + "\")"},
        {"a fault in the text", fault, "", "\nContext: ...d)>..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = loadRefused(c.path);
        if (!box)
            continue; // loadRefused said what it saw
        EXPECT_EQ(box->stringId, 1449u);
        const std::string shown = ShownText(*box).toStdString();
        const std::string head = "DTD parse error in \"" + c.path + "\": " + c.reason;
        EXPECT_EQ(shown.substr(0, head.size()), head) << shown;
        ASSERT_GE(shown.size(), c.end.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - c.end.size()), c.end) << shown;
        const bool hasContext = c.end.front() == '\n';
        EXPECT_EQ(shown.find("Context:") != std::string::npos, hasContext) << shown;
        EXPECT_EQ(shown.find('\n') != std::string::npos, hasContext) << shown;
        EXPECT_EQ(rootName(), "old");
    }
    std::filesystem::remove(big);
}

// A schema that is not well-formed is told at its first fault, where the
// author has to look, not at the last report the parser gave on its way to
// the end of the file.
TEST_F(FrameSchemaLoadTest, ASchemaThatIsNotWellFormedIsToldAtItsFirstFault)
{
    struct Case {
        const char* file;
        const char* text;
        const char* first;
    };
    const Case cases[] = {
        {"broken.xdr",
         "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n  <ElementType name=\"a\" content=\"eltOnly\">\n"
         "    <group>\n  </ElementType>\n</Schema>\n",
         "Opening and ending tag mismatch: group line 3 and ElementType (line 4)"},
        {"broken.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n  <xs:element name=\"a\">\n"
         "    <xs:complexType>\n  </xs:element>\n</xs:schema>\n",
         "Opening and ending tag mismatch: complexType line 3 and element (line 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const auto box = loadRefused(path);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->stringId, 1451u);
        const std::string shown = ShownText(*box).toStdString();
        EXPECT_NE(shown.find(c.first), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Premature end"), std::string::npos) << shown;
        EXPECT_EQ(rootName(), "old");
    }
}

// Load DTD/Schema of a DTD whose parameter entity refers to itself says so
// with the file, the line and the reason, as every other schema failure does,
// whether the reference lies in the DTD chosen or in a file it includes; the
// tree loaded before stays.
TEST_F(FrameSchemaLoadTest, ADtdWhoseEntityRefersToItselfGivesItsLine)
{
    dir.write("self.ent", "<!ELEMENT s EMPTY>\n%self;\n");
    struct Case {
        const char* file;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"self.dtd", "<!ELEMENT a EMPTY>\n\n<!ENTITY % self '&#37;self;'>\n%self;\n",
         "Entity 'self' refers to itself (line 4)"},
        {"includes.dtd", "<!ENTITY % self SYSTEM 'self.ent'>\n%self;\n",
         "Entity 'self' refers to itself (line 2 of \"" + dir.file("self.ent").string() + "\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const auto box = loadRefused(path);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->stringId, 1449u);
        const std::string shown = ShownText(*box).toStdString();
        EXPECT_NE(shown.find("\"" + path + "\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_EQ(rootName(), "old");
    }
}

// The program holds names and texts in Windows-1252: Load DTD/Schema of a
// DTD, XDR or XSD schema whose names or values have letters without a byte
// there refuses it with the one message that names those letters, the text
// that holds them and its line, in whichever file it stands; nothing is
// loaded with "?" in their place, and the schema, tree and log loaded before
// stay.
TEST_F(FrameSchemaLoadTest, ASchemaWithLettersOutsideWindows1252IsRefusedNamingThem)
{
    const std::string dtd = dir.write("orders.dtd", kOrdersDtd).string();
    f.elementPrompts.rootElement = "orders";
    ASSERT_TRUE(runLoad(dtd));
    ASSERT_EQ(rootName(), "orders");
    const CLoadedSchema* schema = f.doc.Schema();
    const std::string log = f.doc.SchemaLogPath();
    const auto recent = f.recentDtds.Entries();
    ASSERT_NE(schema, nullptr);

    const char* xsd = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n";
    const char* xdr = "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n";
    dir.write("parts.ent", "<!ELEMENT order (#PCDATA)>\n<!ATTLIST order note CDATA \"Σημείωση\">\n");
    dir.write("part.xsd", std::string(xsd) + "\n  <xs:element name=\"счёт\" type=\"xs:string\"/>\n</xs:schema>\n");
    struct Case {
        const char* file;
        std::string text;
        const char* letters;
        const char* quoted;  // the text that holds them
        int line;
        const char* in = ""; // the file that holds it, when another
    };
    const Case cases[] = {
        // DTDs in UTF-8: element names, in a declaration and in a content model.
        {"names.dtd",
         "<!ELEMENT Σύνολο (счёт*)>\n<!ELEMENT счёт (#PCDATA)>\n<!ATTLIST счёт число CDATA #IMPLIED>\n", "Σύνολ",
         "Σύνολο", 1},
        {"child.dtd", "<!ELEMENT orders (order, счёт?)>\n<!ELEMENT order (#PCDATA)>\n<!ELEMENT счёт (#PCDATA)>\n",
         "счёт", "счёт", 1},
        // Attribute names, enumeration values, default and fixed values.
        {"attribute.dtd", "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n<!ATTLIST order число CDATA #IMPLIED>\n",
         "число", "число", 3},
        {"enumeration.dtd",
         "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n\n<!ATTLIST order kind (plain|γάμμα) \"plain\">\n",
         "γάμα", "γάμμα", 4},
        // A name that begins with U+FEFF, which is a letter of names, not a byte-order mark.
        {"zero-width.dtd", "<!ELEMENT orders (\xEF\xBB\xBFi*)>\n<!ELEMENT \xEF\xBB\xBFi (#PCDATA)>\n", "\xEF\xBB\xBF",
         "\xEF\xBB\xBFi", 1},
        // A value over two lines is quoted on one.
        {"default.dtd", "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n<!ATTLIST order note CDATA \"Ω\nmega\">\n",
         "Ω", "Ω mega", 3},
        {"fixed.dtd",
         "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n<!ATTLIST order currency CDATA #FIXED \"₽\">\n", "₽",
         "₽", 3},
        // Declared Windows-1252, the letter by a character reference in a
        // parameter entity: the line of the reference.
        {"declared.dtd",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<!ENTITY % sum \"&#931;umme\">\n"
         "<!ELEMENT orders (order*)>\n<!ELEMENT order (#PCDATA)>\n<!ATTLIST order %sum; CDATA #IMPLIED>\n",
         "Σ", "Σumme", 5},
        // Declared ISO-8859-7: its bytes are Greek letters, not Western ones.
        {"greek.dtd", "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>\n<!ELEMENT \xD3\xFD\xED\xEF\xEB\xEF (#PCDATA)>\n",
         "Σύνολ", "Σύνολο", 2},
        // In a file the DTD includes: that file and its line.
        {"includes.dtd", "<!ELEMENT orders (order*)>\n<!ENTITY % parts SYSTEM \"parts.ent\">\n%parts;\n", "Σημείωσ",
         "Σημείωση", 2, "parts.ent"},
        // A document's own DTD, which is tried as an XDR schema when it is no DTD.
        {"orders.xml", "<!DOCTYPE Σύνολο [\n<!ELEMENT Σύνολο (#PCDATA)>\n]>\n<Σύνολο/>\n", "Σύνολ", "Σύνολο", 1},
        // XDR: element type names and the attribute names of an element.
        {"names.xdr",
         std::string(xdr) + "  <ElementType name=\"счёт\" content=\"textOnly\"/>\n"
                            "  <ElementType name=\"Σύνολο\" content=\"eltOnly\"><element type=\"счёт\"/></ElementType>\n</Schema>\n",
         "счёт", "счёт", 2},
        {"attribute.xdr",
         std::string(xdr) + "  <ElementType name=\"order\" content=\"textOnly\">\n    <AttributeType name=\"число\"/>\n"
                            "    <attribute type=\"число\"/>\n  </ElementType>\n</Schema>\n",
         "число", "число", 4},
        // XSD: element and attribute names, fixed and default values, an included schema.
        {"names.xsd",
         std::string(xsd) + "  <xs:element name=\"Σύνολο\"><xs:complexType><xs:sequence>\n"
                            "    <xs:element name=\"счёт\" type=\"xs:string\"/>\n"
                            "  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n",
         "Σύνολ", "Σύνολο", 2},
        {"attribute.xsd",
         std::string(xsd) + "  <xs:element name=\"orders\"><xs:complexType>\n"
                            "    <xs:attribute name=\"число\" type=\"xs:string\"/>\n  </xs:complexType></xs:element>\n</xs:schema>\n",
         "число", "число", 3},
        {"fixed.xsd", std::string(xsd) + "\n  <xs:element name=\"orders\" type=\"xs:string\" fixed=\"₽\"/>\n</xs:schema>\n",
         "₽", "₽", 3},
        {"default.xsd",
         std::string(xsd) + "  <xs:element name=\"orders\"><xs:complexType>\n"
                            "    <xs:attribute name=\"note\" type=\"xs:string\" default=\"Ωmega\"/>\n"
                            "  </xs:complexType></xs:element>\n</xs:schema>\n",
         "Ω", "Ωmega", 3},
        {"includes.xsd",
         std::string(xsd) + "  <xs:include schemaLocation=\"part.xsd\"/>\n  <xs:element name=\"orders\" type=\"xs:string\"/>\n</xs:schema>\n",
         "счёт", "счёт", 3, "part.xsd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.write(c.file, c.text).string();
        const std::string in = *c.in ? dir.file(c.in).string() : path;
        const auto box = loadRefused(path);
        if (!box)
            continue; // loadRefused said what it saw
        // As written: a U+FEFF that begins a text is kept.
        const auto utf8 = [](const char* text) -> QString {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            return decoder(QByteArrayView(text));
        };
        EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(
            *box, utf8(c.letters),
            QString::fromUtf8("\"%1\" (line %2 of \"%3\")").arg(utf8(c.quoted)).arg(c.line)
                .arg(QString::fromStdString(in))));
        EXPECT_EQ(f.doc.Schema(), schema);
        EXPECT_EQ(rootName(), "orders");
        EXPECT_EQ(f.doc.SchemaPath(), dtd);
        EXPECT_EQ(f.doc.SchemaLogPath(), log);
        EXPECT_EQ(f.recentDtds.Entries(), recent);
    }
}

// Western European letters (ä, ß, é, €) in the names and values of a DTD,
// XDR or XSD schema load as they always did, as the program's own bytes.
TEST_F(FrameSchemaLoadTest, WesternLettersInASchemaLoadAsTheProgramsOwn)
{
    const std::string root = "Gr\xF6\xDF" "e"; // Windows-1252
    const std::string child = "Stra\xDF" "e";
    const std::string attribute = "W\xE4hrung";
    const std::string value = "\x80 caf\xE9";
    struct Case {
        const char* file;
        std::string text;
        bool hasValue; // the attribute's default or fixed value reaches the tree
    };
    const Case cases[] = {
        {"western.dtd",
         "<!ELEMENT Größe (Straße*)>\n<!ELEMENT Straße (#PCDATA)>\n"
         "<!ATTLIST Straße Währung CDATA #FIXED \"€ café\" Art (é|ß) \"é\">\n",
         true},
        {"western.xdr",
         "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\">\n"
         "  <ElementType name=\"Straße\" content=\"textOnly\"><AttributeType name=\"Währung\"/>"
         "<attribute type=\"Währung\"/></ElementType>\n"
         "  <ElementType name=\"Größe\" content=\"eltOnly\"><element type=\"Straße\"/></ElementType>\n</Schema>\n",
         false},
        {"western.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
         "  <xs:element name=\"Größe\"><xs:complexType><xs:sequence>\n"
         "    <xs:element name=\"Straße\"><xs:complexType>\n"
         "      <xs:attribute name=\"Währung\" type=\"xs:string\" fixed=\"€ café\"/>\n"
         "    </xs:complexType></xs:element>\n"
         "  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n",
         true},
    };
    f.elementPrompts.rootElement = root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::size_t boxes = f.reset.messages->boxes().size();
        ASSERT_TRUE(runLoad(dir.write(c.file, c.text).string()));
        ASSERT_EQ(f.reset.messages->boxes().size(), boxes) << f.reset.messages->boxes().back().text;
        ASSERT_EQ(rootName(), root);
        ASSERT_EQ(f.elements.GetRootItem()->GetChildCount(), 1);
        const CElementNode& node = f.elements.GetRootItem()->GetChild(0)->GetNode();
        EXPECT_EQ(node.GetName(), child);
        bool found = false;
        for (const auto& datum : node.GetDatums()) {
            if (datum->GetName() != attribute)
                continue;
            found = true;
            if (c.hasValue) {
                EXPECT_EQ(datum->GetStaticValue(), value);
            }
        }
        EXPECT_TRUE(found) << "no attribute " << attribute;
    }
}

// Letters outside Windows-1252 where the model keeps nothing (comments,
// documentation, an entity no declaration uses, the enumerations of an XML
// schema, which only its own check reads) do not stop the load.
TEST_F(FrameSchemaLoadTest, LettersWhereTheModelKeepsNothingDoNotStopTheLoad)
{
    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"comments.dtd", "<!-- Σύνολο -->\n<!ENTITY σημείωση \"Σημείωση\">\n<!ELEMENT orders (order*)>\n"
                         "<!ELEMENT order (#PCDATA)>\n"},
        {"documented.xsd",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
         "  <xs:annotation><xs:documentation>Σύνολο</xs:documentation></xs:annotation>\n"
         "  <xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
         "    <xs:element name=\"order\"><xs:simpleType><xs:restriction base=\"xs:string\">\n"
         "      <xs:enumeration value=\"γάμμα\"/></xs:restriction></xs:simpleType></xs:element>\n"
         "  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n"},
        {"values.xdr",
         "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\" xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\n"
         "  <!-- Σύνολο -->\n  <ElementType name=\"order\" content=\"textOnly\">\n"
         "    <AttributeType name=\"kind\" dt:type=\"enumeration\" dt:values=\"γάμμα plain\"/>\n"
         "    <attribute type=\"kind\"/>\n  </ElementType>\n"
         "  <ElementType name=\"orders\" content=\"eltOnly\"><element type=\"order\"/></ElementType>\n</Schema>\n"},
    };
    f.elementPrompts.rootElement = "orders";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        f.elements.Clear();
        f.elements.InsertElement(CElementNode("old"), nullptr);
        const std::size_t boxes = f.reset.messages->boxes().size();
        ASSERT_TRUE(runLoad(dir.write(c.file, c.text).string()));
        ASSERT_EQ(f.reset.messages->boxes().size(), boxes) << f.reset.messages->boxes().back().text;
        EXPECT_EQ(rootName(), "orders");
    }
}

namespace {

// Whether libxml2 takes the schema, reading every document it names with its
// own loader (no network) from the schema's folder: compiled without an error.
bool Libxml2TakesSchema(const std::filesystem::path& folder, const char* schema)
{
    const testsupport::Libxml2OwnReading reading(folder);
    xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(schema);
    xmlSchema* compiled = parser ? xmlSchemaParse(parser) : nullptr;
    const bool taken = compiled && !reading.Failed();
    xmlSchemaFree(compiled);
    xmlSchemaFreeParserCtxt(parser);
    return taken;
}

} // namespace

// Load DTD/Schema of a schema whose import, include or redefine names a
// document that is there but is no schema (empty, plain text, not
// well-formed, another XML document, a folder) refuses it as libxml2 refuses
// it; one that is not there is skipped by an import only. Each judged by
// libxml2's own reading of the same folder.
TEST_F(FrameSchemaLoadTest, ASchemaPartThatIsThereButNoSchemaFailsTheLoad)
{
    f.elementPrompts.rootElement = "r";
    const std::vector<testsupport::SchemaPartCase> cases = testsupport::LaySchemaParts(
        dir.path(), "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='c' type='xs:int'/>"
                    "</xs:sequence></xs:complexType></xs:element>");
    for (const testsupport::SchemaPartCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (c.folder / "m.xsd").string();
        const bool expected = Libxml2TakesSchema(c.folder, "m.xsd");
        EXPECT_EQ(expected, c.taken) << "libxml2's own verdict";
        const std::string refusal = loadTakenOrRefused(path, expected);
        if (!expected) {
            EXPECT_NE(refusal.find("b.xsd"), std::string::npos) << refusal;
            EXPECT_NE(f.doc.SchemaPath(), path);
        }
    }
}

// A part over the loader's size limit (32 MB) that libxml2 never reaches (an
// import of a namespace imported already, which libxml2 skips) refuses
// nothing: the load takes the schema as libxml2's own reading does. One that
// libxml2 reaches refuses the load with the loader's reason.
TEST_F(FrameSchemaLoadTest, APartOverTheSizeLimitIsRefusedOnlyWhereLibxml2ReachesIt)
{
    f.elementPrompts.rootElement = "r";
    const std::string xs = "xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    std::string big = "<xs:schema " + xs + " targetNamespace='urn:b'>\n";
    const std::string note = "<xs:annotation><xs:documentation>" + std::string(4000, 'n') +
                             "</xs:documentation></xs:annotation>\n";
    while (big.size() <= (34u << 20))
        big += note;
    big += "</xs:schema>\n";
    const std::string ok = "<xs:schema " + xs + " targetNamespace='urn:b'><xs:element name='b' type='xs:int'/>"
                                                "</xs:schema>";
    struct Case {
        const char* what;
        const char* imports;
        bool reached;
    };
    const Case cases[] = {
        {"imported again", "<xs:import namespace='urn:b' schemaLocation='ok.xsd'/>"
                           "<xs:import namespace='urn:b' schemaLocation='big.xsd'/>", false},
        {"imported first", "<xs:import namespace='urn:b' schemaLocation='big.xsd'/>"
                           "<xs:import namespace='urn:b' schemaLocation='ok.xsd'/>", true},
    };
    testsupport::TempDir folder;
    const std::string bigPath = folder.write("big.xsd", big).string();
    big.clear();
    big.shrink_to_fit();
    folder.write("ok.xsd", ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            folder.write("m.xsd", "<xs:schema " + xs + ">" + std::string(c.imports) +
                                      "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' "
                                      "type='xs:int'/></xs:sequence></xs:complexType></xs:element></xs:schema>")
                .string();
        if (!c.reached) {
            EXPECT_TRUE(Libxml2TakesSchema(folder.path(), "m.xsd")) << "libxml2's own verdict";
        }
        const std::string refusal = loadTakenOrRefused(path, !c.reached);
        if (c.reached) {
            EXPECT_NE(refusal.find("The file " + bigPath + " is larger than the limit of 33554432 bytes."),
                      std::string::npos)
                << refusal;
        }
    }
}

// One file named by spellings libxml2 folds when it resolves them against
// the schema naming them ("big.xsd", "./big.xsd", "x/../big.xsd") is one
// document to it: counted once, a set within the budget (a 24 MB part named
// three times, 72 MB if each counted) is taken, as libxml2 takes it.
TEST_F(FrameSchemaLoadTest, OneFileUnderRelativeSpellingsCountsOnce)
{
    f.elementPrompts.rootElement = "r";
    testsupport::TempDir folder;
    testsupport::WriteSpelledIncludes(folder, 0, 24u << 20);
    std::string main = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n";
    for (const char* name : {"big.xsd", "./big.xsd", "x/../big.xsd"})
        main += std::string("<xs:include schemaLocation='") + name + "'/>\n";
    const std::string path =
        folder.write("m.xsd", main + "<xs:element name='r'><xs:complexType><xs:sequence>"
                                     "<xs:element name='a' type='xs:string'/></xs:sequence></xs:complexType>"
                                     "</xs:element></xs:schema>\n")
            .string();
    EXPECT_TRUE(Libxml2TakesSchema(folder.path(), "m.xsd")) << "libxml2's own verdict";
    const std::size_t boxes = f.reset.messages->boxes().size();
    ASSERT_TRUE(runLoad(path));
    const auto shown = f.reset.messages->boxes();
    EXPECT_EQ(shown.size(), boxes) << (shown.size() > boxes ? ShownText(shown.back()).toStdString() : "");
    EXPECT_EQ(f.doc.SchemaPath(), path);
    EXPECT_EQ(rootName(), "r");
}

// Load DTD/Schema of a schema whose fault lies in a part it includes,
// imports or redefines tells it at its line in that part, naming the part by
// its path, in the message and in the schema log's notes; the schema's own
// fault keeps its line alone. Each judged by libxml2's own compile of the
// same folder, whose name holds a blank, "&", "%", "#" and letters beyond ASCII.
TEST_F(FrameSchemaLoadTest, AFaultInASchemaPartIsToldAtItsLineInThatPart)
{
    const std::filesystem::path root = dir.path() / "Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1";
    for (const testsupport::SchemaPartFault& c : testsupport::LaySchemaPartFaults(root)) {
        SCOPED_TRACE(c.what);
        const testsupport::Libxml2SchemaError judged = testsupport::Libxml2FirstSchemaError(c.folder, "m.xsd");
        ASSERT_TRUE(judged.caught) << "libxml2 takes the schema";
        ASSERT_EQ(judged.file, c.inPart ? "b.xsd" : "m.xsd") << "libxml2's own verdict";
        const std::string told = testsupport::ToldAsTheProgramTellsIt(judged, c);
        EXPECT_EQ(schemaRefusalReason((c.folder / "m.xsd").string()), told);
        EXPECT_EQ(rootName(), "old");

        QFile page(QString::fromStdString(f.doc.SchemaLogPath()));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const std::string html = page.readAll().toStdString();
        EXPECT_NE(html.find("<li>" + testsupport::htmlEscaped(told)), std::string::npos) << html;
    }
}

// Load DTD/Schema of a schema whose documents carry a DOCTYPE over several
// lines, with start tags spread over several lines, tells a fault at its
// line as written: a type that does not resolve in the part (as libxml2's
// own compile tells it), the use of the schema's own DOCTYPE entity where it
// stands.
TEST_F(FrameSchemaLoadTest, AFaultInASchemaDocumentWithADoctypeIsToldAtItsLineAsWritten)
{
    const std::filesystem::path root = dir.path() / "Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1";
    for (const testsupport::DoctypeLineFault& c : testsupport::LayDoctypeLineFaults(root)) {
        if (c.entity == c.inPart)
            continue; // the two rows of the table that differ most
        SCOPED_TRACE(c.what);
        std::string reason = "Entity 'n' not defined";
        if (!c.entity) {
            const testsupport::Libxml2SchemaError judged = testsupport::Libxml2FirstSchemaError(c.folder, "m.xsd");
            ASSERT_TRUE(judged.caught) << "libxml2 takes the schema";
            ASSERT_EQ(judged.line, c.line) << "libxml2's own verdict";
            reason = judged.message;
        }
        const std::string told = reason + " (line " + std::to_string(c.line) +
                                 (c.inPart ? " of \"" + (c.folder / "b.xsd").string() + "\")" : ")");
        EXPECT_EQ(schemaRefusalReason((c.folder / "m.xsd").string()), told);
        EXPECT_EQ(rootName(), "old");
    }
}

// Load DTD/Schema of a schema whose part uses an entity its DOCTYPE declares
// refuses it as it refuses such a schema itself: in the same words, at the
// same line (where the entity stands as written), with the part named by its
// path.
TEST_F(FrameSchemaLoadTest, APartUsingAnEntityOfItsDoctypeIsRefusedAsTheSchemaWouldBe)
{
    const testsupport::DoctypeEntityParts laid =
        testsupport::LayDoctypeEntityParts(dir.path() / "Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1");
    auto reasonOf = [&](const std::filesystem::path& folder) { return schemaRefusalReason((folder / "m.xsd").string()); };
    const std::string own = reasonOf(laid.main);
    const std::string line = " (line " + std::to_string(laid.line) + ")";
    ASSERT_GT(own.size(), line.size()) << own;
    ASSERT_EQ(own.substr(own.size() - line.size()), line) << own;
    for (const testsupport::SchemaPartFault& c : laid.parts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reasonOf(c.folder), own.substr(0, own.size() - 1) + " of \"" + (c.folder / "b.xsd").string() + "\")");
        EXPECT_EQ(rootName(), "old");
    }
}

// Load DTD/Schema of a schema whose document (the schema itself or its
// part) carries a DOCTYPE reads it as libxml2 reads the files as written,
// for the rows of the table that differ most: a namespace declaration its
// ATTLIST defaults (taken), a fixed value its ATTLIST normalizes (taken, r's
// text the one value libxml2 finds valid), a fault past a long prolog in
// ISO-8859-1, or past bytes that do not decode after the root, or an ID
// given twice (told in libxml2's words at its line, in the box and in the
// schema log's notes), a parameter entity used in the subset or an entity in
// a default, which libxml2 alone takes and the program refuses at the
// reference, a default of xs:element's fixed, refused before libxml2
// compiles the schema, and a byte that does not decode in a comment,
// refused in the program's words where libxml2 refuses it in its own.
TEST_F(FrameSchemaLoadTest, ASchemaDocumentsDoctypeIsReadAsLibxml2ReadsTheFileAsWritten)
{
    expectLoadedAsLibxml2ReadsTheFilesAsWritten(
        testsupport::LayDoctypeSubsetSchemas(dir.path() / "Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1"));
}

// Load DTD/Schema of a schema whose document (the schema itself or its
// part) has a DOCTYPE that gives a default to an attribute of an element of
// the XML Schema namespace, which an element of that name does not write,
// refuses it before libxml2 compiles it (libxml2 crashes on some): at the
// first such element, naming the attribute and the element as written, in
// the box and in the schema log's notes, the old tree kept, nothing fetched
// from where the default points, the program still running. A namespace
// declaration defaulted, a default every element of the name overrides, one
// of a foreign element, or of no default at all, loads as libxml2 reads the
// files as written.
TEST_F(FrameSchemaLoadTest, ADoctypeDefaultOfASchemaElementsAttributeIsRefused)
{
    testsupport::LocalHttpServer elsewhere({});
    expectLoadedAsLibxml2ReadsTheFilesAsWritten(testsupport::LayDoctypeDefaultSchemas(
        dir.path() / "Donn\xC3\xA9" "es du caf\xC3\xA9 & 50% #1", elsewhere.url("")));
    EXPECT_EQ(elsewhere.requests(), std::vector<std::string>{});
}
