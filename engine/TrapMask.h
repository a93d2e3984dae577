#pragma once
// A compiled trap mask: the mask bytes (upper-cased unless traps are
// case-sensitive), the skip table that lets the walks visit only the non-blank
// columns, and one 256-bit acceptance set per distinct column test, so that
// testing a column is a single table look-up and matching never allocates.

#include "engine/LevelTypes.h"
#include "engine/MatchOffsetArray.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Trap bytes of the mask alphabet (code page 1252 characters).
inline constexpr unsigned char kTrapAny = 0x20;
inline constexpr unsigned char kTrapLetter = 0xC3;
inline constexpr unsigned char kTrapDigit = 0xD1;
inline constexpr unsigned char kTrapNonBlank = 0xD8;
inline constexpr unsigned char kTrapBlank = 0xDF;
inline constexpr unsigned char kTrapNumericOr = 0x7C;

// The column test of one mask byte, as a set of the report bytes that pass it.
struct TrapColumnTest {
    enum Kind : std::uint8_t { Any, NumericOr, Blank, Other };
    std::array<std::uint64_t, 4> accept{};
    Kind kind = Other;
    int single = -1; // the one byte that passes, when only one does

    bool Accepts(unsigned char c) const { return (accept[c >> 6] >> (c & 63)) & 1U; }
};

class CTrapMask {
public:
    // No compiled mask: matches nothing.
    CTrapMask() = default;

    // Compiles the mask text; trailing spaces and NULs are dropped. Text longer than
    // kMaxMaskColumns is cut there, so the tables can never be overrun.
    void Compile(std::string_view text, bool caseSensitive);
    void Reset();

    bool IsCompiled() const { return m_compiled; }
    int Length() const { return static_cast<int>(m_bytes.size()); }
    const std::string& Bytes() const { return m_bytes; }
    // Skip entry of a column; 0 outside the mask.
    int Skip(int column) const;

    bool MatchFixed(std::string_view line) const;
    bool MatchFloating(std::string_view line, CMatchOffsetArray* offsets) const;

    // Where a field starting at column of the sample trap line sits relative to the
    // mask, given the offsets of matching the mask against that sample line.
    void GetFloatAnchor(const CMatchOffsetArray& offsets, int column, int& anchor, int& offset,
                        int& endAnchor) const;

    // A test that a matching line must pass at one column (a line shorter than the
    // column passes only when passesPastEnd), used to rule templates out cheaply
    // before the full walk. False when the mask has no such selective column.
    struct KeyTest {
        int column = 0;
        const TrapColumnTest* test = nullptr;
        bool passesPastEnd = false;
    };
    bool GetKeyTest(KeyTest& key) const;

private:
    struct Op {
        std::uint16_t column;
        std::uint8_t test;
        // The ops from this one to the end may stand past the line's end:
        // bit 0 all of them are blank traps, spaces or "|", bit 1 one of them is "|".
        std::uint8_t pastEnd;
    };

    bool TestColumn(int column, unsigned char c, int& orState) const;
    bool PassesPastEnd(int column, int orState) const;

    bool m_compiled = false;
    std::string m_bytes;
    std::vector<int> m_skip;
    std::vector<std::uint8_t> m_testOf;   // per column: index into m_tests
    std::vector<TrapColumnTest> m_tests;
    std::vector<Op> m_ops;                // column 0 and every non-blank column, in order
    int m_firstNonBlank = 0;
};

} // namespace tarnwick
