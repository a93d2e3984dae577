#pragma once
// How program text (Windows-1252) becomes XML: character data escaping, UTF-8,
// XML name tests and the making of names; plus C-style escaping of control
// characters and quoting of values for display.

#include <string>
#include <string_view>

namespace tarnwick {

// The text as 7-bit XML character data: the five markup characters as entity
// references, bytes of 127 and above as decimal character references; a CR
// right before an LF is dropped. Control characters pass through unchanged.
std::string EscapeXmlText(std::string_view text);
void AppendEscapedXmlText(std::string& out, std::string_view text);
// One byte as XML ("&lt;", "&#8364;", or the byte itself).
std::string EscapeXmlChar(unsigned char byte);

unsigned CodePointOf1252(unsigned char byte);
// Code points below 256 unchanged; one of the table gives its byte 0x80-0x9F;
// any other code point unchanged.
unsigned UnicodeToCp1252(unsigned codePoint);

// The UTF-8 bytes of one Windows-1252 byte.
std::string EncodeUtf8Char(unsigned char byte);
// Rewrites the text as UTF-8; leaves pure 7-bit text untouched (no copy).
void EncodeUtf8(std::string& text);

// Every LF written as CR LF (a CR already before it stays).
std::string ExpandLineBreaks(std::string_view text);

bool IsXmlNameStartChar(unsigned char c);
bool IsXmlNameChar(unsigned char c);
bool IsXmlName(std::string_view text);
bool IsValidQName(std::string_view text);
bool IsValidNamePath(std::string_view text);
// A valid XML name made from any text ("A" for an empty one).
std::string MakeXmlName(std::string_view text);

// Control characters and 127 as C escapes (\n, \x01 ...), backslash doubled.
std::string EscapeControlChars(std::string_view text);
// The text between double quotes, or apostrophes when it holds a double
// quote, or braces when it holds both; a null text gives two double quotes.
std::string QuoteValue(const char* text);
std::string QuoteValue(std::string_view text);

// Removes the bytes XML 1.0 does not allow (controls other than TAB, LF, CR),
// for text written into XML files and HTML pages.
void DropXmlInvalidBytes(std::string& text);

} // namespace tarnwick
