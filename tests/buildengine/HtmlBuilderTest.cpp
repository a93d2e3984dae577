// The HTML page builder and the schema log: pages in the private work folder,
// read back as bytes.

#include "buildengine/HtmlBuilder.h"
#include "buildengine/SchemaLogBuilder.h"
#include "core/WorkFiles.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Each test gets its own temporary directory and a private work folder built on it; the first test
// shows that a page opened without a path lands in that folder.
class HtmlBuilderTest : public ::testing::Test {
protected:
    // Reads the file back whole, so the tests compare exact bytes, including every CR LF line end.
    std::string Read(const std::string& path) const { return testsupport::readFile(path); }

    // The page between "<html>" and "</html>" of a builder that wrote the body.
    template <typename Body>
    std::string Page(Body body)
    {
        // Opens a fresh page, lets the body write into it, closes it, and returns only the text
        // between the opening "<html>\r\n" (8 bytes) and the closing "</html>\r\n" (9 bytes); for
        // a 30-byte file that is bytes 8 to 20.
        CHtmlBuilder page;
        EXPECT_TRUE(page.Open());
        body(page);
        EXPECT_TRUE(page.Close());
        std::string text = Read(page.GetPath());
        const std::string head = "<html>\r\n";
        const std::string tail = "</html>\r\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        // Flags a file too short to hold both markers before the length below is taken, since that
        // subtraction is unsigned.
        EXPECT_GE(text.size(), head.size() + tail.size());
        return text.substr(head.size(), text.size() - head.size() - tail.size());
    }

    // m_dir is declared before m_work, and members are built in declaration order, so the
    // directory exists when the work folder is made from its path.
    testsupport::TempDir m_dir;
    PrivateWorkFolder m_work{m_dir.path().string()};
};

TEST_F(HtmlBuilderTest, OpenMakesAGuidNamedPageInThePrivateWorkFolder)
{
    // Confirms the work folder was set up before any page is opened in it.
    ASSERT_TRUE(m_work.valid());
    CHtmlBuilder page;
    ASSERT_TRUE(page.Open());
    const std::filesystem::path path = page.GetPath();
    EXPECT_EQ(path.parent_path(), std::filesystem::path(m_work.path()));
    // The generated name is eight uppercase hex digits plus ".HTM".
    EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex("[0-9A-F]{8}\\.HTM")));
    ASSERT_TRUE(page.EndBody());
    // EndBody writes the closing body and html lines and ends the page, which is why the Close
    // that follows returns false.
    EXPECT_EQ(Read(page.GetPath()), "<html>\r\n</body>\r\n</html>\r\n");
    EXPECT_FALSE(page.Close()); // no page open any more
}

// A page that is written but never closed has its file removed when the builder is destroyed; the
// file exists only while the builder lives.
TEST_F(HtmlBuilderTest, APageDestroyedBeforeCloseLeavesNoFile)
{
    std::string path;
    {
        CHtmlBuilder page;
        ASSERT_TRUE(page.Open());
        path = page.GetPath();
        page.WriteLine("<body>");
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HtmlBuilderTest, AGivenPathIsEmptiedAndAFinishedPageStays)
{
    // The file starts longer than the page will be, so the exact match below shows that Open
    // empties a given path rather than overwriting it from the start.
    const std::string path = m_dir.write("page.htm", "old text that is longer than the page").string();
    {
        CHtmlBuilder page;
        ASSERT_TRUE(page.Open(path));
        ASSERT_TRUE(page.Close());
    }
    // The builder has gone out of scope, yet the closed page is still there.
    EXPECT_EQ(Read(path), "<html>\r\n</html>\r\n");
}

TEST_F(HtmlBuilderTest, OpenFailsWhenNoFileCanBeMade)
{
    CHtmlBuilder page;
    // The "missing" directory does not exist, so no file can be created and the builder stays
    // closed.
    EXPECT_FALSE(page.Open((m_dir.path() / "missing" / "page.htm").string()));
    EXPECT_FALSE(page.IsOpen());
}

TEST_F(HtmlBuilderTest, AFailedWriteIsReportedByClose)
{
    // Writes to /dev/full always fail for lack of space, while opening it succeeds; on systems
    // without the device the test is skipped.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CHtmlBuilder page;
    ASSERT_TRUE(page.Open("/dev/full"));
    page.WriteLine("<body>");
    // WriteLine returns nothing here, so the failed write only shows up when EndBody flushes the
    // page.
    EXPECT_FALSE(page.EndBody());
    // Even after the failure, the page's path is not removed.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(HtmlBuilderTest, EscapedTextIsMarkupFreeUtf8WithCrLfLines)
{
    // The cases turn markup characters into entities and a lone LF into CR LF, turn a tab into a
    // space, drop other control characters, and convert single bytes such as 0x80 and 0xE9 into
    // their multibyte UTF-8 form.
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"Smith & Sons \"quoted\" 'single'", "Smith &amp; Sons &quot;quoted&quot; &#39;single&#39;"},
        {"one\r\ntwo\nthree", "one\r\ntwo\r\nthree"},
        {"a\tb", "a b"},
        {"bell\x07 and nul-free\x1b", "bell and nul-free"},
        {"\x80 5 caf\xe9", "\xe2\x82\xac 5 caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        const std::string body = Page([&](CHtmlBuilder& page) {
            page.WriteEscaped(c.text);
            page.LineBreak();
        });
        // LineBreak adds the trailing CR LF after each escaped text.
        EXPECT_EQ(body, c.written + "\r\n") << c.text;
    }
}

