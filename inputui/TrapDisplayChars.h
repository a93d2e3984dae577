#pragma once
// The characters the trap editor shows for the four class characters of a
// mask (letter, digit, non-blank, blank). A user may choose them in the
// "InputView" settings; the stored mask always keeps the class characters.

#include <array>
#include <string>
#include <string_view>

namespace tarnwick {

class CTrapDisplayChars {
public:
    // The defaults: every class shows as its own mask character.
    CTrapDisplayChars();

    // From the "InputView" settings. A chosen set that is not printable, not
    // distinct or holds '|' (the numeric-OR column) could not be told apart
    // from a mask column; the defaults are used then.
    static CTrapDisplayChars FromSettings();
    // The same rule for given signed character codes (letter, blank, non-blank,
    // digit, the settings' order); false when the defaults had to be used.
    bool Assign(int alpha, int blank, int nonBlank, int numeric);

    // Mask text to what the editor shows, and back. A class whose display
    // character is its own mask character is left alone.
    std::string ToDisplay(std::string_view mask) const;
    std::string ToMask(std::string_view display) const;

    // The display character of a class character (0xC3, 0xD1, 0xD8, 0xDF).
    char DisplayOf(unsigned char classChar) const;
    // One of the four display characters.
    bool IsDisplayChar(char c) const;

private:
    // Class characters in the settings' order: letter, blank, non-blank, digit.
    std::array<unsigned char, 4> m_display;
};

} // namespace tarnwick
