#pragma once
// Recognises the last line of a postal address (city, region, postal code).

#include <string>

namespace tarnwick {

// True when the line ends in a postal code (ZIP, ZIP+4, Canadian, and four
// digits in postal format 2) or, in postal format 1, starts with one, has at
// least two breaks (runs of blanks and commas) or a Canadian code, no colon and
// no "BOX ". Removes the line's leading blanks in place.
bool IsPostalLastLine(std::string& line);

} // namespace tarnwick
