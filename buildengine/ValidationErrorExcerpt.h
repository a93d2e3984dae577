#pragma once
// The error page of a failed check of a file too large to list whole: the
// heading, the reason, the error's place and its line with a caret, as the
// full page has them, then only the error line and its neighbours, read
// streaming from the file, and a closing sentence saying so. The page stays
// small whatever the file's size.

#include "buildengine/XmlValidation.h"

#include <string>

namespace tarnwick {

// Writes the page as a new file at outputPath (refused, with errno EEXIST,
// when the name is taken). neighbours: the lines listed either side of the
// error line; each listed line is cut to a few thousand bytes.
bool WriteValidationErrorExcerpt(const XmlParseError& error, const std::string& file, long neighbours,
                                 const std::string& outputPath);

} // namespace tarnwick
