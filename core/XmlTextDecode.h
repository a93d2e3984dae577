#pragma once
// A document's text read as libxml2 reads it, in UTF-8, for a rewrite that
// must keep every line where the author wrote it whatever the encoding.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// bytes decoded from encoding (a name libxml2 gave its decoder) by libxml2's
// own decoder, a byte-order mark and each line end kept. False where that
// decoder cannot be had or the bytes do not decode.
bool DecodeXmlText(std::string_view bytes, const std::string& encoding, std::string& utf8);

// How far a document's bytes decode, as libxml2 reads them: it stops at the
// first bytes that are no character of the encoding (or a character cut off
// at the end) and reads what it decoded before them as the whole document.
struct DecodedPrefix {
    bool decoder = false;  // libxml2 has a decoder of that name
    bool complete = false; // every byte decoded
    std::size_t bytes = 0; // how many of the bytes the text in utf8 stands for
};

// bytes decoded as far as libxml2 decodes them, into utf8 (see DecodeXmlText).
// Nothing is told to libxml2's error handlers.
DecodedPrefix DecodeXmlTextAsRead(std::string_view bytes, const std::string& encoding, std::string& utf8);

// Blanks the encoding declaration of the XML or text declaration that opens
// text, now UTF-8, so that libxml2 reads it as UTF-8; nothing else moves.
void BlankEncodingDeclaration(std::string& text);

} // namespace tarnwick
