// The finder's work: whatever the text sought, a search costs a small constant
// times the bytes it reads, also case-blind where the file's letters fold like
// the text's but for its last one (126 "K" then "x" over a file of "k", its
// letters in other widths, "aaa…b" over "aaa…"), and so does each block
// between two looks of the probe, which is how long a Cancel waits. What it
// finds is what a plain matcher finds trying each letter's spellings at every
// byte, either way, from anywhere, with a block's seam inside a match.

#include "core/TextFind.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QList>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

constexpr std::size_t kBlock = CTextFinder::kBlock;
const std::string kKelvin = "\xE2\x84\xAA";

// By doubling: the tests are built without optimisation, and the files are large.
std::string Repeat(const std::string& piece, std::size_t times)
{
    if (times == 0)
        return {};
    std::string text = piece;
    std::size_t have = 1;
    for (; have * 2 <= times; have *= 2)
        text += text;
    return text + Repeat(piece, times - have);
}

std::string Utf8(char32_t code) { return QString::fromUcs4(&code, 1).toStdString(); }

// Every code point by its fold, where it has one of its own.
const std::unordered_map<char32_t, std::vector<char32_t>>& FoldClasses()
{
    static const auto classes = [] {
        std::unordered_map<char32_t, std::vector<char32_t>> byFold;
        for (char32_t code = 0; code <= 0x10FFFF; ++code)
            if (!(code >= 0xD800 && code <= 0xDFFF) && QChar::toCaseFolded(code) != code)
                byFold[QChar::toCaseFolded(code)].push_back(code);
        return byFold;
    }();
    return classes;
}

// The plain matcher: each letter of the text with every spelling of a letter
// that folds as it does, tried at every byte in turn.
class NaiveMatcher {
public:
    NaiveMatcher(const std::string& text, bool matchCase)
    {
        for (const uint code : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
            std::set<std::string> spellings{Utf8(code)};
            if (!matchCase) {
                const char32_t fold = QChar::toCaseFolded(static_cast<char32_t>(code));
                spellings.insert(Utf8(fold));
                if (const auto found = FoldClasses().find(fold); found != FoldClasses().end())
                    for (const char32_t other : found->second)
                        spellings.insert(Utf8(other));
            }
            m_letters.emplace_back(spellings.begin(), spellings.end());
        }
    }

