#include "schema/DtdEncoding.h"

#include "core/Win1252.h"
#include "core/XmlSilentErrors.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cstdio>
#include <memory>
#include <new>

namespace tarnwick {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding name of an XML or text declaration at the start, as written;
// empty when there is none.
std::string declaredEncoding(std::string_view text)
{
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !isBlank(text[5]))
        return {};
    const auto end = text.find("?>");
    if (end == std::string_view::npos)
        return {};
    const std::string_view declaration = text.substr(0, end);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    at += 8;
    while (at < declaration.size() && isBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    while (at < declaration.size() && isBlank(declaration[at]))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at++];
    const auto close = declaration.find(quote, at);
    if (close == std::string_view::npos)
        return {};
    return std::string(declaration.substr(at, close - at));
}

bool namesWindows1252(const std::string& encoding)
{
    static constexpr std::string_view kNames[] = {"windows-1252", "cp1252",     "x-cp1252", "iso-8859-1",
                                                  "iso_8859-1",   "iso8859-1",  "latin1",   "l1",
                                                  "us-ascii",     "ascii",      "iso-ir-100"};
    for (std::string_view name : kNames)
        if (encoding == name)
            return true;
    return false;
}

bool namesUtf(const std::string& encoding)
{
    return encoding.empty() || encoding == "utf-8" || encoding == "utf8" || encoding.rfind("utf-16", 0) == 0;
}

struct HandlerClose {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
struct BufferFree {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

// The bytes in the named encoding as UTF-8, through libxml2's converters
// (its own and iconv's); null with the fault when they cannot be read.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& encoding, DtdEncodingFault& fault)
{
    xmlInitParser();
    const std::unique_ptr<xmlCharEncodingHandler, HandlerClose> handler(xmlFindCharEncodingHandler(encoding.c_str()));
    bool reads = handler != nullptr && handler->input != nullptr;
#ifdef LIBXML_ICONV_ENABLED
    reads = reads || (handler != nullptr && handler->iconv_in != nullptr);
#endif
#ifdef LIBXML_ICU_ENABLED
    reads = reads || (handler != nullptr && handler->uconv_in != nullptr);
#endif
    if (!reads) {
        fault.reason = "unsupported encoding \"" + encoding + "\"";
        fault.line = 1;
        return std::nullopt;
    }
    // libxml2 counts in int, and may grow its output to three times the input.
    if (bytes.size() > INT_MAX / 4) {
        fault.reason = "text too long to convert from \"" + encoding + "\"";
        fault.line = 1;
        return std::nullopt;
    }
    // A little room past the bytes: libxml2 quotes four bytes at a fault.
    const std::unique_ptr<xmlBuffer, BufferFree> in(xmlBufferCreateSize(bytes.size() + 8));
    const std::unique_ptr<xmlBuffer, BufferFree> out(xmlBufferCreateSize(bytes.size() * 2 + 8));
    if (!in || !out || xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()),
                                    static_cast<int>(bytes.size())) != 0)
        throw std::bad_alloc();
    // libxml2 reports bytes it cannot convert on its own channel; the reader
    // gives its own message instead.
    const XmlSilentErrors quiet;
    // Each call converts what it can; one that converts nothing has met bytes
    // that are no character there (or a character cut off at the end).
    while (xmlBufferLength(in.get()) > 0) {
        const int before = xmlBufferLength(in.get());
        xmlCharEncInFunc(handler.get(), out.get(), in.get());
        const int left = xmlBufferLength(in.get());
        if (left < before)
            continue;
        const std::string_view converted(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                                         static_cast<std::size_t>(xmlBufferLength(out.get())));
        std::string quoted;
        const std::string_view rest = bytes.substr(bytes.size() - static_cast<std::size_t>(left));
        for (std::size_t i = 0; i < std::min<std::size_t>(rest.size(), 4); ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%s0x%02X", i ? " " : "", static_cast<unsigned char>(rest[i]));
            quoted += hex;
        }
        fault.reason = "bytes " + quoted + " are not \"" + encoding + "\"";
        fault.line = 1 + static_cast<int>(std::count(converted.begin(), converted.end(), '\n'));
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                       static_cast<std::size_t>(xmlBufferLength(out.get())));
}

// How a text's first bytes lay out its characters when they are 16 or 32
// bits wide, read by the rules libxml2 applies to them (a byte-order mark,
// or the "<?" of a declaration) and, where those show nothing, by the zeros
// of ASCII characters.
struct WideLayout {
    std::string encoding;        // empty: not a wide layout
    std::size_t unit = 0;        // bytes a character of ASCII takes
    std::size_t markBytes = 0;   // the byte-order mark, skipped
    bool shownByLibxml2 = false; // libxml2 sees the encoding in these bytes
    bool readable = false;       // libxml2 converts it
};

