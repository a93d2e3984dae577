/*
 * Maps the four class characters of a mask to the characters the trap editor shows, and back. The
 * object starts with the identity set; Assign checks a whole chosen set and either installs all
 * four or returns to the identity set, so m_display never holds a half-accepted set. ToDisplay and
 * ToMask then swap one character at a time, leaving alone any class that shows as itself.
 */
#include "inputui/TrapDisplayChars.h"

#include "core/SettingsKeys.h"
#include "engine/TrapMask.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr std::array<unsigned char, 4> kClasses = {kTrapLetter, kTrapBlank, kTrapNonBlank, kTrapDigit};

// A character a user can see and type: not a control byte, not a blank.
bool IsPrintable(unsigned char c)
{
    return c > 32 && c != 127 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D && c != 0xA0;
}

} // namespace

CTrapDisplayChars::CTrapDisplayChars() : m_display(kClasses) {}

CTrapDisplayChars CTrapDisplayChars::FromSettings()
{
    CTrapDisplayChars chars;
    // The settings hold signed character codes, so a byte above 127 may be stored as a negative
    // number; Assign folds both spellings into one byte.
    chars.Assign(settings::readInt(keys::kInputView, keys::kMapAlphaTrapTo, -61),
                 settings::readInt(keys::kInputView, keys::kMapBlankTrapTo, -33),
                 settings::readInt(keys::kInputView, keys::kMapNonblankTrapTo, -40),
                 settings::readInt(keys::kInputView, keys::kMapNumericTrapTo, -47));
    return chars;
}

bool CTrapDisplayChars::Assign(int alpha, int blank, int nonBlank, int numeric)
{
    std::array<unsigned char, 4> chosen{};
    const int codes[4] = {alpha, blank, nonBlank, numeric};
    for (int i = 0; i < 4; ++i) {
        // A code outside -128..255 names no byte; within range, -1 and 255 both become byte 255.
        if (codes[i] < -128 || codes[i] > 255) {
            m_display = kClasses;
            return false;
        }
        chosen[static_cast<size_t>(i)] = static_cast<unsigned char>(codes[i] & 0xFF);
    }
    for (size_t i = 0; i < 4; ++i) {
        const unsigned char c = chosen[i];
        // A character that appears twice in the chosen set fails, because ToMask could not tell
        // which class it stands for.
        const bool clash = std::count(chosen.begin(), chosen.end(), c) > 1;
        // A display character that is another class's mask character would be
        // read back as that class.
        const bool otherClass = c != kClasses[i] && std::find(kClasses.begin(), kClasses.end(), c) != kClasses.end();
        // Any failed check drops the whole chosen set, not just the failing character.
        if (!IsPrintable(c) || c == kTrapNumericOr || clash || otherClass) {
            m_display = kClasses;
            return false;
        }
    }
    m_display = chosen;
    return true;
}

std::string CTrapDisplayChars::ToDisplay(std::string_view mask) const
{
    std::string out(mask);
    for (char& c : out) {
        for (size_t i = 0; i < 4; ++i) {
            if (static_cast<unsigned char>(c) == kClasses[i] && m_display[i] != kClasses[i]) {
                c = static_cast<char>(m_display[i]);
                break;
            }
        }
    }
    return out;
}

std::string CTrapDisplayChars::ToMask(std::string_view display) const
{
    std::string out(display);
    for (char& c : out) {
        for (size_t i = 0; i < 4; ++i) {
            // Only classes whose display differs are reversed; because an accepted display
            // character is never another class's mask character, each replacement is unambiguous.
            if (m_display[i] != kClasses[i] && static_cast<unsigned char>(c) == m_display[i]) {
                c = static_cast<char>(kClasses[i]);
                break;
            }
        }
    }
    return out;
}

char CTrapDisplayChars::DisplayOf(unsigned char classChar) const
{
    for (size_t i = 0; i < 4; ++i) {
        if (kClasses[i] == classChar)
            return static_cast<char>(m_display[i]);
    }
    // A character that is not one of the four classes comes back unchanged.
    return static_cast<char>(classChar);
}

bool CTrapDisplayChars::IsDisplayChar(char c) const
{
    // With the identity set this is true for the class characters themselves.
    return std::find(m_display.begin(), m_display.end(), static_cast<unsigned char>(c)) != m_display.end();
}

} // namespace tarnwick