    std::size_t MatchAt(const std::string& file, std::size_t at) const
    {
        const std::size_t begin = at;
        for (const auto& spellings : m_letters) {
            const auto spelling = std::find_if(spellings.begin(), spellings.end(), [&](const std::string& s) {
                return file.compare(at, s.size(), s) == 0 && at + s.size() <= file.size();
            });
            if (spelling == spellings.end())
                return 0;
            at += spelling->size();
        }
        return at - begin;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> All(const std::string& file) const
    {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> matches;
        bool first[256] = {};
        for (const std::string& spelling : m_letters.front())
            first[static_cast<unsigned char>(spelling.front())] = true;
        const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
        for (std::size_t at = 0, size = file.size(); at < size; ++at)
            if (first[bytes[at]])
                if (const std::size_t length = MatchAt(file, at))
                    matches.push_back({at, length});
        return matches;
    }

private:
    std::vector<std::vector<std::string>> m_letters;
};

// A match as its offset and length, for comparing and printing.
using Found = std::pair<std::uint64_t, std::uint64_t>;

std::optional<Found> Of(const std::optional<CTextFinder::Match>& match)
{
    return match ? std::optional<Found>(Found{match->offset, match->length}) : std::nullopt;
}

class FileFixture {
public:
    explicit FileFixture(const std::string& text) : m_path(m_dir.write("find.txt", text).string())
    {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~FileFixture() { ::close(m_fd); }
    FileFixture(const FileFixture&) = delete;
    FileFixture& operator=(const FileFixture&) = delete;
    int Fd() const { return m_fd; }

private:
    testsupport::TempDir m_dir;
    std::string m_path;
    int m_fd = -1;
};

struct MatchCase {
    const char* what;
    std::string sought;
    bool matchCase;
    std::string region; // placed in a file of dots: alone, at its end, and across a block's seam
};

std::vector<MatchCase> MatchCases()
{
    return {
        {"126 K then x over k, K and the Kelvin sign", Repeat("K", 126) + "x", false,
         Repeat("k", 130) + "x" + Repeat("k", 50) + Repeat("K", 60) + Repeat(kKelvin, 66) + "X" + Repeat("k", 125) +
             "y" + Repeat(kKelvin, 126) + "x"},
        {"126 Kelvin signs then x over k", Repeat(kKelvin, 126) + "x", false,
         Repeat("k", 300) + "x" + Repeat("K", 125) + "x" + Repeat("k", 127) + "X"},
        {"126 k then x over Kelvin signs", Repeat("k", 126) + "x", false,
         Repeat(kKelvin, 200) + "x" + Repeat(kKelvin, 125) + "kx" + Repeat(kKelvin, 10) + "x"},
        {"299 a then b over a", Repeat("a", 299) + "b", false,
         Repeat("a", 400) + "b" + Repeat("a", 298) + "B" + Repeat("A", 299) + "B"},
        {"299 a then b over a, match case", Repeat("a", 299) + "b", true,
         Repeat("a", 400) + "b" + Repeat("A", 299) + "b" + Repeat("a", 299) + "b"},
        {"ab 60 times then c over ab", Repeat("ab", 60) + "c", false,
         Repeat("ab", 200) + "c" + Repeat("AB", 61) + "C" + Repeat("aB", 59) + "c"},
        {"sigmas of every kind", Repeat("\xCF\x83", 20) + "x", false,
         Repeat("\xCF\x82\xCE\xA3", 30) + "x" + Repeat("\xCE\xA3", 19) + "x" + Repeat("\xCF\x82", 21) + "X"},
        {"a text that overlaps itself", "aBaBac", false, "abababababacababac ABABAC abababa"},
        {"every place of a short text", "aa", false, "aAaAa a \xC3\xA1" "A"},
        {"long s and s", "\xC5\xBFs", false, "s\xC5\xBFS\xC5\xBFs ss \xC5\xBF\xC5\xBF"},
        {"sky in every width", "sky", false, "\xC5\xBF\xC5\xBF" + kKelvin + "Y sKy \xC5\xBF" "k"},
        {"letters beyond the first plane", "\xF0\x90\x90\xA8\xF0\x90\x90\xA8x", false,
         "\xF0\x90\x90\x80\xF0\x90\x90\xA8\xF0\x90\x90\x80x \xF0\x90\x90\xA8x"},
        {"bytes that are no UTF-8 between letters", "kky", false,
         "\xE2" + kKelvin + "\x84ky \xE2\x84kky k\xC0\xABky \xED\xA0\x80kky \xF0\x90" "kky \xE2" + kKelvin +
             "ky \xC3kky \xF4\x90kky kk\xE2\x84"},
        {"a text that is no UTF-8", "\xFF" "a", false, "\xFF" "a \xEF\xBF\xBD" "A \xEF\xBF\xBD" "a"},
        {"match case keeps K and k apart", "KKKx", true, "kkkx KKKKx KK" + kKelvin + "x KKKX KKKx"},
        {"a letter cut short at the end", "k" + kKelvin, false, "kk kK \xE2\x84"},
    };
}

// The first match at or after from, and the last before before, as the plain matcher has them.
std::optional<Found> FirstFrom(const std::vector<Found>& all, std::uint64_t from)
{
    for (const auto& match : all)
        if (match.first >= from)
            return match;
    return std::nullopt;
}

std::optional<Found> LastBefore(const std::vector<Found>& all, std::uint64_t before)
{
    std::optional<Found> last;
    for (const auto& match : all)
        if (match.first < before)
            last = match;
    return last;
}

// Comparing the matchers' letters folded is comparing their spellings only if
// folding a fold changes nothing, as Qt's one-to-one folding has it.
TEST(TextFindMatchesTest, AFoldFoldsToItself)
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code)
        ASSERT_EQ(QChar::toCaseFolded(QChar::toCaseFolded(code)), QChar::toCaseFolded(code))
            << std::hex << static_cast<std::uint32_t>(code);
}

