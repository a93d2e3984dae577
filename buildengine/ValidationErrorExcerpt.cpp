/*
 * Builds an error page with the shared head, lead and tail, but lists only the error line and its
 * neighbours. When the lead reports an error line, ReadLines streams the file block by block and
 * keeps just lines first..last, each cut to kListedLineBytes. Each kept line gets a six-digit
 * number, the error line is highlighted, and a closing sentence states the range actually listed.
 * WriteNewPageFile stores the result.
 */
#include "buildengine/ValidationErrorExcerpt.h"

#include "buildengine/ValidationErrorPageParts.h"

#include "core/Messages.h"
#include "core/UniqueFd.h"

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

constexpr unsigned kStrExcerpt = 453; // "The file is too large to list here whole: lines %ld to %ld are shown. ..."
// The same cap is passed to the lead, so the error line shown there is cut the same way as in the
// listing.
constexpr std::size_t kListedLineBytes = 4000;
constexpr std::size_t kReadBlock = 1u << 20;

// Lines first..last of the file (from 1), each cut; read in blocks, so that
// only these lines are ever held. The last line read may be short of last.
std::vector<std::string> ReadLines(const std::string& file, long first, long last)
{
    std::vector<std::string> lines;
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return lines;
    std::vector<char> block(kReadBlock);
    // This is the number of the line that the scan position belongs to, kept across blocks.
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
                // room drops to 0 once a line holds 4000 bytes; the rest of that line is skipped
                // while the scan still looks for its newline.
                const std::size_t room = kListedLineBytes - std::min(kListedLineBytes, text.size());
                text.append(at, std::min(room, static_cast<std::size_t>(stop - at)));
            }
            // No newline in this block means the line continues in the next read.
            if (!newline)
                break;
            ++line;
            at = newline + 1;
        }
        if (line > last)
            break;
    }
    // This strips the CR of CRLF endings. A line cut at the cap before its end never received its
    // CR.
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
    AppendValidationPageHead(page);
    if (AppendValidationErrorLead(page, error, kListedLineBytes)) {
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
        // number - 1 is the last line actually read, which falls short of error.line + neighbours
        // near the end of the file. If nothing was read, it is first - 1.
        page += "<p>" + FormatResString(kStrExcerpt, first, number - 1, error.line) + "</p>\r\n";
    }
    AppendValidationPageTail(page);
    return WriteNewPageFile(page, outputPath);
}

} // namespace tarnwick
