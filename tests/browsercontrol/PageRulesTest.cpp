// Which pages get window.external, which calls reach the owner, and which
// names the program's page scheme serves.

#include "browsercontrol/PageRules.h"
#include "browsercontrol/ResSchemeHandler.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace brightel;

namespace {

// Each row gives a link code, its text and whether IsAcceptedHyperlink lets it through. For code
// 175 the text is slash-separated names: empty steps, a leading slash, a step starting with a
// digit or holding markup are refused, one trailing space after the last step passes and so do
// two, but "orders" with three does not. A repeat number in parentheses passes from 2 upward with
// no leading zero, one per step; 1, 0, empty, non-digits and a ten-digit number are refused.
TEST(PageRulesTest, HyperlinkTakesElementPathsAndTemplateNamesOnly)
{
    struct Case {
        int code;
        const char* text;
        bool accepted;
    };
    // For code 176 letters, digits and spaces pass, with spaces around the text allowed, while
    // blank text, punctuation, brackets and a tab are refused; 31 characters pass and 32 do not.
    // Codes 0, 177 and -1 are refused whatever the text.
    const Case cases[] = {
        {175, "orders/order", true},
        {175, "orders", true},
        {175, "orders/order/id ", true},   // an attribute in a search result
        {175, "orders/order/note  ", true}, // an element with text
        {175, "ns:orders/_x.y-z", true},
        {175, "", false},
        {175, "orders//order", false},
        {175, "/orders", false},
        {175, "../etc/passwd", false},
        {175, "orders/1st", false},
        {175, "orders/<b>", false},
        {175, "orders   ", false},
        {175, "root/line(2)", true}, // the analysis numbers repeated siblings
        {175, "root(12)/line(3)/id ", true},
        {175, "root/line(1)", false},
        {175, "root/line(02)", false},
        {175, "root/line(0)", false},
        {175, "root/line()", false},
        {175, "root/(2)", false},
        {175, "root/line(2x)", false},
        {175, "root/line(2)(3)", false},
        {175, "root/line(1234567890)", false},
        {176, "Invoice Line", true},
        {176, "  Header  ", true},
        {176, "", false},
        {176, "   ", false},
        {176, "a.b", false},
        {176, "x!", false},
        {176, "[x]", false},
        {176, "tab\there", false},
        {176, "1234567890123456789012345678901", true},
        {176, "12345678901234567890123456789012", false},
        {0, "", false},
        {177, "orders", false},
        {-1, "orders", false},
    };
    for (const Case& c : cases) {
        // One line of the loop serves every row, so the trace names the code and quoted text of a
        // failing row.
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.text + "'");
        EXPECT_EQ(IsAcceptedHyperlink(c.code, QString::fromUtf8(c.text)), c.accepted);
    }
}

// File pages count only when they resolve to a file under the work folder; pages from the
// program's own resource host count with any work folder.
TEST(PageRulesTest, ProgramPagesAreResourcePagesAndFilesInTheWorkFolder)
{
    testsupport::TempDir root;
    namespace fs = std::filesystem;
    fs::create_directory(root.file("work"));
    // work2 shares the prefix "work", so a check that compared path text alone would wrongly
    // accept its page.
    fs::create_directory(root.file("work2"));
    const fs::path inside = root.write("work/page.htm", "<p>");
    const fs::path sibling = root.write("work2/page.htm", "<p>");
    const fs::path outside = root.write("page.htm", "<p>");
    // The link sits inside work but leads to a file outside it, so the check must follow the link
    // rather than read the path.
    fs::create_symlink(outside, root.file("work/link.htm"));
    const QString work = QString::fromStdString(root.file("work").string());
    auto file = [](const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())); };

    EXPECT_TRUE(IsProgramPage(QUrl("res://tarnwick/Splash.htm"), work));
    // An empty work folder still allows the resource host.
    EXPECT_TRUE(IsProgramPage(QUrl("res://tarnwick/Splash.htm"), QString()));
    EXPECT_FALSE(IsProgramPage(QUrl("res://elsewhere/Splash.htm"), work));
    EXPECT_TRUE(IsProgramPage(file(inside), work));
    // With no work folder, no file page is a program page.
    EXPECT_FALSE(IsProgramPage(file(inside), QString()));
    EXPECT_FALSE(IsProgramPage(file(sibling), work));             // a folder whose name only begins alike
    EXPECT_FALSE(IsProgramPage(file(outside), work));
    EXPECT_FALSE(IsProgramPage(file(root.file("work/link.htm")), work)); // a link leading out
    // A name in the work folder that is not on disk is refused.
    EXPECT_FALSE(IsProgramPage(file(root.file("work/missing.htm")), work));
    // Other schemes and an empty URL are refused even with a work folder set.
    EXPECT_FALSE(IsProgramPage(QUrl("http://127.0.0.1/page.htm"), work));
    EXPECT_FALSE(IsProgramPage(QUrl("data:text/html,<p>"), work));
    EXPECT_FALSE(IsProgramPage(QUrl(), work));
}

TEST(PageRulesTest, TheSchemeServesNamesInsideThePagesFolderOnly)
{
    EXPECT_EQ(ResourcePathOf(QUrl("res://tarnwick/Splash.htm")), ":/tarnwick/pages/Splash.htm");
    // The query and fragment are dropped before mapping.
    EXPECT_EQ(ResourcePathOf(QUrl("res://tarnwick/index.htm?x=1#top")), ":/tarnwick/pages/index.htm");
    // An encoded dot-dot, which would climb out of the pages folder, gives no path.
    EXPECT_EQ(ResourcePathOf(QUrl("res://tarnwick/%2e%2e/secret")), QString());
    // A URL naming no page gives no path.
    EXPECT_EQ(ResourcePathOf(QUrl("res://tarnwick/")), QString());
    EXPECT_EQ(ResourcePathOf(QUrl("res://other/Splash.htm")), QString());
    EXPECT_EQ(ResourcePathOf(QUrl("file:///tarnwick/Splash.htm")), QString());
}

} // namespace
