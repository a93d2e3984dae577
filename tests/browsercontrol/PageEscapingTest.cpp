// Names in the program's own pages (the mapping analysis and the schema log),
// checked for every byte 1-255 by the page's own script in the web engine:
// each link is clicked, and what reaches Hyperlink must be the name the page
// was written with, byte for byte (Windows-1252). Names made to break out of
// the link, its string or the page must stay names: no script of theirs runs
// and no element of theirs appears, also with the page's script policy taken
// out, so the escaping alone is what holds them.

#include "WebTestSupport.h"

#include "browsercontrol/BrowserPage.h"
#include "browsercontrol/BrowserWnd.h"
#include "browsercontrol/PageRules.h"
#include "buildengine/MappingAnalysis.h"
#include "buildengine/SchemaLogBuilder.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebEngineProfile>
#include <QTimer>
#include <QWebEngineScript>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

// What a page's link must hand to Hyperlink.
struct Link {
    int code;
    std::string value; // Windows-1252
};

// Names made to end the link's string, its attribute, the link or the page,
// or to be decoded once more on the way. None holds '.', ',' or '\', so each
// can also be a template name in an analysis entry.
const std::vector<std::string> kHostileNames = {
    "\"><img src=x onerror=\"injected=1\">",
    "</a><script>injected=1</script>",
    "\");injected=1;(\"",
    "&quot;);injected=1;(&quot;",
    "'><svg onload='injected=1'>",
    "%22);injected=1;//",
    "u0022);injected=1;//",
    "<!--<script>injected=1</script>-->",
    "]]><script>injected=1</script>",
    "a\xa0\x85\x93\x94\x81z",
};

// One name per byte, inside an otherwise plain name.
std::vector<std::string> ByteNames(std::string_view leaveOut = {})
{
    std::vector<std::string> names;
    for (int byte = 1; byte <= 255; ++byte) {
        const char c = static_cast<char>(byte);
        if (leaveOut.find(c) == std::string_view::npos)
            names.push_back(std::string("a") + c + "z");
    }
    return names;
}

class PageEscapingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.valid());
        profile = std::make_unique<QWebEngineProfile>();
        page = std::make_unique<brightel::CBrowserPage>(
            profile.get(), [this](int dispId, const QVariantList& args) { calls.emplace_back(dispId, args); },
            nullptr);
        page->setTrustedFolder(QString::fromStdString(work.path()));
    }
    void TearDown() override
    {
        page.reset();
        profile.reset();
    }

    // Loads the page, clicks every NotifyHost link in order and checks what
    // arrives, then what the page holds.
    void CheckPage(const std::string& path, const std::vector<Link>& expected, int ownScripts)
    {
        calls.clear();
        QSignalSpy finished(page.get(), &QWebEnginePage::loadFinished);
        page->load(QUrl::fromLocalFile(QString::fromStdString(path)));
        ASSERT_TRUE(finished.wait(webtest::kWaitMs));
        ASSERT_TRUE(finished.first().first().toBool());

        const QJsonObject clicked = Evaluate(
            "var links = Array.prototype.filter.call(document.querySelectorAll('a'), function (a) {"
            "  return /^javascript:NotifyHost\\(/.test(a.getAttribute('href') || ''); });"
            "links.forEach(function (a) { a.click(); });"
            "return { links: links.length };");
        EXPECT_EQ(clicked.value(QStringLiteral("links")).toInt(), static_cast<int>(expected.size()));
        EXPECT_TRUE(RunUntil([&] { return calls.size() >= expected.size(); }));
        QTest::qWait(200); // anything beyond the expected calls has arrived by now

        ASSERT_EQ(calls.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Link& link = expected[i];
            SCOPED_TRACE("link " + std::to_string(i) + " code " + std::to_string(link.code) + " bytes "
                         + HexOf(link.value));
            EXPECT_EQ(calls[i].first, brightel::DISPID_HYPERLINK);
            const QVariantList& args = calls[i].second;
            ASSERT_EQ(args.size(), 2);
            EXPECT_EQ(args[0].toInt(), link.code);
            EXPECT_EQ(args[1].typeId(), QMetaType::QString);
            const std::string received = cp1252::fromQString(args[1].toString());
            EXPECT_EQ(HexOf(received), HexOf(link.value));
        }
        CheckWhatTheOwnerGets(expected);

        const QJsonObject held = Evaluate(
            "return { injected: typeof window.injected, scripts: document.scripts.length,"
            "  foreign: document.querySelectorAll('img, svg, iframe, object, embed, form, style, link, base').length,"
            "  title: document.title };");
        EXPECT_EQ(held.value(QStringLiteral("injected")).toString(), QStringLiteral("undefined"));
        EXPECT_EQ(held.value(QStringLiteral("scripts")).toInt(), ownScripts);
        EXPECT_EQ(held.value(QStringLiteral("foreign")).toInt(), 0);
    }

    // The calls as the control passes them on to its owner (the main frame):
    // what the owner acts on arrives as the very bytes of the name.
    void CheckWhatTheOwnerGets(const std::vector<Link>& expected)
    {
        webtest::RecordingOwner owner;
        auto* control = new brightel::CBtBrowserWnd; // the window holds the reference
        control->AddRef();
        ASSERT_EQ(control->Activate(&owner, "Owner", "", 10, 1), brightel::S_OK);
        std::vector<std::string> accepted;
        for (std::size_t i = 0; i < calls.size() && i < expected.size(); ++i) {
            if (!brightel::IsAcceptedHyperlink(expected[i].code, cp1252::toQString(expected[i].value)))
                continue;
            accepted.push_back(expected[i].value);
            EXPECT_EQ(control->Invoke(calls[i].first, calls[i].second), brightel::S_OK);
        }
        EXPECT_FALSE(accepted.empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.hyperlinks.size() >= accepted.size(); }, webtest::kWaitMs));
        ASSERT_EQ(owner.hyperlinks.size(), accepted.size());
        for (std::size_t i = 0; i < accepted.size(); ++i)
            EXPECT_EQ(HexOf(owner.hyperlinks[i].text), HexOf(accepted[i]));
        control->Destroy();
    }

    // The page again, without its script policy: only the escaping is left.
    std::string WithoutPolicy(const std::string& path)
    {
        std::string text = testsupport::readFile(path);
        const auto policy = text.find("<meta http-equiv=\"Content-Security-Policy\"");
        EXPECT_NE(policy, std::string::npos);
        if (policy != std::string::npos)
            text.erase(policy, text.find('\n', policy) + 1 - policy);
        const std::string bare = work.path() + "/bare.htm";
        webtest::WriteFile(bare, text);
        return bare;
    }

    void CheckPageBothWays(const std::string& path, const std::vector<Link>& expected, int ownScripts)
    {
        {
            SCOPED_TRACE("as written");
            CheckPage(path, expected, ownScripts);
        }
        {
            SCOPED_TRACE("without its script policy");
            CheckPage(WithoutPolicy(path), expected, ownScripts);
        }
    }

    QJsonObject Evaluate(const char* body)
    {
        QString answer;
        page->runJavaScript(QStringLiteral("JSON.stringify((function () { %1 })())").arg(QString::fromUtf8(body)),
                            QWebEngineScript::MainWorld, [&](const QVariant& result) { answer = result.toString(); });
        EXPECT_TRUE(RunUntil([&] { return !answer.isEmpty(); }));
        return QJsonDocument::fromJson(answer.toUtf8()).object();
    }

    // Runs the event loop as the program does until the condition holds (a
    // wait that sleeps between passes takes a pass for each call of the page).
    template <typename Condition>
    static bool RunUntil(Condition done)
    {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(5);
        QTimer::singleShot(webtest::kWaitMs, &loop, &QEventLoop::quit);
        if (!done())
            loop.exec();
        return done();
    }

    static std::string HexOf(const std::string& bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
            hex += ' ';
        }
        return hex;
    }

    testsupport::TempDir parent;
    PrivateWorkFolder work{parent.path().string()};
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<brightel::CBrowserPage> page;
    std::vector<std::pair<int, QVariantList>> calls;
};

