/*
 * Converts between Windows-1252 bytes and Unicode, in UTF-8 strings and QString, and answers
 * character-class and case questions from byte-indexed tables built at compile time. Every
 * conversion goes through toUnicode and fromUnicode: bytes below 0x80 and from 0xA0 up equal their
 * code point, and only 0x80 to 0x9F use a 32-entry table. appendUtf8 copies ASCII runs found by
 * asciiPrefix in bulk and encodes other bytes one at a time. fromUtf8 decodes and checks each
 * sequence itself, writing kReplacement for anything malformed or unmappable.
 */
#include "core/Win1252.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick {

namespace cp1252 {

namespace {

// Code points of bytes 0x80 to 0x9F, indexed by byte minus 0x80; fromUnicode searches it linearly
// for the reverse direction.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bit flags combined in one byte per character in kClasses; one byte may carry several of them.
enum : std::uint8_t {
    kUpper = 1, kLower = 2, kDigit = 4, kSpace = 8, kPunct = 16, kCntrl = 32, kBlank = 64, kXDigit = 128
};

constexpr bool inRange(int c, int lo, int hi) { return c >= lo && c <= hi; }

// The if-else chain gives each byte exactly one of upper, lower, digit, space, control or punct;
// the later tests add bits on their own. Example 0x09: the chain gives kSpace, then control and
// blank are added, so its entry is 8|32|64 = 104.
constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t f = 0;
        if (inRange(c, 0x41, 0x5A) || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F ||
            inRange(c, 0xC0, 0xD6) || inRange(c, 0xD8, 0xDE))
            f |= kUpper;
        else if (inRange(c, 0x61, 0x7A) || c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E ||
                 c == 0xAA || c == 0xB5 || c == 0xBA || inRange(c, 0xDF, 0xF6) || inRange(c, 0xF8, 0xFF))
            f |= kLower;
        else if (inRange(c, 0x30, 0x39))
            f |= kDigit;
        else if (inRange(c, 0x09, 0x0D) || c == 0x20 || c == 0xA0)
            f |= kSpace;
        else if (c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)
            f |= kCntrl;
        else
            f |= kPunct; // every other printable byte: ASCII marks, typographic signs, superscripts
        if (inRange(c, 0x09, 0x0D))
            f |= kCntrl;
        if (c == 0x20 || c == 0x09)
            f |= kBlank;
        // Hexadecimal digits are 0-9, A-F and a-f only, never any byte above 0x7F.
        if (inRange(c, 0x30, 0x39) || inRange(c, 0x41, 0x46) || inRange(c, 0x61, 0x66))
            f |= kXDigit;
        t[c] = f;
    }
    return t;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

// Lower-case bytes a-z and 0xE0-0xFE (not 0xF7) move down by 0x20, three bytes move down by 0x10,
// and 0xFF maps to 0x9F. makeLowerMap applies exactly the reverse rules, so each changed byte
// round-trips. A lower byte with no pair, such as 0xDF, maps to itself.
constexpr std::array<unsigned char, 256> makeUpperMap()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int u = c;
        if (inRange(c, 0x61, 0x7A) || (inRange(c, 0xE0, 0xFE) && c != 0xF7))
            u = c - 0x20;
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            u = c - 0x10;
        else if (c == 0xFF)
            u = 0x9F;
        t[c] = static_cast<unsigned char>(u);
    }
    return t;
}

constexpr std::array<unsigned char, 256> makeLowerMap()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int l = c;
        if (inRange(c, 0x41, 0x5A) || (inRange(c, 0xC0, 0xDE) && c != 0xD7))
            l = c + 0x20;
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            l = c + 0x10;
        else if (c == 0x9F)
            l = 0xFF;
        t[c] = static_cast<unsigned char>(l);
    }
    return t;
}

constexpr std::array<unsigned char, 256> kUpperMap = makeUpperMap();
constexpr std::array<unsigned char, 256> kLowerMap = makeLowerMap();

// Writes at most three bytes: its callers pass only toUnicode results, which stay below 0x10000.
// Example 0xE9: 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 = 0xA9.
void appendCodePointUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

