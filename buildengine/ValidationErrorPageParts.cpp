#include "buildengine/ValidationErrorPageParts.h"

#include "core/Messages.h"
#include "core/UniqueFd.h"
#include "core/WorkFiles.h"

#include <unistd.h>

#include <cerrno>

namespace tarnwick {

namespace {

constexpr unsigned kStrValidationTitle = 231;
constexpr unsigned kStrValidationHeading = 232;
constexpr unsigned kStrValidationPlace = 233;

void AppendLine(std::string& page, std::string_view text)
{
    page += text;
    page += "\r\n";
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

} // namespace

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

void AppendValidationPageHead(std::string& page)
{
    AppendLine(page, "<html>");
    AppendLine(page, "<head>");
    if (const std::string title = LoadResString(kStrValidationTitle); !title.empty())
        AppendLine(page, "<title>" + title + "</title>");
    AppendLine(page, "<style>");
    AppendLine(page, ".errline {color:red}");
    AppendLine(page, ".highlight {background-color:yellow}");
    AppendLine(page, "</style>");
    // The file's text, the reason and the path are UTF-8.
    AppendLine(page, "<meta charset=\"utf-8\">");
    AppendLine(page, "</head>");
    AppendLine(page, "<body>");
}

bool AppendValidationErrorLead(std::string& page, const XmlParseError& error, std::size_t shownBytes)
{
    if (error.errorCode == 0)
        return false;
    if (const std::string heading = LoadResString(kStrValidationHeading); !heading.empty())
        AppendLine(page, "<h1>" + heading + "</h1>");
    AppendMarkupSafe(page, error.reason);
    if (error.line <= 0)
        return false;
    std::string where;
    AppendMarkupSafe(where, error.url);
    page += "<br>" +
            FormatResString(kStrValidationPlace, static_cast<int>(error.line), static_cast<int>(error.linePos),
                            where.c_str()) +
            "</br>\r\n";
    page += "<pre>";
    if (error.linePos > 0 && !error.srcText.empty()) {
        page += "<span class=\"errline\">";
        AppendMarkupSafe(page, std::string_view(error.srcText).substr(0, shownBytes));
        page += "\r\n";
        // The caret stands under the error (its position counts the line's
        // characters, the whole line's), at most one past the line.
        page += std::string(ShownWidth(error.srcText, error.linePos - 1), '-') + "^</span>\r\n";
    }
    page += "\r\n";
    return true;
}

void AppendValidationPageTail(std::string& page)
{
    AppendLine(page, "</body>");
    AppendLine(page, "</html>");
}

bool WriteNewPageFile(std::string_view page, const std::string& outputPath)
{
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
    if (!written)
        ::unlink(outputPath.c_str());
    return written;
}

} // namespace tarnwick
