#include "buildengine/XmlValidation.h"

#include "core/Messages.h"
#include "core/ResourceLoader.h"
#include "core/WorkFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick {

namespace {

constexpr unsigned kStrValidationTitle = 231;
constexpr unsigned kStrValidationHeading = 232;
constexpr unsigned kStrValidationPlace = 233;
constexpr unsigned kMsgCannotParseUrl = 1417;
constexpr unsigned kMsgTransferFailed = 1418;

// Tabs become blanks, CRs go, and so do the other control bytes, which an
// HTML page may not hold; "<", ">" and "&" are written as references, so
// that the page shows the file's own characters, references included.
void AppendMarkupSafe(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '\t': out += ' '; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
        }
    }
}

// The number of characters the page shows for the first `count` characters
// of a source line (UTF-8): a tab shows as one blank, other control bytes
// not at all; the count stops at the end of the line.
std::size_t ShownWidth(std::string_view line, long count)
{
    std::size_t shown = 0;
    long seen = 0;
    for (std::size_t i = 0; i < line.size() && seen < count; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // inside a character
        ++seen;
        if (byte >= 0x20 || byte == '\t')
            ++shown;
    }
    return shown;
}

std::string MarkupSafe(std::string_view text)
{
    std::string out;
    AppendMarkupSafe(out, text);
    return out;
}

// The listing of the source with the error line highlighted; false (with the
// message shown) when the source cannot be read.
bool AppendListing(std::string& page, const std::string& url, long errorLine)
{
    std::string bytes;
    std::string error;
    ResolvedResource where;
    // A path as it stands; a file: URL decoded by the loader itself.
    if (!ResolveResource({}, url, where, error)) {
        ShowMessagePath(MB_ICONSTOP, kMsgCannotParseUrl, url);
        return false;
    }
    if (!ReadResource(where, bytes, error)) {
        ShowMessagePath(MB_ICONSTOP, kMsgTransferFailed, error);
        return false;
    }
    long line = 0;
    bool atStart = true;
    auto endLine = [&] {
        if (line == errorLine)
            page += "</span>";
        page += "\r\n";
        atStart = true;
    };
    for (char c : bytes) {
        if (atStart) {
            ++line;
            if (line == errorLine)
                page += "<span class=\"highlight\">";
            char number[32];
            std::snprintf(number, sizeof number, "%06ld: ", line);
            page += number;
            atStart = false;
        }
        if (c == '\n')
            endLine();
        else
            AppendMarkupSafe(page, std::string_view(&c, 1));
    }
    if (!atStart)
        endLine();
    return true;
}

} // namespace

bool WriteValidationErrorPage(const CXmlValidator& validator, const std::string& outputPath)
{
    return WriteValidationErrorPage(validator.GetParseError(), outputPath);
}

bool WriteValidationErrorPage(const XmlParseError& error, const std::string& outputPath)
{
    std::string page;
    auto line = [&page](std::string_view text) {
        page += text;
        page += "\r\n";
    };
    line("<html>");
    line("<head>");
    if (const std::string title = LoadResString(kStrValidationTitle); !title.empty())
        line("<title>" + title + "</title>");
    line("<style>");
    line(".errline {color:red}");
    line(".highlight {background-color:yellow}");
    line("</style>");
    // The file's text, the reason and the path are UTF-8.
    line("<meta charset=\"utf-8\">");
    line("</head>");
    line("<body>");

    if (error.errorCode != 0) {
        if (const std::string heading = LoadResString(kStrValidationHeading); !heading.empty())
            line("<h1>" + heading + "</h1>");
        AppendMarkupSafe(page, error.reason);
        if (error.line > 0) {
            page += "<br>" +
                    FormatResString(kStrValidationPlace, static_cast<int>(error.line),
                                      static_cast<int>(error.linePos), MarkupSafe(error.url).c_str()) +
                    "</br>\r\n";
            page += "<pre>";
            if (error.linePos > 0 && !error.srcText.empty()) {
                page += "<span class=\"errline\">";
                AppendMarkupSafe(page, error.srcText);
                page += "\r\n";
                // The caret stands under the error (its position counts the
                // line's characters), at most one past the shown line.
                const std::size_t hyphens = ShownWidth(error.srcText, error.linePos - 1);
                page += std::string(hyphens, '-') + "^</span>\r\n";
            }
            page += "\r\n";
            AppendListing(page, error.url, error.line);
            page += "</pre>";
        }
    }
    line("</body>");
    line("</html>");

    // A page of its own: a name that is taken, even by a link, is refused.
    UniqueFd file = CreateFileExclusive(outputPath);
    if (!file)
        return false;
    std::string_view rest = page;
    bool written = true;
    while (written && !rest.empty()) {
        const ssize_t count = ::write(file.get(), rest.data(), rest.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            rest.remove_prefix(static_cast<std::size_t>(count));
    }
    written = ::close(file.release()) == 0 && written;
    // No half page stays behind.
    if (!written)
        ::unlink(outputPath.c_str());
    return written;
}

} // namespace tarnwick
