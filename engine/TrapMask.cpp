/*
 * Compiles a trap mask text into per-column acceptance sets and a skip table, then matches report
 * lines either at fixed columns or floating along the line. Compile must run before any match.
 * Both walks visit only the ops, which are column 0 and each non-blank column. They track the "|"
 * columns in one orState: 1 before any has been visited, 2 once one held a digit, and 0 when they
 * held only non-digits. GetKeyTest and GetFloatAnchor read the same tables for the index and for
 * placing fields.
 */
#include "engine/TrapMask.h"

#include "engine/TrapCharClasses.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarnwick {

namespace {

// Each byte c is bit c & 63 of word c >> 6; byte 200, for example, is bit 8 of word 3.
TrapColumnTest MakeTest(unsigned char b, bool caseSensitive)
{
    const TrapCharClasses& cc = GetTrapCharClasses();
    TrapColumnTest t;
    auto accept = [&](auto pred) {
        for (int c = 0; c < 256; ++c)
            if (pred(static_cast<unsigned char>(c)))
                t.accept[c >> 6] |= std::uint64_t{1} << (c & 63);
    };
    switch (b) {
    case kTrapAny:
        t.kind = TrapColumnTest::Any;
        accept([](unsigned char) { return true; });
        break;
    // NumericOr accepts every byte here; its digit rule is applied by the walks through orState,
    // not by the set.
    case kTrapNumericOr:
        t.kind = TrapColumnTest::NumericOr;
        accept([](unsigned char) { return true; });
        break;
    case kTrapBlank:
        t.kind = TrapColumnTest::Blank;
        accept([&](unsigned char c) { return cc.space[c]; });
        break;
    case kTrapLetter:
        // The accented letters of code page 437 pass as well: OEM reports keep them.
        accept([&](unsigned char c) { return cc.letter[c] || (c >= 0x80 && c <= 0xA8); });
        break;
    case kTrapDigit:
        accept([&](unsigned char c) { return cc.digit[c]; });
        break;
    case kTrapNonBlank:
        accept([&](unsigned char c) { return !cc.space[c]; });
        break;
    // Compile has already upper-cased b for case-insensitive masks, so accepting every byte whose
    // upper-case form is b lets both cases of a letter pass.
    default:
        if (caseSensitive)
            accept([&](unsigned char c) { return c == b; });
        else
            accept([&](unsigned char c) { return cc.upper[c] == b; });
        break;
    }
    // Recording the one accepted byte lets the floating walk slide with memchr instead of testing
    // each byte.
    int count = 0, last = -1;
    for (int c = 0; c < 256; ++c)
        if (t.Accepts(static_cast<unsigned char>(c))) {
            ++count;
            last = c;
        }
    if (count == 1)
        t.single = last;
    return t;
}

// Counts the accepted bytes, which GetKeyTest uses to rank columns by how few bytes pass.
int PopCount(const TrapColumnTest& t)
{
    int n = 0;
    for (auto w : t.accept)
        n += std::popcount(w);
    return n;
}

} // namespace

void CTrapMask::Reset()
{
    m_compiled = false;
    m_bytes.clear();
    m_skip.clear();
    m_testOf.clear();
    m_tests.clear();
    m_ops.clear();
    m_firstNonBlank = 0;
}

