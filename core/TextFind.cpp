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

std::string Utf8Of(char32_t code)
{
    return QString::fromUcs4(&code, 1).toStdString();
}

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

} // namespace

CTextFinder::CTextFinder(std::string_view text, bool matchCase) : m_matchCase(matchCase)
{
    const QString letters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<char32_t> codes;
    for (const uint code : letters.toUcs4())
        codes.push_back(static_cast<char32_t>(code));
    for (const char32_t code : codes)
        m_letters.push_back({Utf8Of(code)});
    if (!matchCase && !codes.empty()) {
        // Without case, a letter matches every letter that folds as it does,
        // as Qt's case-blind comparison has it: its fold and whatever folds
        // to that (final sigma, the Kelvin sign, long s...). One pass over
        // the code points that have a case, each folded by a table lookup.
        std::vector<char32_t> folds;
        const auto add = [this](std::size_t letter, char32_t code) {
            std::string spelling = Utf8Of(code);
            std::vector<std::string>& spellings = m_letters[letter];
            if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end())
                spellings.push_back(std::move(spelling));
        };
        for (std::size_t i = 0; i < m_letters.size(); ++i) {
            folds.push_back(QChar::toCaseFolded(codes[i]));
            add(i, folds.back());
        }
        // The letters of the text by their fold, so that a long text costs
        // one lookup per code point, not one per letter.
        std::unordered_map<char32_t, std::vector<std::size_t>> byFold;
        for (std::size_t i = 0; i < folds.size(); ++i)
            byFold[folds[i]].push_back(i);
        for (char32_t other = 0; other <= kLastCased; ++other) {
            const char32_t fold = IsSurrogate(other) ? other : QChar::toCaseFolded(other);
            if (fold == other)
                continue;
            if (const auto found = byFold.find(fold); found != byFold.end())
                for (const std::size_t i : found->second)
                    add(i, other);
        }
    }
    // A match may take more bytes than the text: the blocks overlap by the longest.
    for (const auto& spellings : m_letters) {
        std::size_t longest = 0;
        for (const std::string& spelling : spellings)
            longest = std::max(longest, spelling.size());
        m_longest += longest;
        m_exact += spellings.front();
    }
    if (!m_letters.empty())
        for (const std::string& spelling : m_letters.front())
            m_firstByte[static_cast<unsigned char>(spelling.front())] = true;
}

std::size_t CTextFinder::MatchAt(const char* bytes, std::size_t available) const
{
    if (m_matchCase)
        return available >= m_exact.size() && std::memcmp(bytes, m_exact.data(), m_exact.size()) == 0 ? m_exact.size()
                                                                                                        : 0;
    std::size_t at = 0;
    for (const auto& spellings : m_letters) {
        bool matched = false;
        for (const std::string& spelling : spellings) {
            if (available - at >= spelling.size() && std::memcmp(bytes + at, spelling.data(), spelling.size()) == 0) {
                at += spelling.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            return 0;
    }
    return at;
}

std::optional<std::size_t> CTextFinder::Scan(const char* bytes, std::size_t available, std::size_t starts, bool last,
                                             std::size_t& length) const
{
    std::optional<std::size_t> found;
    std::size_t i = 0;
    while (i < starts) {
        std::size_t at = 0;
        if (m_matchCase) {
            // A match starting before `starts` lies within the bytes given.
            const std::size_t span = std::min(available, starts + m_exact.size() - 1) - i;
            const void* hit = ::memmem(bytes + i, span, m_exact.data(), m_exact.size());
            if (!hit)
                break;
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
        } else {
            while (i < starts && !m_firstByte[static_cast<unsigned char>(bytes[i])])
                ++i;
            if (i >= starts)
                break;
            at = i;
        }
        if (at >= starts)
            break;
        if (const std::size_t matched = MatchAt(bytes + at, available - at)) {
            found = at;
            length = matched;
            if (!last)
                return found;
        }
        i = at + 1;
    }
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
