/*
 * Builds Windows-1252 letter, digit and space classes and upper-case mappings for all 256 byte
 * values once, on first call; later calls return the same tables.
 */
#include "engine/TrapCharClasses.h"

#include "core/Win1252.h"

namespace tarnwick {

const TrapCharClasses& GetTrapCharClasses()
{
    static const TrapCharClasses classes = [] {
        TrapCharClasses t;
        for (int i = 0; i < 256; ++i) {
            const auto c = static_cast<unsigned char>(i);
            t.letter[i] = cp1252::isAlpha(c);
            t.digit[i] = cp1252::isDigit(c);
            t.space[i] = cp1252::isSpace(c);
            t.upper[i] = cp1252::toUpper(c);
        }
        return t;
    }();
    return classes;
}

} // namespace tarnwick