void CTrapMask::Compile(std::string_view text, bool caseSensitive)
{
    Reset();
    m_compiled = true;
    if (text.size() > static_cast<size_t>(kMaxMaskColumns))
        text = text.substr(0, kMaxMaskColumns);
    // Trailing blank columns (a NUL counts as one) are no part of the compiled
    // mask: the floating walk starts at the first non-blank column, which must exist.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    const int n = static_cast<int>(text.size());
    const TrapCharClasses& cc = GetTrapCharClasses();

    m_bytes.resize(n);
    m_skip.assign(std::max(n, 1), 0);
    m_testOf.assign(n, 0);

    int j = 0;
    bool seen = false;
    // Walking right to left, j is the distance to the next non-blank column. Each non-blank
    // column's skip is therefore the step to the next one, and the last gets 0, which ends the
    // walks. For "A  B", skip[0] is 3 and skip[3] is 0.
    for (int i = n - 1; i >= 0; --i) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == 0)
            b = kTrapAny;
        // The kTrapBlank byte is left as it is, while every other byte goes through the upper-case
        // map.
        if (!caseSensitive && b != kTrapBlank)
            b = cc.upper[b];
        m_bytes[i] = static_cast<char>(b);
        if (b == kTrapAny) {
            ++j;
            m_skip[i] = 0;
        } else {
            m_skip[i] = seen ? j : 0;
            j = 1;
            seen = true;
        }
    }
    // When column 0 is blank, its skip becomes the step to the first non-blank column: for "  B",
    // j ends at 3 and skip[0] is 2. An empty mask keeps its single entry at 0.
    if (n == 0 || static_cast<unsigned char>(m_bytes[0]) == kTrapAny)
        m_skip[0] = j - 1 > 0 ? j - 1 : 0;

    // One test per distinct compiled byte.
    std::array<int, 256> testIndex;
    testIndex.fill(-1);
    // m_testOf is 8-bit, which holds any index here because there are at most 256 distinct bytes.
    for (int i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(m_bytes[i]);
        if (testIndex[b] < 0) {
            testIndex[b] = static_cast<int>(m_tests.size());
            m_tests.push_back(MakeTest(b, caseSensitive));
        }
        m_testOf[i] = static_cast<std::uint8_t>(testIndex[b]);
    }

    // The columns the walks visit: column 0 and every non-blank column.
    m_firstNonBlank = n;
    for (int i = 0; i < n; ++i) {
        const bool blank = static_cast<unsigned char>(m_bytes[i]) == kTrapAny;
        if (!blank && m_firstNonBlank == n)
            m_firstNonBlank = i;
        if (i == 0 || !blank)
            m_ops.push_back(Op{static_cast<std::uint16_t>(i), m_testOf[i], 0});
    }
    // Ops are scanned from the end so that each records what holds for itself and every later op:
    // for "A |" the "|" op gets 3 and the "A" op gets 2.
    bool allAllowed = true;
    bool hasBar = false;
    for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) {
        const auto kind = m_tests[it->test].kind;
        if (kind == TrapColumnTest::NumericOr)
            hasBar = true;
        else if (kind != TrapColumnTest::Any && kind != TrapColumnTest::Blank)
            allAllowed = false;
        it->pastEnd = static_cast<std::uint8_t>((allAllowed ? 1 : 0) | (hasBar ? 2 : 0));
    }
}

int CTrapMask::Skip(int column) const
{
    return column >= 0 && column < static_cast<int>(m_skip.size()) ? m_skip[column] : 0;
}

inline bool CTrapMask::TestColumn(int column, unsigned char c, int& orState) const
{
    const TrapColumnTest& t = m_tests[m_testOf[column]];
    // A "|" column never rejects a byte. A digit sets orState to 2 for good, and a non-digit sets
    // it to 0 only while it is still 1, so a later digit can still lift 0 to 2.
    if (t.kind == TrapColumnTest::NumericOr) {
        if (GetTrapCharClasses().digit[c])
            orState = 2;
        else if (orState == 1)
            orState = 0;
        return true;
    }
    return t.Accepts(c);
}

// Used once the line has ended: blank columns pass, a "|" column passes only if an earlier "|"
// column saw a digit, and any other test fails.
inline bool CTrapMask::PassesPastEnd(int column, int orState) const
{
    switch (m_tests[m_testOf[column]].kind) {
    case TrapColumnTest::Any:
    case TrapColumnTest::Blank:
        return true;
    case TrapColumnTest::NumericOr:
        return orState == 2;
    default:
        return false;
    }
}

bool CTrapMask::MatchFixed(std::string_view line) const
{
    if (!m_compiled)
        return false;
    // An empty compiled mask matches every line.
    if (m_bytes.empty())
        return true;
    int orState = 1;
    const size_t len = line.size();
    const TrapColumnTest* tests = m_tests.data();
    size_t k = 0;
    for (; k < m_ops.size(); ++k) {
        const Op& op = m_ops[k];
        // Ops are in column order, so once one lies past the line's end, all later ones do too,
        // and that op's pastEnd bits decide them all.
        if (op.column >= len)
            break;
        // The op carries its column's test: one look-up less for every column of every line.
        const TrapColumnTest& t = tests[op.test];
        const auto c = static_cast<unsigned char>(line[op.column]);
        if (t.kind == TrapColumnTest::NumericOr) {
            if (GetTrapCharClasses().digit[c])
                orState = 2;
            else if (orState == 1)
                orState = 0;
        } else if (!t.Accepts(c)) {
            return false;
        }
    }
    // For the mask "A |" and the line "A", the "A" op passes and the "|" op lies past the end with
    // pastEnd 3; since no digit was seen (orState 1), the line fails.
    if (k < m_ops.size()) {
        const unsigned pe = m_ops[k].pastEnd;
        if (!(pe & 1U))
            return false;
        if ((pe & 2U) && orState != 2)
            return false;
    }
    // orState 0 means every "|" column visited held a non-digit, so the line fails; a mask without
    // "|" leaves it at 1 and passes.
    return orState != 0;
}

