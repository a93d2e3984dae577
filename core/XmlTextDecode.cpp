#include "core/XmlTextDecode.h"

#include "core/XmlSilentErrors.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

namespace tarnwick {

namespace {

struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct HandlerClose {
    // Closes what xmlFindCharEncodingHandler opened (an iconv pair); the
    // built-in decoders are left alone by libxml2 itself.
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

DecodedPrefix DecodeInPieces(std::string_view bytes, const std::string& encoding, std::string& utf8)
{
    DecodedPrefix decoded;
    const XmlSilentErrors silent;
    std::unique_ptr<xmlCharEncodingHandler, HandlerClose> handler(xmlFindCharEncodingHandler(encoding.c_str()));
    if (!handler)
        return decoded;
    decoded.decoder = true;
    // A piece at a time, so that libxml2's buffers hold no more than one:
    // what a piece ends in the middle of (a character of several bytes)
    // waits in the input for the next.
    constexpr std::size_t kPiece = 64 * 1024;
    std::unique_ptr<xmlBuffer, BufferFree> in(xmlBufferCreateSize(2 * kPiece));
    std::unique_ptr<xmlBuffer, BufferFree> out(xmlBufferCreateSize(4 * kPiece));
    if (!in || !out)
        return decoded;
    utf8.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t at = 0; at < bytes.size() || xmlBufferLength(in.get()) > 0;) {
        const std::size_t piece = std::min(kPiece, bytes.size() - at);
        if (piece > 0 &&
            xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data() + at), static_cast<int>(piece)) != 0)
            return decoded;
        at += piece;
        const int left = xmlBufferLength(in.get());
        const int result = xmlCharEncInFunc(handler.get(), out.get(), in.get());
        utf8.append(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                    static_cast<std::size_t>(xmlBufferLength(out.get())));
        xmlBufferEmpty(out.get());
        decoded.bytes = at - static_cast<std::size_t>(xmlBufferLength(in.get()));
        // Bytes that are no characters end the text there; so does a
        // character cut off at the end, or memory that ran out.
        if (result == -2 || (xmlBufferLength(in.get()) >= left &&
                             (piece == 0 || xmlBufferLength(in.get()) >= static_cast<int>(2 * kPiece))))
            return decoded;
    }
    decoded.complete = true;
    return decoded;
}

} // namespace

bool DecodeXmlText(std::string_view bytes, const std::string& encoding, std::string& utf8)
{
    utf8.clear();
    if (!DecodeInPieces(bytes, encoding, utf8).complete) {
        utf8.clear();
        return false;
    }
    return true;
}

DecodedPrefix DecodeXmlTextAsRead(std::string_view bytes, const std::string& encoding, std::string& utf8)
{
    utf8.clear();
    return DecodeInPieces(bytes, encoding, utf8);
}

void BlankEncodingDeclaration(std::string& text)
{
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (text.compare(at, 5, "<?xml") != 0 || at + 5 >= text.size() || !isBlank(text[at + 5]))
        return;
    const std::size_t close = text.find("?>", at);
    if (close == std::string::npos)
        return;
    // Pseudo-attributes are name = quoted value; only "encoding" is taken out.
    at += 5;
    while (at < close) {
        while (at < close && isBlank(text[at]))
            ++at;
        const std::size_t name = at;
        while (at < close && !isBlank(text[at]) && text[at] != '=')
            ++at;
        const bool encoding = text.compare(name, at - name, "encoding") == 0;
        while (at < close && isBlank(text[at]))
            ++at;
        if (at >= close || text[at] != '=')
            return;
        ++at;
        while (at < close && isBlank(text[at]))
            ++at;
        if (at >= close || (text[at] != '"' && text[at] != '\''))
            return;
        const std::size_t end = text.find(text[at], at + 1);
        if (end == std::string::npos || end >= close)
            return;
        at = end + 1;
        if (encoding) {
            // Blanks around "=" may end lines: those stay.
            for (std::size_t i = name; i < at; ++i)
                if (text[i] != '\n' && text[i] != '\r')
                    text[i] = ' ';
            return;
        }
    }
}

} // namespace tarnwick
