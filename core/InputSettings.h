#pragma once
// The report input settings every page source is given: how pages break, which
// control characters are dropped, the character set, and whether traps are
// case-sensitive. One process-wide record, read from section "Settings".

namespace tarnwick {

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
