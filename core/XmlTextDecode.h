#pragma once
// A document's text read as libxml2 reads it, in UTF-8, for a rewrite that
// must keep every line where the author wrote it whatever the encoding.

#include <string>
#include <string_view>

namespace tarnwick {

// bytes decoded from encoding (a name libxml2 gave its decoder) by libxml2's
// own decoder, a byte-order mark and each line end kept. False where that
// decoder cannot be had or the bytes do not decode.
bool DecodeXmlText(std::string_view bytes, const std::string& encoding, std::string& utf8);

// Blanks the encoding declaration of the XML or text declaration that opens
// text, now UTF-8, so that libxml2 reads it as UTF-8; nothing else moves.
void BlankEncodingDeclaration(std::string& text);

} // namespace tarnwick
