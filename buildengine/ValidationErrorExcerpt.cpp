#include "buildengine/ValidationErrorExcerpt.h"

#include "core/Messages.h"
#include "core/UniqueFd.h"
#include "core/WorkFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

constexpr unsigned kStrValidationTitle = 231;
constexpr unsigned kStrValidationHeading = 232;
constexpr unsigned kStrValidationPlace = 233;
constexpr unsigned kStrExcerpt = 453; // "The file is too large to list here whole: lines %ld to %ld are shown. ..."
constexpr std::size_t kListedLineBytes = 4000;
constexpr std::size_t kReadBlock = 1u << 20;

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

// The caret's column: the characters shown for the first count characters.
std::size_t ShownWidth(std::string_view line, long count)
{
    std::size_t shown = 0;
    long seen = 0;
    for (std::size_t i = 0; i < line.size() && seen < count; ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        ++seen;
        if (byte >= 0x20 || byte == '\t')
            ++shown;
    }
    return shown;
}

// Lines first..last of the file (from 1), each cut; read in blocks, so that
// only these lines are ever held. The last line read may be short of last.
std::vector<std::string> ReadLines(const std::string& file, long first, long last)
{
    std::vector<std::string> lines;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return lines;
    std::vector<char> block(kReadBlock);
    long line = 1;
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* at = block.data();
        const char* end = at + got;
        while (at < end && line <= last) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            const char* stop = newline ? newline : end;
            if (line >= first) {
                if (lines.size() < static_cast<std::size_t>(line - first + 1))
                    lines.emplace_back();
                std::string& text = lines.back();
                const std::size_t room = kListedLineBytes - std::min(kListedLineBytes, text.size());
                text.append(at, std::min(room, static_cast<std::size_t>(stop - at)));
            }
            if (!newline)
                break;
            ++line;
            at = newline + 1;
        }
        if (line > last)
            break;
    }
    for (std::string& text : lines)
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    return lines;
}

} // namespace

bool WriteValidationErrorExcerpt(const XmlParseError& error, const std::string& file, long neighbours,
                                 const std::string& outputPath)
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
    line("<meta charset=\"utf-8\">");
    line("</head>");
    line("<body>");
    if (error.errorCode != 0) {
        if (const std::string heading = LoadResString(kStrValidationHeading); !heading.empty())
            line("<h1>" + heading + "</h1>");
        AppendMarkupSafe(page, error.reason);
        if (error.line > 0) {
            std::string where;
            AppendMarkupSafe(where, error.url);
            page += "<br>" +
                    FormatResString(kStrValidationPlace, static_cast<int>(error.line), static_cast<int>(error.linePos),
                                    where.c_str()) +
                    "</br>\r\n";
            page += "<pre>";
            if (error.linePos > 0 && !error.srcText.empty()) {
                page += "<span class=\"errline\">";
                AppendMarkupSafe(page, error.srcText.substr(0, kListedLineBytes));
                page += "\r\n";
                page += std::string(ShownWidth(error.srcText, error.linePos - 1), '-') + "^</span>\r\n";
            }
            page += "\r\n";
            const long first = std::max(1L, error.line - neighbours);
            const std::vector<std::string> lines = ReadLines(file, first, error.line + neighbours);
            long number = first;
            for (const std::string& text : lines) {
                if (number == error.line)
                    page += "<span class=\"highlight\">";
                char label[32];
                std::snprintf(label, sizeof label, "%06ld: ", number);
                page += label;
                AppendMarkupSafe(page, text);
                if (number == error.line)
                    page += "</span>";
                page += "\r\n";
                ++number;
            }
            page += "</pre>\r\n";
            line("<p>" + FormatResString(kStrExcerpt, first, number - 1, error.line) + "</p>");
        }
    }
    line("</body>");
    line("</html>");

    UniqueFd out = CreateFileExclusive(outputPath);
    if (!out)
        return false;
    std::string_view rest = page;
    bool written = true;
    while (written && !rest.empty()) {
        const ssize_t count = ::write(out.get(), rest.data(), rest.size());
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            rest.remove_prefix(static_cast<std::size_t>(count));
    }
    written = ::close(out.release()) == 0 && written;
    if (!written)
        ::unlink(outputPath.c_str());
    return written;
}

} // namespace tarnwick
