#include "core/TextFind.h"

#include "core/ReadAt.h"

#include <QList>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace tarnwick {

namespace {

// No letter beyond the first two planes has a case (the tests hold Qt's
// folding to that): the search for letters that fold alike ends there.
constexpr char32_t kLastCased = 0x1FFFF;
// What bytes that are no UTF-8 of a letter read as: equal to no letter.
constexpr char32_t kNoLetter = 0xFFFFFFFF;

std::string Utf8Of(char32_t code)
{
    return QString::fromUcs4(&code, 1).toStdString();
}

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// The letter whose UTF-8 begins at bytes[0], its length in size; kNoLetter
// and 1 byte where none does (overlong, a surrogate, cut short, a stray
// continuation byte), so that the next byte is looked at as a letter's start.
// A letter's bytes after its first are never a letter's first byte: every
// place a letter of the text's could begin is reached.
char32_t Decode(const unsigned char* bytes, std::size_t available, std::size_t& size)
{
    size = 1;
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return lead;
    std::size_t more = 0;
    char32_t code = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return kNoLetter;
    }
    if (available <= more || bytes[1] < low || bytes[1] > high)
        return kNoLetter;
    code = (code << 6) | (bytes[1] & 0x3Fu);
    for (std::size_t k = 2; k <= more; ++k) {
        if ((bytes[k] & 0xC0u) != 0x80u)
            return kNoLetter;
        code = (code << 6) | (bytes[k] & 0x3Fu);
    }
    size = more + 1;
    return code;
}

std::size_t Utf8Length(char32_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; }

} // namespace

CTextFinder::CTextFinder(std::string_view text, bool matchCase) : m_matchCase(matchCase)
{
    const QString letters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<char32_t> codes;
    for (const uint code : letters.toUcs4())
        codes.push_back(static_cast<char32_t>(code));
    for (const char32_t code : codes)
        m_exact += Utf8Of(code);
    if (matchCase || codes.empty()) {
        m_longest = m_exact.size();
        return;
    }
    // Without case, a letter matches every letter that folds as it does, as
    // Qt's case-blind comparison has it (final sigma, the Kelvin sign, long
    // s...): the file's letters and the text's are compared folded.
    for (char32_t code = 0; code < 0x80; ++code)
        m_asciiFolded[code] = QChar::toCaseFolded(code);
    std::unordered_map<char32_t, std::size_t> longestByFold; // the longest UTF-8 of a letter folding so
    for (const char32_t code : codes) {
        const char32_t fold = QChar::toCaseFolded(code);
        m_folded.push_back(fold);
        std::size_t& longest = longestByFold[fold];
        longest = std::max({longest, Utf8Length(code), Utf8Length(fold)});
    }
    m_firstByte[static_cast<unsigned char>(Utf8Of(codes.front()).front())] = true;
    m_firstByte[static_cast<unsigned char>(Utf8Of(m_folded.front()).front())] = true;
    // The other letters that fold alike, for the longest a match can be and
    // the bytes it can begin with: one pass over the code points that have a
    // case, each folded by a table lookup.
    for (char32_t other = 0; other <= kLastCased; ++other) {
        const char32_t fold = IsSurrogate(other) ? other : QChar::toCaseFolded(other);
        if (fold == other)
            continue;
        if (const auto found = longestByFold.find(fold); found != longestByFold.end())
            found->second = std::max(found->second, Utf8Length(other));
        if (fold == m_folded.front())
            m_firstByte[static_cast<unsigned char>(Utf8Of(other).front())] = true;
    }
    // A match may take more bytes than the text: the blocks overlap by the longest.
    for (const char32_t fold : m_folded)
        m_longest += longestByFold[fold];
    // Where to go back to in the text when the file's next letter differs.
    m_back.assign(m_folded.size(), 0);
    for (std::size_t i = 1, k = 0; i < m_folded.size(); ++i) {
        while (k > 0 && m_folded[i] != m_folded[k])
            k = m_back[k - 1];
        if (m_folded[i] == m_folded[k])
            ++k;
        m_back[i] = k;
    }
}

char32_t CTextFinder::Folded(char32_t code) const
{
    if (code < 0x80)
        return m_asciiFolded[code];
    return code == kNoLetter ? kNoLetter : QChar::toCaseFolded(code);
}

std::size_t CTextFinder::MatchAt(const char* bytes, std::size_t available) const
{
    if (m_matchCase)
        return available >= m_exact.size() && std::memcmp(bytes, m_exact.data(), m_exact.size()) == 0 ? m_exact.size()
                                                                                                        : 0;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t at = 0;
    for (const char32_t wanted : m_folded) {
        std::size_t size = 0;
        if (at >= available || Folded(Decode(from + at, available - at, size)) != wanted)
            return 0;
        at += size;
    }
    return at;
}

std::optional<std::size_t> CTextFinder::Scan(const char* bytes, std::size_t available, std::size_t starts, bool last,
                                             std::size_t& length)
{
    return m_matchCase ? ScanExact(bytes, available, starts, last, length)
                       : ScanFolded(bytes, available, starts, last, length);
}