TEST(TextFindMatchesTest, EveryMatchIsThePlainMatchersFromAnywhereEitherWay)
{
    for (const MatchCase& c : MatchCases()) {
        SCOPED_TRACE(c.what);
        const NaiveMatcher naive(c.sought, c.matchCase);
        CTextFinder finder(c.sought, c.matchCase);
        // Alone, at the file's end, and across the seam of the first two
        // blocks with a block after it, so that a later seam can fall
        // anywhere in it either way.
        const std::string atSeam = std::string(kBlock - c.region.size() / 2, '.') + c.region;
        const std::string files[] = {c.region + " end", "..." + c.region, atSeam + std::string(kBlock + 1000, '.')};
        for (const std::string& file : files) {
            SCOPED_TRACE(file.size());
            const auto all = naive.All(file);
            ASSERT_FALSE(all.empty()) << "the case has something to find";
            FileFixture fixture(file);
            ASSERT_GE(fixture.Fd(), 0);
            // Each match in turn, either way (one more than the plain
            // matcher's at most, should the finder give one again).
            std::vector<Found> forward;
            for (auto match = Of(finder.Forward(fixture.Fd(), file.size(), 0));
                 match && forward.size() <= all.size();
                 match = Of(finder.Forward(fixture.Fd(), file.size(), match->first + 1)))
                forward.push_back(*match);
            EXPECT_EQ(forward, all);
            std::vector<Found> backward;
            for (auto match = Of(finder.Backward(fixture.Fd(), file.size(), file.size()));
                 match && backward.size() <= all.size();
                 match = Of(finder.Backward(fixture.Fd(), file.size(), match->first)))
                backward.push_back(*match);
            std::reverse(backward.begin(), backward.end());
            EXPECT_EQ(backward, all);
            // From places that put a later block's seam at the start of the
            // first match, inside it and at its end, and inside the last.
            std::vector<std::uint64_t> seams;
            for (const std::uint64_t j : {std::uint64_t{0}, std::uint64_t{1}, all.front().second / 2})
                seams.push_back(all.front().first + j);
            seams.push_back(all.front().first + all.front().second);
            seams.push_back(all.back().first + 1);
            seams.push_back(all.back().first + all.back().second - 1);
            for (const std::uint64_t seam : seams) {
                if (seam >= kBlock) {
                    const std::uint64_t from = seam - kBlock;
                    EXPECT_EQ(Of(finder.Forward(fixture.Fd(), file.size(), from)), FirstFrom(all, from))
                        << "from " << from;
                }
                if (seam + kBlock <= file.size()) {
                    const std::uint64_t before = seam + kBlock;
                    EXPECT_EQ(Of(finder.Backward(fixture.Fd(), file.size(), before)), LastBefore(all, before))
                        << "before " << before;
                }
            }
            // In a file of one block, from every byte near a match.
            if (file.size() < kBlock) {
                for (std::uint64_t at = 0; at <= file.size(); ++at) {
                    const bool near = std::any_of(all.begin(), all.end(), [at](const Found& match) {
                        return at + 4 >= match.first && at <= match.first + match.second + 4;
                    });
                    if (!near && file.size() > 1000)
                        continue;
                    EXPECT_EQ(Of(finder.Forward(fixture.Fd(), file.size(), at)), FirstFrom(all, at)) << "from " << at;
                    EXPECT_EQ(Of(finder.Backward(fixture.Fd(), file.size(), at)), LastBefore(all, at))
                        << "before " << at;
                }
            }
        }
    }
}

// A file of one letter that the text sought matches all along but for its
// last letter: the worst a matcher that starts anew at each byte meets.
TEST(TextFindWorkTest, ASearchCostsASmallConstantTimesTheBytesItReads)
{
    struct Case {
        const char* what;
        std::string fill;
        std::string sought;
        bool matchCase;
    };
    const Case cases[] = {
        {"126 K then x over k", "k", Repeat("K", 126) + "x", false},
        {"126 Kelvin signs then x over k", "k", Repeat(kKelvin, 126) + "x", false},
        {"126 k then x over Kelvin signs", kKelvin, Repeat("k", 126) + "x", false},
        {"126 capital sigmas then x over final sigmas", "\xCF\x82", Repeat("\xCE\xA3", 126) + "x", false},
        {"999 a then b over a", "a", Repeat("a", 999) + "b", false},
        {"999 A then b over a", "a", Repeat("A", 999) + "b", false},
        {"ab 60 times then c over ab", "ab", Repeat("ab", 60) + "c", false},
    };
    // Each letter of the file is folded once, each step back in the text
    // comes after a step forward, and bytes no match can begin with are passed
    // over once: at most three steps a byte.
    constexpr std::uint64_t kStepsPerByte = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = Repeat(c.fill, (2 * kBlock + 1000) / c.fill.size());
        FileFixture fixture(file);
        ASSERT_GE(fixture.Fd(), 0);
        CTextFinder finder(c.sought, c.matchCase);
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(forward ? "forward" : "backward");
            // The steps between two looks of the probe: how long a Cancel waits.
            std::uint64_t atLastLook = 0;
            std::uint64_t mostBetweenLooks = 0;
            int looks = 0;
            const auto probe = [&](std::uint64_t) {
                mostBetweenLooks = std::max(mostBetweenLooks, finder.Steps() - atLastLook);
                atLastLook = finder.Steps();
                ++looks;
                return true;
            };
            const auto match = forward ? finder.Forward(fixture.Fd(), file.size(), 0, probe)
                                       : finder.Backward(fixture.Fd(), file.size(), file.size(), probe);
            EXPECT_FALSE(match.has_value());
            EXPECT_EQ(looks, 2);
            EXPECT_GE(finder.BytesRead(), file.size());
            EXPECT_LE(finder.Steps(), kStepsPerByte * finder.BytesRead())
                << finder.Steps() << " steps for " << finder.BytesRead() << " bytes read";
            EXPECT_LE(mostBetweenLooks, kStepsPerByte * (kBlock + 4 * c.sought.size()))
                << mostBetweenLooks << " steps between two looks of the probe";
        }
    }
}

} // namespace