WideLayout wideLayoutOf(std::string_view bytes)
{
    const auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
    const auto starts = [&](std::initializer_list<int> head) {
        std::size_t i = 0;
        for (int b : head)
            if (at(i++) != b)
                return false;
        return true;
    };
    // libxml2 tells a mark of UTF-32 from one of UTF-16 by neither: it reads
    // FF FE 00 00 as UTF-16LE and 00 00 FE FF as UTF-8, and so reads nothing.
    if (starts({0xFF, 0xFE, 0, 0}))
        return {"UTF-32LE", 4, 4, false, false};
    if (starts({0, 0, 0xFE, 0xFF}))
        return {"UTF-32BE", 4, 4, false, false};
    if (starts({0, 0, 0, '<'}))
        return {"UTF-32BE", 4, 0, true, true};
    // libxml2 takes this for UCS-4 and converts it as big-endian: it fails.
    if (starts({'<', 0, 0, 0}))
        return {"UTF-32LE", 4, 0, true, false};
    if (starts({0, 0, '<', 0}))
        return {"UCS-4 in the byte order 2143", 4, 0, true, false};
    if (starts({0, '<', 0, 0}))
        return {"UCS-4 in the byte order 3412", 4, 0, true, false};
    if (starts({0, '<', 0, '?'}))
        return {"UTF-16BE", 2, 0, true, true};
    if (starts({'<', 0, '?', 0}))
        return {"UTF-16LE", 2, 0, true, true};
    if (starts({0xFF, 0xFE}))
        return {"UTF-16LE", 2, 2, true, true};
    if (starts({0xFE, 0xFF}))
        return {"UTF-16BE", 2, 2, true, true};
    // No mark and no declaration: libxml2 reads such bytes as UTF-8 and
    // stops at the first zero. Only the zeros tell the encoding.
    if (bytes.size() < 4)
        return {};
    const bool zero[4] = {at(0) == 0, at(1) == 0, at(2) == 0, at(3) == 0};
    if (!zero[0] && zero[1] && zero[2] && zero[3])
        return {"UTF-32LE", 4, 0, false, false};
    if (zero[0] && zero[1] && zero[2] && !zero[3])
        return {"UTF-32BE", 4, 0, false, false};
    if (!zero[0] && zero[1] && !zero[2] && zero[3])
        return {"UTF-16LE", 2, 0, false, false};
    if (zero[0] && !zero[1] && zero[2] && !zero[3])
        return {"UTF-16BE", 2, 0, false, false};
    return {};
}

// Text in a wide layout as UTF-8, read as libxml2 reads it when it checks a
// file against the DTD; null with the fault, naming the encoding, where
// libxml2 reads nothing or something else than was written.
std::optional<std::string> wideTextAsUtf8(std::string_view bytes, const WideLayout& layout, DtdEncodingFault& fault)
{
    if (!layout.shownByLibxml2 && layout.markBytes == 0) {
        fault.reason = "it is in " + layout.encoding + " without a byte-order mark or an XML declaration; save it " +
                       "with one of them";
        fault.line = 1;
        return std::nullopt;
    }
    if (!layout.readable) {
        fault.reason = "it is in " + layout.encoding + (layout.markBytes > 0 ? " with a byte-order mark" : "") +
                       "; save it in UTF-8 or UTF-16";
        fault.line = 1;
        return std::nullopt;
    }
    const std::string_view text = bytes.substr(layout.markBytes);
    std::optional<std::string> converted = convertToUtf8(text, layout.encoding, fault);
    if (!converted)
        return std::nullopt;
    // libxml2 passes over a declared UTF-8 or UTF-16 once it has read the
    // bytes' own encoding; any other name it reads the rest of the bytes in,
    // which holds only where that encoding reads them alike.
    const std::string declared = declaredEncoding(*converted);
    const std::string name = cp1252::toLower(declared);
    if (name.empty() || name == "utf-8" || name == "utf8" || name == "utf-16" || name == "utf16")
        return converted;
    const std::size_t declarationEnd = converted->find("?>") + 2;
    const std::size_t restAt = declarationEnd * layout.unit;
    DtdEncodingFault declaredFault;
    const std::optional<std::string> rest =
        restAt <= text.size() ? convertToUtf8(text.substr(restAt), declared, declaredFault) : std::nullopt;
    if (!rest || *rest != std::string_view(*converted).substr(declarationEnd)) {
        fault.reason = declaredFault.reason.rfind("unsupported", 0) == 0
                           ? declaredFault.reason
                           : "it is in " + layout.encoding + " but declares \"" + declared + "\"";
        fault.line = 1;
        return std::nullopt;
    }
    return converted;
}

} // namespace

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0, min = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
            min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
            min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view WithoutCutCharacter(std::string_view text)
{
    // Back to the lead byte of the last character, at most three bytes.
    std::size_t lead = text.size();
    for (int back = 0; back < 4 && lead > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[lead - 1]);
        --lead;
        if ((byte & 0xC0) != 0x80)
            break;
    }
    if (lead < text.size() && IsValidUtf8(text.substr(lead)))
        return text;
    return lead < text.size() && static_cast<unsigned char>(text[lead]) >= 0xC0 ? text.substr(0, lead) : text;
}

std::optional<std::string> DtdTextAsUtf8(std::string_view bytes, DtdEncodingFault& fault)
{
    fault = {};
    if (const WideLayout wide = wideLayoutOf(bytes); !wide.encoding.empty())
        return wideTextAsUtf8(bytes, wide, fault);
    bool bom = false;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        bom = true;
    }
    const std::string declared = declaredEncoding(bytes);
    const std::string encoding = cp1252::toLower(declared);
    if (!namesUtf(encoding) && !namesWindows1252(encoding))
        return convertToUtf8(bytes, declared, fault);
    if (!namesWindows1252(encoding) && IsValidUtf8(bytes)) {
        if (!bom)
            return std::nullopt;
        return std::string(bytes);
    }
    return cp1252::toUtf8(bytes);
}

} // namespace tarnwick
