#pragma once
// Byte tables of the page source: the OEM (code page 437) to Windows-1252
// conversion of report text, and Windows-1252 case folding for the page search.
// Both come from the library's own tables, never from the process locale.

#include <cstddef>

namespace pagefeed {

// Converts OEM bytes to their Windows-1252 equivalents in place; characters that
// Windows-1252 lacks (box drawing, Greek letters...) become the nearest ASCII look-alike.
void OemToAnsiInPlace(char* text, std::size_t length);

// The Windows-1252 lower-case form of a byte.
unsigned char FoldCase1252(unsigned char byte);

} // namespace pagefeed