std::optional<std::size_t> CTextFinder::ScanExact(const char* bytes, std::size_t available, std::size_t starts,
                                                  bool last, std::size_t& length) const
{
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < starts;) {
        // A match starting before `starts` lies within the bytes given.
        const std::size_t span = std::min(available, starts + m_exact.size() - 1) - i;
        const void* hit = ::memmem(bytes + i, span, m_exact.data(), m_exact.size());
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
        found = at;
        length = m_exact.size();
        if (!last)
            break;
        i = at + 1;
    }
    return found;
}

// One pass over the bytes, each letter folded once: after each letter the
// matcher holds how many of the text's letters the file's last letters
// match, and where each of them began. Matches come in the order they begin,
// since every one is as many letters long as the text.
std::optional<std::size_t> CTextFinder::ScanFolded(const char* bytes, std::size_t available, std::size_t starts,
                                                   bool last, std::size_t& length)
{
    // Locals, not members, in the loop: the compiler keeps them in registers,
    // which it cannot do for members the bytes read might alias.
    const auto* from = reinterpret_cast<const unsigned char*>(bytes);
    const std::size_t letters = m_folded.size();
    const char32_t* folded = m_folded.data();
    const std::size_t* back = m_back.data();
    const bool* firstByte = m_firstByte;
    const char32_t* asciiFolded = m_asciiFolded;
    m_begins.resize(letters);
    std::size_t* begins = m_begins.data();
    std::size_t slot = 0; // the ring's oldest entry, the next written
    std::size_t matched = 0;
    std::uint64_t steps = 0;
    std::optional<std::size_t> found;
    std::size_t i = 0;
    while (i < available) {
        if (matched == 0) {
            // No match under way: on to a byte one can begin with.
            const std::size_t skipped = i;
            while (i < starts && !firstByte[from[i]])
                ++i;
            steps += i - skipped;
            if (i >= starts)
                break;
        }
        std::size_t size = 1;
        const char32_t letter = from[i] < 0x80 ? asciiFolded[from[i]] : Folded(Decode(from + i, available - i, size));
        ++steps;
        while (matched > 0 && folded[matched] != letter) {
            matched = back[matched - 1];
            ++steps;
        }
        if (folded[matched] == letter)
            ++matched;
        begins[slot] = i;
        slot = slot + 1 == letters ? 0 : slot + 1;
        i += size;
        if (matched == letters) {
            const std::size_t begin = begins[slot];
            if (begin >= starts)
                break; // and so does every later one
            found = begin;
            length = i - begin;
            if (!last)
                break;
            matched = back[letters - 1];
        }
    }
    m_steps += steps;
    return found;
}

bool CTextFinder::Read(int fd, std::uint64_t offset, std::size_t count, std::size_t& got)
{
    m_buffer.resize(count);
    const long long read = ReadAt(fd, m_buffer.data(), count, offset);
    got = read < 0 ? 0 : static_cast<std::size_t>(read);
    if (read < 0)
        return false;
    m_read += got;
    return true;
}

bool CTextFinder::Begin()
{
    m_stopped = false;
    m_read = 0;
    m_steps = 0;
    return !IsEmpty();
}

bool CTextFinder::GoOn(const Probe& probe, std::uint64_t searched)
{
    if (!probe || probe(searched))
        return true;
    m_stopped = true;
    return false;
}

std::optional<CTextFinder::Match> CTextFinder::Forward(int fd, std::uint64_t size, std::uint64_t from,
                                                       const Probe& probe)
{
    if (!Begin())
        return std::nullopt;
    const std::size_t overlap = m_longest - 1;
    std::uint64_t position = from;
    while (position < size) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock + overlap, size - position));
        std::size_t got = 0;
        if (!Read(fd, position, count, got) || got == 0)
            return std::nullopt;
        const bool atEnd = position + got >= size;
        const std::size_t starts = atEnd ? got : std::min(got, kBlock);
        std::size_t length = 0;
        if (const auto at = Scan(m_buffer.data(), got, starts, false, length))
            return Match{position + *at, length};
        position += starts;
        if (position < size && !GoOn(probe, position - from))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<CTextFinder::Match> CTextFinder::Backward(int fd, std::uint64_t size, std::uint64_t before,
                                                        const Probe& probe)
{
    if (!Begin())
        return std::nullopt;
    const std::size_t overlap = m_longest - 1;
    std::uint64_t high = std::min(before, size);
    while (high > 0) {
        const std::uint64_t low = high > kBlock ? high - kBlock : 0;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(high - low + overlap, size - low));
        std::size_t got = 0;
        if (!Read(fd, low, count, got) || got == 0)
            return std::nullopt;
        std::size_t length = 0;
        if (const auto at = Scan(m_buffer.data(), got, static_cast<std::size_t>(std::min<std::uint64_t>(high - low, got)),
                                 true, length))
            return Match{low + *at, length};
        high = low;
        if (high > 0 && !GoOn(probe, std::min(before, size) - high))
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tarnwick