TEST_F(HtmlBuilderTest, StringsListsAndParagraphs)
{
    const std::string body = Page([](CHtmlBuilder& page) {
        // The argument is escaped and formatted into the numbered string; the text quoted after
        // each call is what the expected output shows.
        page.WriteString(416, "R<1>.prn"); // "Report: %s"
        // An unknown string number writes nothing, so "OK" follows "R&lt;1&gt;.prn" directly.
        page.WriteString(64999);           // no such string: nothing
        page.WriteString(463);             // "OK"
        page.EndParagraph();
        page.BeginList();
        // The flag picks escaping: true escapes the item, while false writes it as markup and puts
        // a CR LF before "</li>".
        page.WriteListItem("a<b", true);
        page.WriteListItem("<i>x</i>", false);
        page.EndList();
        // A null text writes nothing, so the body ends at "</ul>".
        page.WriteEscaped(static_cast<const char*>(nullptr));
    });
    EXPECT_EQ(body, "Report: R&lt;1&gt;.prnOK</p>\r\n"
                    "<ul>\r\n"
                    "<li>a&lt;b</li>\r\n"
                    "<li><i>x</i>\r\n</li>\r\n"
                    "</ul>\r\n");
}

TEST_F(HtmlBuilderTest, NotifyHostLinksEscapeForTheStringAndTheAttribute)
{
    // The name is written twice: once JavaScript-escaped inside the quoted href argument and then
    // HTML-escaped, and once as link text that is only HTML-escaped.
    EXPECT_EQ(CHtmlBuilder::FormatNotifyHostLink(175, "orders/order"),
              "<a href=\"javascript:NotifyHost(175,&quot;orders/order&quot;)\">orders/order</a>");
    // A name that would end the string, the attribute or the script.
    EXPECT_EQ(CHtmlBuilder::FormatNotifyHostLink(176, "A\"B</script>\\'&"),
              "<a href=\"javascript:NotifyHost(176,&quot;A\\&quot;B\\u003C/script\\u003E\\\\\\u0027\\u0026&quot;)\">"
              "A&quot;B&lt;/script&gt;\\&#39;&amp;</a>");
    EXPECT_EQ(CHtmlBuilder::EscapeJsString("a\nb\x01"), "a\\u000Ab\\u0001");
    // A line break in a name neither breaks the string nor the page's line.
    EXPECT_EQ(CHtmlBuilder::FormatNotifyHostLink(175, "a\r\nb"),
              "<a href=\"javascript:NotifyHost(175,&quot;a\\u000D\\u000Ab&quot;)\">a  b</a>");
}

// The policy names the page's scripts by the hashes of their text as a
// browser reads it (CR LF read as LF), so they run and nothing else does.
TEST_F(HtmlBuilderTest, ThePolicyAllowsExactlyThePageScripts)
{
    CHtmlBuilder page;
    ASSERT_TRUE(page.Open());
    page.WriteLine("<head>");
    // The policy is given the same script text that WriteNotifyHostScript writes, so its hash
    // covers that script.
    page.WriteHeadPolicy({CHtmlBuilder::NotifyHostScript()});
    page.WriteNotifyHostScript();
    page.WriteLine("</head>");
    ASSERT_TRUE(page.EndBody());
    std::string text = Read(page.GetPath());
    // CR LF is turned into LF before hashing, to match how a browser reads the script.
    text = std::regex_replace(text, std::regex("\r\n"), "\n");

    std::smatch policy;
    // default-src 'none' blocks everything by default, and script-src then lists only the allowed
    // hashes.
    ASSERT_TRUE(std::regex_search(text, policy, std::regex("content=\"default-src 'none'; script-src ([^\"]*)\"")));
    const std::string open = "<script>", close = "</script>";
    const auto start = text.find(open) + open.size();
    const std::string script = text.substr(start, text.find(close) - start);
    // A position of 1 means only the line break after "<script>" comes before the function, and
    // that line break is part of the hashed text.
    EXPECT_EQ(script.find("function NotifyHost(nCode, strMsg)\n{\n external.Hyperlink(nCode, strMsg);\n}"), 1u);
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(script), QCryptographicHash::Sha256);
    // The source must be 'sha256-' followed by the base64 SHA-256 of exactly this text, so even a
    // whitespace change in the script would break the match.
    EXPECT_EQ(policy[1].str(), "'sha256-" + digest.toBase64().toStdString() + "'");
    EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// Uses the same fixture, so each schema log is written into the test's own work folder.
