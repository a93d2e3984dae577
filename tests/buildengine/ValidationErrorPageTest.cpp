// The validation error page is a new file of its own: a name that is taken,
// by a file or by a link, is refused and left as it was; and the marker under
// the error's source line never reaches past that line.

#include "buildengine/XmlValidation.h"
#include "support/PathTexts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace tarnwick;

namespace {

std::string ReadPage(const std::filesystem::path& path)
{
    // Binary mode keeps the page's CRLF line ends as written, which the marker search relies on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ValidationErrorPageTest : public testing::Test {
protected:
    // A failed check of a small file with its first error on line 2.
    XmlParseError ErrorOnLine2(long position, std::string source)
    {
        XmlParseError error;
        error.line = 2;
        error.linePos = position;
        error.errorCode = 76;
        // The page reads its listing from this file, which has the source as its second CRLF-ended
        // line.
        error.url = dir.write("broken.xml", "<order>\r\n" + source + "\r\n</order>\r\n").string();
        error.reason = "Opening and ending tag mismatch";
        error.srcText = std::move(source);
        return error;
    }

    testsupport::TempDir dir;
};

TEST_F(ValidationErrorPageTest, TheMarkerEndsAtTheShownLine)
{
    struct Case {
        const char* what;
        long position;
        const char* source;
        std::string marker;
    };
    // The marker is one dash per character before the column and a caret at it, the column clamped
    // to one past the line's end: "<b></c>" has 7 characters, so 3 gives 2 dashes, while 8 and
    // 2000000000 both give 7. "\t<b>" clamps 50 to 4 dashes. The two-byte letter makes 8
    // characters of 9 bytes. The hidden control byte leaves 7. The reference line is counted as 10
    // raw characters, so 9 gives 8 dashes.
    const Case cases[] = {
        {"inside the line", 3, "<b></c>", "--^"},
        {"just past its end", 8, "<b></c>", "-------^"},
        {"far past its end", 2000000000L, "<b></c>", "-------^"},
        {"a tab counts as one blank", 50, "\t<b>", "----^"},
        {"a two-byte letter is one character", 5, "<b>\xC3\xBC</c>", "----^"},
        {"past the end of a line with a two-byte letter", 2000000000L, "<b>\xC3\xBC</c>", "--------^"},
        {"a control byte is not shown", 2000000000L, "<b>\x01</c>", "-------^"},
        {"a reference counts as the characters of the file", 9, "&lt;&amp;x", "--------^"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes a name of its own, because a name that already exists is refused.
        const std::string page = dir.file("page" + std::to_string(++number) + ".htm").string();
        ASSERT_TRUE(WriteValidationErrorPage(ErrorOnLine2(c.position, c.source), page));
        const std::string html = ReadPage(page);
        const std::size_t start = html.find("<span class=\"errline\">");
        ASSERT_NE(start, std::string::npos) << html;
        // The marker is the line after the first CRLF following the start of the error line's
        // span, and it runs up to the span's close.
        const std::size_t markerStart = html.find("\r\n", start) + 2;
        const std::size_t markerEnd = html.find("</span>", markerStart);
        ASSERT_NE(markerEnd, std::string::npos);
        EXPECT_EQ(html.substr(markerStart, markerEnd - markerStart), c.marker);
        // A page under 4 KB shows that a position of two billion produced no long marker.
        EXPECT_LT(html.size(), 4096u);
    }
}

TEST_F(ValidationErrorPageTest, ThePageIsUtf8WithoutControlBytesOrMarkupFromTheFile)
{
    // The source carries a control byte and markup, the reason does too, and the folder name below
    // holds angle brackets, so every text the page takes from outside is tested.
    XmlParseError error = ErrorOnLine2(4, "<b>M\xC3\xBCller\x01</c>");
    error.reason = "bad\x02 <tag>";
    const std::string folder = dir.file("a<b>").string();
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/broken.xml";
    std::filesystem::copy_file(error.url, source);
    error.url = source;
    const std::string page = dir.file("page.htm").string();
    ASSERT_TRUE(WriteValidationErrorPage(error, page));
    const std::string html = ReadPage(page);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">\r\n"), std::string::npos) << html;
    for (char c : html)
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n') << static_cast<int>(c);
    EXPECT_NE(html.find("bad &lt;tag&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("in \"" + testsupport::htmlEscaped(dir.path().string()) + "/a&lt;b&gt;/broken.xml\"."), std::string::npos) << html;
    // The listing line is numbered with six digits, has its markup escaped, keeps the two-byte
    // letter and drops the control byte.
    EXPECT_NE(html.find("000002: &lt;b&gt;M\xC3\xBCller&lt;/c&gt;</span>"), std::string::npos) << html;
}

// The checked file named by a path, or by a file: URL in any of its
// spellings: the listing shows the file either way.
TEST_F(ValidationErrorPageTest, TheListingReadsTheFileByItsPathOrItsFileUrl)
{
    const XmlParseError error = ErrorOnLine2(3, "<b></c>");
    const std::string url = testsupport::fileUrl(error.url);
    // rfind from position 0 is a starts-with test.
    ASSERT_EQ(url.rfind("file:///", 0), 0u) << url;
    int number = 0;
    for (const std::string& named : {error.url, url, "file://localhost" + url.substr(7)}) {
        SCOPED_TRACE(named);
        XmlParseError naming = error;
        naming.url = named;
        const std::string page = dir.file("listing" + std::to_string(++number) + ".htm").string();
        ASSERT_TRUE(WriteValidationErrorPage(naming, page));
        EXPECT_NE(ReadPage(page).find("000002: &lt;b&gt;&lt;/c&gt;</span>"), std::string::npos) << ReadPage(page);
    }
}

TEST_F(ValidationErrorPageTest, ANameThatIsTakenIsRefusedAndLeftAsItWas)
{
    const XmlParseError error = ErrorOnLine2(3, "<b></c>");
    // The refused names are a regular file, a link to an existing file, and a link to a path that
    // does not exist.
    const std::filesystem::path target = dir.write("precious.txt", "keep me");
    const std::filesystem::path taken = dir.write("taken.htm", "already here");
    const std::filesystem::path link = dir.file("link.htm");
    std::filesystem::create_symlink(target, link);
    const std::filesystem::path dangling = dir.file("dangling.htm");
    const std::filesystem::path nowhere = dir.file("made-through-link.txt");
    std::filesystem::create_symlink(nowhere, dangling);

    EXPECT_FALSE(WriteValidationErrorPage(error, taken.string()));
    EXPECT_EQ(ReadPage(taken), "already here");
    EXPECT_FALSE(WriteValidationErrorPage(error, link.string()));
    EXPECT_EQ(ReadPage(target), "keep me");
    EXPECT_FALSE(WriteValidationErrorPage(error, dangling.string()));
    // Refusing the dangling link also leaves its target uncreated.
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // A fresh name is made, for its owner alone.
    const std::filesystem::path fresh = dir.file("fresh.htm");
    ASSERT_TRUE(WriteValidationErrorPage(error, fresh.string()));
    EXPECT_NE(ReadPage(fresh).find("Opening and ending tag mismatch"), std::string::npos);
    const auto permissions = std::filesystem::status(fresh).permissions();
    // No group or other permission bits may be set on the new page.
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

} // namespace