TEST_F(PageEscapingTest, SchemaLogLinksHandOverEveryByteOfTheirPaths)
{
    std::vector<std::string> names = ByteNames();
    names.insert(names.end(), kHostileNames.begin(), kHostileNames.end());

    CElementTree tree;
    CAuditList notes;
    tree.AttachAuditList(&notes);
    CElementTreeItem* root = tree.InsertElement(CElementNode("log"), nullptr);
    std::vector<Link> expected;
    for (const std::string& name : names) {
        CElementTreeItem* item = tree.InsertElement(CElementNode(name), root);
        ASSERT_NE(item, nullptr);
        tree.AddAuditItem(item, kAuditRequired, name); // the note's text is the name too
        expected.push_back({tarnwick::kHyperlinkElement, "log/" + name});
    }
    std::string path;
    ASSERT_TRUE(WriteSchemaLog(tree, path));
    CheckPageBothWays(path, expected, 2);
}

TEST_F(PageEscapingTest, AnalysisLinksHandOverEveryByteOfTheirNamesAndPaths)
{
    // A mapping that passes the conditions of the further tests: a report, a
    // template, a tree and a used field.
    CLevelArray levels;
    levels[1].SetName("Invoice");
    levels[1].SetNoOfLines(1);
    levels[1].AddSampleLine("sample line");
    CReportDB fields;
    std::unique_ptr<CTableField> number = std::make_unique<CRealField>(
        "Number", kFieldCharacter, 10, 0, true, 1, 0, 0, 10, nullptr, false, nullptr, false);
    ASSERT_TRUE(fields.AddField(number));

    CElementTree tree;
    CElementNode rootNode("invoices");
    rootNode.SetTrigger(kTriggerPerTemplate, 1);
    CDatum datum("number", kDatumAttribute);
    datum.SetLevel(1);
    datum.SetFieldName("Number");
    rootNode.AddDatum(datum);
    CElementTreeItem* root = tree.InsertElement(rootNode, nullptr);

    // Unmapped elements: a link to each path, every byte.
    std::vector<std::string> elementNames = ByteNames();
    elementNames.insert(elementNames.end(), kHostileNames.begin(), kHostileNames.end());
    std::vector<Link> expected;
    for (const std::string& name : elementNames) {
        CElementNode node(name);
        node.SetTrigger(kTriggerUnmapped, -1);
        ASSERT_NE(tree.InsertElement(node, root), nullptr);
        expected.push_back({tarnwick::kHyperlinkElement, "invoices/" + name});
    }

    // Entries of the writer's checks: "template.path", each a link. An entry
    // is cut at its first '.', a template name at '\' and paths at ','.
    std::vector<std::string> templateNames = ByteNames(".\\,");
    templateNames.insert(templateNames.end(), kHostileNames.begin(), kHostileNames.end());
    std::vector<std::string> entries;
    for (const std::string& name : templateNames) {
        const std::string elementPath = "invoices/e" + name;
        entries.push_back(name + "." + elementPath);
        expected.push_back({tarnwick::kHyperlinkTemplate, name});
        expected.push_back({tarnwick::kHyperlinkElement, elementPath});
    }

    struct Writer final : IMappingAnalysis {
        std::vector<std::string> entries;
        bool PrepareForAnalysis() override { return true; }
        bool ListZeroRecordTables(std::vector<std::string>&, bool&) override { return true; }
        void CheckRecordCounts(std::vector<std::string>&) override {}
        void CheckRepetitions(std::vector<std::string>& templates, std::vector<std::string>&, bool&) override
        {
            templates = entries;
        }
        void CheckMappings(std::vector<std::string>&, std::vector<std::string>&) override {}
        void CheckMissingRepetitions(std::vector<std::string>&) override {}
        void ListOneToOneRepetitions(std::vector<std::string>&) override {}
    };
    CAnalysisInputs inputs;
    inputs.levels = &levels;
    inputs.fields = &fields;
    inputs.tree = &tree;
    inputs.firstReport = "/reports/invoices.prn";
    inputs.document = CAnalysisDocument{};
    inputs.mappingAnalysis = [&entries](const CElementTree&) {
        auto writer = std::make_unique<Writer>();
        writer->entries = entries;
        return writer;
    };
    std::string path;
    ASSERT_TRUE(WriteAnalysis(inputs, path));
    CheckPageBothWays(path, expected, 1);
}

} // namespace
