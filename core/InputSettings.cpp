/*
 * Reads the page-break, control-character, character-set and trap settings from section "Settings"
 * into one process-wide record, keeping each value in a usable range.
 */
#include "core/InputSettings.h"

#include "core/SettingsKeys.h"
#include "core/Win1252.h"

#include <algorithm>

namespace tarnwick {

void ReadInputSettings(CInputSettings& s)
{
    using namespace keys;
    int pageBreak = settings::readInt(kSettings, kForcePageBreakAtLine, 100);
    // A page break below 1 falls back to 100; one above 256 is cut to 256.
    if (pageBreak < 1)
        pageBreak = 100;
    pageBreak = ClampPageBreakLine(pageBreak);
    s.pageBreakLine = pageBreak;
    int lookAhead = settings::readInt(kSettings, kForcePageBreakLookAhead, 10);
    // Example: page break 100 with look-ahead 10 gives 90 hole lines; page break 15 with
    // look-ahead 10 exceeds 5, so look-ahead becomes 0 and the hole lines are 15.
    if (lookAhead < 0 || lookAhead > pageBreak - 10)
        lookAhead = 0;
    s.holePageLines = pageBreak - lookAhead;
    // The library keeps the lead count in 16 bits; anything near that is nonsense anyway.
    s.leadingCharacters = std::clamp(settings::readInt(kSettings, kLeadingCharacters, 0), 0, 1000);
    s.ignoreFormFeeds = settings::readInt(kSettings, kIgnoreFormFeeds, 0) != 0;
    s.ignoreLowAscii = settings::readInt(kSettings, kIgnoreLowAscii, 0) != 0;
    s.oemInput = cp1252::equalsNoCase(settings::readText(kSettings, kInputCharacterSet, "ASCII"), "ASCII");
    s.caseSensitiveTraps = settings::readInt(kSettings, kCaseSensitiveTraps, 1) != 0;
}

CInputSettings& GetInputSettings()
{
    static CInputSettings settings;
    return settings;
}

void ReloadInputSettings() { ReadInputSettings(GetInputSettings()); }

} // namespace tarnwick
