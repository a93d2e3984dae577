#pragma once
// The report input settings every page source is given: how pages break, which
// control characters are dropped, the character set, and whether traps are
// case-sensitive. One process-wide record, read from section "Settings".

namespace tarnwick {

// Most lines a page may have: the line key of the work database holds 256
// lines per page, so a longer page would give keys of the next page.
inline constexpr int kMaxPageBreakLine = 256;

// The page break line as every reader of it must see it: 1 to kMaxPageBreakLine.
constexpr int ClampPageBreakLine(int lines)
{
    return lines < 1 ? 1 : (lines > kMaxPageBreakLine ? kMaxPageBreakLine : lines);
}

struct CInputSettings {
    int pageBreakLine = 100;     // maximum lines per page
    int holePageLines = 90;      // a blank line after this many lines starts a page
    int leadingCharacters = 0;
    bool ignoreFormFeeds = false;
    bool ignoreLowAscii = false;
    bool oemInput = true;        // "InputCharacterSet" is "ASCII"
    bool caseSensitiveTraps = true;
};

// Fills the record from the settings.
void ReadInputSettings(CInputSettings& settings);

// The process-wide record and its refresh (start-up and after the options change).
CInputSettings& GetInputSettings();
void ReloadInputSettings();

} // namespace tarnwick