class SchemaLogTest : public HtmlBuilderTest {};

TEST_F(SchemaLogTest, SectionsInLogOrderOnlyForCategoriesWithNotes)
{
    CElementTree tree;
    CAuditList notes;
    tree.AttachAuditList(&notes);
    CElementTreeItem* root = tree.InsertElement(CElementNode("order"), nullptr);
    CElementTreeItem* item = tree.InsertElement(CElementNode("item"), root);
    // Two Required notes go on the same element, and this one's markup must come out escaped.
    tree.AddAuditItem(item, kAuditRequired, "must be <b>mapped</b> & kept");
    tree.AddAuditItem(root, kAuditTruncated, "cut");
    tree.AddAuditItem(item, kAuditRequired, "second");

    std::string path;
    // On success the path argument is filled with the page that was written.
    ASSERT_TRUE(WriteSchemaLog(tree, path));
    const std::string text = Read(path);

    EXPECT_NE(text.find("<p>Element loaded: order<br>\r\n</p>\r\n"), std::string::npos);
    // The Truncated section (div 910) must come before the Required one (div 912), even though a
    // Required note was added first.
    const auto truncated = text.find("Elements truncated to avoid infinite loops <a href=\"#\" data-div=\"910\">(+/-)</a>"
                                     "\r\n<br>\r\n<div id=\"910\"><br>\r\n");
    const auto required = text.find("Required elements that have to be mapped <a href=\"#\" data-div=\"912\">");
    ASSERT_NE(truncated, std::string::npos);
    ASSERT_NE(required, std::string::npos);
    EXPECT_LT(truncated, required);
    // Categories without notes, such as 911 and 914, get no div.
    EXPECT_EQ(text.find("<div id=\"911\">"), std::string::npos);
    EXPECT_EQ(text.find("<div id=\"914\">"), std::string::npos);
    EXPECT_NE(text.find("<p>Element: <a href=\"javascript:NotifyHost(175,&quot;order/item&quot;)\">order/item</a>\r\n"
                        "must be &lt;b&gt;mapped&lt;/b&gt; &amp; kept</p>\r\n"),
              std::string::npos);
    // All six sections are hidden at load, whichever exist.
    for (int id = 910; id <= 915; ++id)
        EXPECT_NE(text.find(" HideDiv('" + std::to_string(id) + "');"), std::string::npos) << id;
    // The page ends with the body and html closing lines: 9 + 9 = 18 bytes.
    EXPECT_EQ(text.substr(text.size() - 18), "</body>\r\n</html>\r\n");
    // The section toggles rely on data-div attributes, with no inline event handlers on the page.
    EXPECT_EQ(text.find("onload"), std::string::npos);
    EXPECT_EQ(text.find("onclick"), std::string::npos);
}

TEST_F(SchemaLogTest, NoNamedRootNoLog)
{
    CElementTree tree;
    std::string path = "stale";
    // A tree without a root fails and clears the path it was given; a root with an empty name
    // fails too.
    EXPECT_FALSE(WriteSchemaLog(tree, path));
    EXPECT_TRUE(path.empty());
    tree.InsertElement(CElementNode(""), nullptr);
    EXPECT_FALSE(WriteSchemaLog(tree, path));
    // Neither failed call leaves a file behind in the work folder.
    EXPECT_TRUE(std::filesystem::is_empty(m_work.path()));
}

TEST_F(SchemaLogTest, WithoutNotesThePageHasNoSection)
{
    CElementTree tree;
    tree.InsertElement(CElementNode("root"), nullptr);
    std::string path;
    ASSERT_TRUE(WriteSchemaLog(tree, path));
    const std::string text = Read(path);
    // With no notes there are no sections at all, though the loaded-element line is still written.
    EXPECT_EQ(text.find("<div"), std::string::npos);
    EXPECT_NE(text.find("Element loaded: root"), std::string::npos);
}

} // namespace
