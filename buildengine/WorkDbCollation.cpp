/*
 * Compares UTF-8 texts as Windows-1252 bytes, ignoring case. NextAs1252 decodes one UTF-8 sequence
 * from the lead byte's bit pattern and maps the code point to a Windows-1252 byte. The comparison
 * lowercases each byte pair and compares them as unsigned values. Collate adapts this to SQLite's
 * collation callback, which RegisterWin1252Collation installs on a connection.
 */
#include "buildengine/WorkDbCollation.h"

#include "core/Win1252.h"

namespace tarnwick {

namespace {

// Decodes one UTF-8 character at pos (advancing it) into its Windows-1252 byte.
unsigned char NextAs1252(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        // A stray continuation byte or a lead of 0xF8 or above consumes just that one byte.
        return static_cast<unsigned char>(cp1252::kReplacement);
    }
    for (int i = 0; i < extra; ++i) {
        // In a truncated sequence the offending byte is not consumed, so the next call decodes
        // from it.
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
            return static_cast<unsigned char>(cp1252::kReplacement);
        // For example, "é" is C3 A9: code = (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    const auto byte = cp1252::fromUnicode(code);
    return byte ? *byte : static_cast<unsigned char>(cp1252::kReplacement);
}

int Collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return CompareUtf8As1252NoCase(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

} // namespace

int CompareUtf8As1252NoCase(std::string_view a, std::string_view b)
{
    size_t posA = 0;
    size_t posB = 0;
    while (posA < a.size() && posB < b.size()) {
        const unsigned char ca = cp1252::toLower(NextAs1252(a, posA));
        const unsigned char cb = cp1252::toLower(NextAs1252(b, posB));
        // Unsigned bytes put letters at 0x80 and above after all ASCII characters.
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the longer sorts later; for example, "ab" compared
    // with "abc" gives -1.
    if (posA < a.size())
        return 1;
    if (posB < b.size())
        return -1;
    return 0;
}

int RegisterWin1252Collation(sqlite3* db)
{
    // SQLITE_UTF8 makes SQLite pass UTF-8 bytes to Collate; there is no user data and no
    // destructor.
    return sqlite3_create_collation_v2(db, kWin1252NoCase, SQLITE_UTF8, nullptr, &Collate, nullptr);
}

} // namespace tarnwick
