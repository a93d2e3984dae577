#pragma once
// The shell's own settings, read and written in this one place: the main
// window's placement, the splash switch, the help folder and the tree colours.
// The folders and the number and date conventions are read by the core
// settings (LoadStartupSettings) at start-up.

#include <QColor>
#include <QRect>

#include <optional>
#include <string>

namespace tarnwick {

struct WindowPlacement {
    bool maximized = true;
    QRect normal{20, 20, 600, 440}; // left, top, width, height
};

namespace programsettings {

// "WindowShowMaximized", "WindowNormalSize" and "WindowNormalPos": nothing when
// either text is empty or does not give two numbers.
std::optional<WindowPlacement> LoadWindowPlacement();
void SaveWindowPlacement(const WindowPlacement& placement);

bool ShowSplash();          // "SplashScreen", default 1
std::string HelpFolder();   // "HelpPath", default empty

// "Colors" "ElementTreeColor" (191,255,255) and "TemplateTreeColor" (255,255,255);
// an unreadable text leaves the fallback.
QColor ElementTreeColor();
QColor TemplateTreeColor();

// The user locale's measurement system: 0 metric, 1 U.S.
int GetMeasurementSystem();

// Parses "%d,%d"; false unless both numbers are there.
bool ParseIntPair(const std::string& text, int& a, int& b);

} // namespace programsettings

} // namespace tarnwick
