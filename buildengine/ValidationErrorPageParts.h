#pragma once
// The pieces the two error pages of a failed check share: the page's head,
// the heading, reason, place and caret line of the error, and the writing of
// the page as a new file. Each page adds its own listing of the source.

#include "buildengine/XmlValidation.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Tabs become blanks, CRs go, and so do the other control bytes, which an
// HTML page may not hold; "<", ">" and "&" are written as references, so
// that the page shows the file's own characters, references included.
void AppendMarkupSafe(std::string& out, std::string_view text);

// The page from "<html>" to "<body>": the title, the styles of the error line
// and the highlighted line, and the page's character set (UTF-8).
void AppendValidationPageHead(std::string& page);

// The heading and the reason of a failed check; when the error has a line,
// also its place, the opening "<pre>" and the error line (its first
// shownBytes bytes) with a caret under the error. True when the error has a
// line, so that the caller lists the source and closes the "<pre>".
bool AppendValidationErrorLead(std::string& page, const XmlParseError& error,
                               std::size_t shownBytes = std::string::npos);

// "</body>" and "</html>".
void AppendValidationPageTail(std::string& page);

// Writes the page as a new file at outputPath: a name that is taken, even by
// a link, is refused (errno EEXIST); no half page stays behind.
bool WriteNewPageFile(std::string_view page, const std::string& outputPath);

} // namespace tarnwick