// Code points 0x80 to 0x9F and any above 0xFF succeed only when they are an entry of kHigh; the
// linear search returns that entry's byte.
std::optional<unsigned char> fromUnicode(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::size_t asciiPrefix(std::string_view text)
{
    // Eight bytes at a time: report text is mostly ASCII, which UTF-8 shares.
    const char* const begin = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    // Eight bytes per step: one mask tests the top bit of each byte, and memcpy reads the word
    // without an aligned load. The byte loop then finds the exact position inside the failing word
    // or in a tail shorter than eight. Example: ten ASCII bytes then 0xC3 stop the word loop at i
    // = 8, and the byte loop ends at 10.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < n && static_cast<unsigned char>(begin[i]) < 0x80)
        ++i;
    return i;
}

bool isAscii(std::string_view text)
{
    return asciiPrefix(text) == text.size();
}

void appendUtf8(std::string& out, std::string_view text)
{
    // Alternates a bulk append of the ASCII prefix with encoding the following run of high bytes
    // until the input is used up.
    while (!text.empty()) {
        const std::size_t ascii = asciiPrefix(text);
        out.append(text.data(), ascii);
        text.remove_prefix(ascii);
        // A run of other bytes, each two or three bytes in UTF-8.
        while (!text.empty() && static_cast<unsigned char>(text.front()) >= 0x80) {
            appendCodePointUtf8(out, toUnicode(static_cast<unsigned char>(text.front())));
            text.remove_prefix(1);
        }
    }
}

std::string toUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::string fromUtf8(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    const std::size_t n = in.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // Lead bytes 0xC2-0xDF start two-byte, 0xE0-0xEF three-byte and 0xF0-0xF4 four-byte
        // sequences; any other byte of 0x80 or above becomes one kReplacement. minimum rejects
        // longer-than-needed forms: 0xE0 0x80 0x80 decodes to 0, below 0x800.
        if (b0 >= 0xC2 && b0 <= 0xDF) { extra = 1; cp = b0 & 0x1F; minimum = 0x80; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { extra = 2; cp = b0 & 0x0F; minimum = 0x800; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { extra = 3; cp = b0 & 0x07; minimum = 0x10000; }
        else { out.push_back(kReplacement); ++i; continue; }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
        }
        // When a continuation byte is missing, j stops at the offending byte, which is then read
        // again as a new lead, so 0xC3 followed by 'A' gives "?A".
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = ok ? j : std::max(j, i + 1);
            continue;
        }
        // A valid code point without a Windows-1252 byte also becomes kReplacement; every
        // four-byte sequence does, as kHigh holds only 16-bit values.
        auto byte = fromUnicode(cp);
        out.push_back(byte ? static_cast<char>(*byte) : kReplacement);
        i = j;
    }
    return out;
}

bool holdsUtf8(std::string_view utf8)
{
    if (isAscii(utf8))
        return true;
    // Each character becomes one byte, kReplacement where it has none: a text
    // held whole keeps as many of them as it had.
    const std::string bytes = fromUtf8(utf8);
    // A '?' in the input stays '?', so only an extra one marks a lost character. Example: "a?"
    // followed by a four-byte character has one '?' in and two out, giving false.
    return std::count(bytes.begin(), bytes.end(), kReplacement) ==
           std::count(utf8.begin(), utf8.end(), kReplacement);
}

QString toQString(std::string_view text)
{
    // One UTF-16 unit per byte, since every toUnicode result is below 0x10000; the string is sized
    // up front and filled through data().
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* p = out.data();
    for (char ch : text)
        *p++ = QChar(static_cast<char16_t>(toUnicode(static_cast<unsigned char>(ch))));
    return out;
}

std::string fromQString(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character above 0xFFFF, which has no byte, so it gives a single
        // kReplacement rather than two.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        auto byte = fromUnicode(c.unicode());
        out.push_back(byte && !c.isSurrogate() ? static_cast<char>(*byte) : kReplacement);
    }
    return out;
}

std::optional<std::string> fromQStringExact(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        // Any surrogate, paired or lone, makes the whole text fail at the first one found.
        const auto byte = c.isSurrogate() ? std::nullopt : fromUnicode(c.unicode());
        if (!byte)
            return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

QString missingCharacters(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        const bool held = !c.isSurrogate() && fromUnicode(c.unicode());
        // The contains check keeps each missing character once; a pair is judged by its high
        // surrogate alone, which never has a byte.
        if (!held && !out.contains(character))
            out += character;
    }
    return out;
}

// Each class test is one table lookup and mask; isAlpha and isAlnum accept any of several bits.
bool isUpper(unsigned char c) { return kClasses[c] & kUpper; }
bool isLower(unsigned char c) { return kClasses[c] & kLower; }
bool isAlpha(unsigned char c) { return kClasses[c] & (kUpper | kLower); }
bool isDigit(unsigned char c) { return kClasses[c] & kDigit; }
bool isAlnum(unsigned char c) { return kClasses[c] & (kUpper | kLower | kDigit); }
bool isSpace(unsigned char c) { return kClasses[c] & kSpace; }
bool isBlank(unsigned char c) { return kClasses[c] & kBlank; }
bool isPunct(unsigned char c) { return kClasses[c] & kPunct; }
bool isCntrl(unsigned char c) { return kClasses[c] & kCntrl; }
bool isXDigit(unsigned char c) { return kClasses[c] & kXDigit; }

unsigned char toUpper(unsigned char c) { return kUpperMap[c]; }
unsigned char toLower(unsigned char c) { return kLowerMap[c]; }

void makeUpper(std::string& text)
{
    // The char overload from the header casts through unsigned char, so bytes above 0x7F index the
    // table correctly.
    for (char& ch : text)
        ch = toUpper(ch);
}

void makeLower(std::string& text)
{
    for (char& ch : text)
        ch = toLower(ch);
}

std::string toUpper(std::string_view text)
{
    std::string out(text);
    makeUpper(out);
    return out;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    makeLower(out);
    return out;
}

int compareNoCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Lower-cased bytes are compared as unsigned values, so high bytes sort after ASCII. With
        // a shared prefix the shorter text sorts first: "ab" before "AbC".
        const int ca = kLowerMap[static_cast<unsigned char>(a[i])];
        const int cb = kLowerMap[static_cast<unsigned char>(b[i])];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The size test skips the byte loop entirely for texts of different length.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

} // namespace cp1252

} // namespace tarnwick
