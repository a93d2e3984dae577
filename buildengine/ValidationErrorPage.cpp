/*
 * Writes the full error page: the shared head and lead, then the whole source fetched through the
 * resource loader and listed line by line. Each line carries a six-digit number, and the error
 * line is wrapped in the highlight span. The page is finished with the shared tail and stored by
 * WriteNewPageFile.
 */
#include "buildengine/XmlValidation.h"

#include "buildengine/ValidationErrorPageParts.h"

#include "core/Messages.h"
#include "core/ResourceLoader.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick {

namespace {

constexpr unsigned kMsgCannotParseUrl = 1417;
constexpr unsigned kMsgTransferFailed = 1418;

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
        // The caller ignores this result, so the page is still written with the lead and a closing
        // "</pre>" but an empty listing.
        return false;
    }
    if (!ReadResource(where, bytes, error)) {
        ShowMessagePath(MB_ICONSTOP, kMsgTransferFailed, error);
        return false;
    }
    // atStart delays each line's number until its first byte. An empty source therefore gets no
    // numbered line, and a final newline does not open an empty one.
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
    // This closes a last line that has no newline, ending its highlight span if it is the error
    // line.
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
    AppendValidationPageHead(page);
    if (AppendValidationErrorLead(page, error)) {
        // This runs only when the lead has opened "<pre>"; the "</pre>" below closes it whether or
        // not the listing succeeded.
        AppendListing(page, error.url, error.line);
        page += "</pre>";
    }
    AppendValidationPageTail(page);
    return WriteNewPageFile(page, outputPath);
}

} // namespace tarnwick
