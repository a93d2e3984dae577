#pragma once
// The optional diagnostic log: one dated line per call, appended to the file
// named by the setting "DebuggingLog" of section "Settings" (empty: no log).
// Safe to call from any thread; failures of the log itself are silent.

#include <string>
#include <string_view>

namespace tarnwick {

void WriteDebugLog(std::string_view text);
// A null text writes nothing.
void WriteDebugLog(const char* text);

// The banner that opens each run's entries: 70 characters for titles of 1 to
// 66 characters, e.g. "====... Tarnwick ...====". No line break.
std::string MakeBannerLine(std::string_view title);

// Makes the next entry that reaches the file start with the banner again, as
// at program start (tests use it to play a second run).
void ResetDebugLogBanner();

} // namespace tarnwick
