// Trap matching with masks, lines and template relations made of arbitrary
// bytes: nothing may read outside a table or loop, and the index that rules
// templates out must never rule out one whose trap matches.

#include "engine/LevelArray.h"
#include "engine/TrapIndex.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

using namespace tarnwick;

// Builds up to eight templates from fuzzed bytes in one reused level array, builds a trap index
// over them, then runs each input line through every template's matching, floating-field,
// postal-code and relation calls. For each line, the index's set of matching levels, limited to
// the levels built, must equal the set found by asking each level directly; any difference aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const unsigned flags = data[0];
    // Input: flags, then up to 8 masks separated by NUL-free '\n', then lines after a '\x01'.
    const size_t split = input.find('\x01', 1);
    // For "\x05ab\ncd\x01xy", split is 6, masks is "ab\ncd" and lines is "xy".
    const std::string_view masks = input.substr(1, split == std::string_view::npos ? input.size() : split - 1);
    const std::string_view lines = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    // Allocated once and kept across runs, so ClearAll must wipe the previous input's templates
    // before new ones are set.
    static CLevelArray* levels = new CLevelArray;
    levels->ClearAll();
    levels->SetRelationsOn((flags & 4) == 0);
    int level = 0;
    size_t pos = 0;
    // The <= lets an empty or trailing empty piece still make a level: empty masks give one level
    // whose b is 0.
    while (pos <= masks.size() && level < 8) {
        size_t end = masks.find('\n', pos);
        if (end == std::string_view::npos)
            end = masks.size();
        const std::string_view mask = masks.substr(pos, end - pos);
        PlLevel& l = (*levels)[level];
        const int b = mask.empty() ? 0 : static_cast<unsigned char>(mask[0]);
        l.SetDefinition(level, "T", mask, b % 5, {std::string(lines.substr(0, 300))}, b, (b & 8) != 0, b * 7 - 30,
                        b * 13 - 50);
        l.SetMask(mask, (flags & 1) != 0);
        l.SetFloating(((flags >> (level % 8)) & 2) != 0);
        // Parents can be negative: b = 200 becomes -56 as a signed char, and -56 % 60 is -56.
        l.SetParent(static_cast<signed char>(b) % 60);
        l.SetDirection(b % 3 - 1);
        l.SetRelationship(b % 4 - 1);
        ++level;
        pos = end + 1;
    }
    levels->ResetRelationCache();
    const CTrapIndex index(*levels);

    pos = 0;
    while (pos < lines.size()) {
        size_t end = lines.find('\n', pos);
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(pos, end - pos);
        // Matching sees each line only up to its first NUL.
        const size_t nul = line.find('\0');
        if (nul != std::string_view::npos)
            line = line.substr(0, nul);
        LevelMask expected = 0;
        for (int i = 0; i < level; ++i) {
            const PlLevel& l = (*levels)[i];
            if ((i == 0 || l.IsUsed()) && l.Matches(line))
                expected |= LevelBit(i);
            CMatchOffsetArray offsets;
            l.MatchFloating(line, &offsets);
            // Columns before, inside and far past the line; the results are ignored, so only
            // out-of-range accesses count.
            for (int column : {-5, 0, 3, static_cast<int>(line.size()), 998, 2000}) {
                int anchor = 0, offset = 0, endAnchor = 0;
                l.GetFloatAnchor(offsets, column, anchor, offset, endAnchor);
                int start = 0, length = 0;
                l.PlaceFloatingField(line, anchor, offset, endAnchor, column, column, start, length);
            }
            l.CheckPostalCode(line);
            for (int last = -2; last < 52; last += 7)
                levels->IsLevelAllowed(i, last);
        }
        // LevelBit(level) - 1 keeps the bits of the levels built here, e.g. 0b111 for three
        // levels.
        if ((index.MatchingLevels(line) & ((LevelBit(level) - 1))) != expected)
            std::abort();
        pos = end + 1;
    }
    return 0;
}
