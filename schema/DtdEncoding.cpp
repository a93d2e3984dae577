#include "schema/DtdEncoding.h"

#include "core/Win1252.h"

namespace tarnwick {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding name of an XML or text declaration at the start; empty when
// there is none.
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
    return cp1252::toLower(declaration.substr(at, close - at));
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

std::optional<std::string> DtdTextAsUtf8(std::string_view bytes)
{
    bool bom = false;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        bom = true;
    }
    const std::string encoding = declaredEncoding(bytes);
    if (!namesWindows1252(encoding) && IsValidUtf8(bytes)) {
        if (!bom)
            return std::nullopt;
        return std::string(bytes);
    }
    return cp1252::toUtf8(bytes);
}

} // namespace tarnwick