bool CTrapMask::MatchFloating(std::string_view line, CMatchOffsetArray* offsets) const
{
    if (!m_compiled)
        return false;
    const int n = static_cast<int>(m_bytes.size());
    if (n == 0)
        return true;
    if (offsets)
        offsets->SetAt(0, 0);

    // p is the mask column, x the line position, k the next offset slot, and run the number of
    // adjacent columns of the current word matched so far, so a failure mid-word can rewind.
    int p = m_firstNonBlank;
    int x = 0;
    int k = 1;
    int orState = 1;
    int run = 0;
    int step = 1;
    const int len = static_cast<int>(line.size());
    // The loop ends at the line's end, or when step is 0, which the skip table gives only after
    // the last non-blank column.
    while (x < len && step > 0) {
        if (TestColumn(p, static_cast<unsigned char>(line[x]), orState)) {
            if (p > 0) {
                if (offsets) {
                    offsets->SetAt(k, x);
                    offsets->SetAt(k + 1, 0);
                }
                ++k;
            }
            step = m_skip[p];
            p += step;
            run = step == 1 ? run + 1 : 0;
            ++x;
        } else if (run == 0) {
            // Slide to the next character the column accepts.
            const TrapColumnTest& t = m_tests[m_testOf[p]];
            ++x;
            // x can equal len here, which makes a zero-length search and leaves x at len.
            if (t.single >= 0) {
                const void* hit = std::memchr(line.data() + x, t.single, static_cast<size_t>(len - x));
                x = hit ? static_cast<int>(static_cast<const char*>(hit) - line.data()) : len;
            } else {
                while (x < len && !t.Accepts(static_cast<unsigned char>(line[x])))
                    ++x;
            }
        } else {
            // Back to the word's first column; the line position stays.
            p -= run;
            k = std::max(k - run, 1);
            run = 0;
        }
    }
    // Mask columns left after the line ends must pass as past-end columns; their offset slots get
    // positions that count on beyond the line's end.
    while (p < n && step > 0) {
        if (!PassesPastEnd(p, orState))
            return false;
        step = m_skip[p];
        p += step;
        if (offsets) {
            offsets->SetAt(k, x);
            offsets->SetAt(k + 1, 0);
        }
        ++k;
        ++x;
    }
    return orState != 0;
}

// anchor is the index, among column 0 and the non-blank columns, of the last one at or before
// column, and offset is the distance from it; for mask "A  B" and column 5, anchor is 1 and offset
// is 2.
void CTrapMask::GetFloatAnchor(const CMatchOffsetArray& offsets, int column, int& anchor, int& offset,
                               int& endAnchor) const
{
    const int n = static_cast<int>(m_bytes.size());
    const int last = std::min(n - 1, column);
    int count = 0;
    int anchorColumn = 0;
    for (int i = 0; i <= last; ++i) {
        if (i == 0 || static_cast<unsigned char>(m_bytes[i]) != kTrapAny) {
            ++count;
            anchorColumn = i;
        }
    }
    anchor = count - 1;
    offset = column - anchorColumn;
    endAnchor = anchor;
    // An empty mask gives anchor -1 and leaves endAnchor at -1.
    if (anchor < 0)
        return;
    // Moves forward from anchor through the recorded offsets, stopping at the zero slot, until one
    // jumps more than one position past the one before; offsets 5, 6, 7, 12 from anchor 1 give
    // endAnchor 4.
    for (int j = anchor; j + 1 < kMatchOffsetCount && offsets.GetAt(j + 1) > 0; ++j) {
        if (offsets.GetAt(j + 1) > offsets.GetAt(j) + 1) {
            endAnchor = j + 1;
            break;
        }
    }
}

bool CTrapMask::GetKeyTest(KeyTest& key) const
{
    if (!m_compiled || m_bytes.empty())
        return false;
    int best = -1;
    int bestCount = 257;
    // Any and "|" columns accept every byte and so cannot rule a line out; among the rest, the
    // fewest accepted bytes wins, the leftmost on a tie.
    for (size_t k = 0; k < m_ops.size(); ++k) {
        const TrapColumnTest& t = m_tests[m_ops[k].test];
        if (t.kind == TrapColumnTest::Any || t.kind == TrapColumnTest::NumericOr)
            continue;
        const int count = PopCount(t);
        if (count < bestCount) {
            bestCount = count;
            best = static_cast<int>(k);
        }
    }
    // A column that still accepts all 256 bytes cannot rule any line out.
    if (best < 0 || bestCount >= 256)
        return false;
    const Op& op = m_ops[best];
    key.column = op.column;
    key.test = &m_tests[op.test];
    // Only a Blank column lets a line shorter than the key column pass, in line with
    // PassesPastEnd.
    key.passesPastEnd = m_tests[op.test].kind == TrapColumnTest::Blank;
    return true;
}

} // namespace tarnwick
