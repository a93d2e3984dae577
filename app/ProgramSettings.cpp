/*
 * Reads and writes the main window's placement, the splash switch, the help folder and the two
 * tree colours through the settings store, and maps the locale's measurement system to a number.
 * Window size and position are kept as "a,b" text that ParseIntPair reads back; colours are kept
 * as "r,g,b" text.
 */
#include "app/ProgramSettings.h"

#include <QWidget>

#include <algorithm>

#include "core/NumberUtils.h"
#include "core/SettingsKeys.h"

#include <QLocale>

#include <charconv>

namespace tarnwick::programsettings {

namespace {

constexpr char kWindowShowMaximized[] = "WindowShowMaximized";
constexpr char kWindowNormalSize[] = "WindowNormalSize";
constexpr char kWindowNormalPos[] = "WindowNormalPos";
constexpr char kElementTreeColor[] = "ElementTreeColor";
constexpr char kTemplateTreeColor[] = "TemplateTreeColor";

QColor readColor(const char* key, const char* fallback)
{
    // The fallback text is parsed first and the stored text over it, into one COLORREF whose low
    // byte is red, then green, then blue.
    COLORREF color = 0;
    ParseRgbText(fallback, color);
    ParseRgbText(settings::readText(keys::kColors, key, fallback), color);
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

} // namespace

// Blanks may come before each number and around the comma; for example " 600 , +440" gives 600 and
// 440. Text after the second number is ignored. A missing comma or number, or a number out of int
// range, gives false.
bool ParseIntPair(const std::string& text, int& a, int& b)
{
    const char* p = text.data();
    const char* end = text.data() + text.size();
    auto skipBlanks = [&] {
        while (p < end && *p == ' ')
            ++p;
    };
    skipBlanks();
    // std::from_chars takes a '-' but not a '+', so a '+' is stepped over here.
    if (p < end && *p == '+')
        ++p;
    auto [afterA, ecA] = std::from_chars(p, end, a);
    if (ecA != std::errc())
        return false;
    p = afterA;
    skipBlanks();
    if (p >= end || *p != ',')
        return false;
    ++p;
    skipBlanks();
    if (p < end && *p == '+')
        ++p;
    auto [afterB, ecB] = std::from_chars(p, end, b);
    return ecB == std::errc();
}

std::optional<WindowPlacement> LoadWindowPlacement()
{
    const int maximized = settings::readInt(keys::kSettings, kWindowShowMaximized, 1);
    const std::string size = settings::readText(keys::kSettings, kWindowNormalSize, "600,440");
    const std::string pos = settings::readText(keys::kSettings, kWindowNormalPos, "20,20");
    int width = 0, height = 0, left = 0, top = 0;
    // Empty or unreadable text gives no placement at all rather than part of one.
    if (size.empty() || pos.empty() || !ParseIntPair(size, width, height) || !ParseIntPair(pos, left, top))
        return std::nullopt;
    WindowPlacement placement;
    placement.maximized = maximized != 0;
    // No window is larger or further away than Qt's largest size: bounding
    // the numbers so keeps the rectangle's corners within an int.
    const auto bound = [](int value) { return std::clamp(value, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    placement.normal = QRect(bound(left), bound(top), bound(width), bound(height));
    return placement;
}

void SaveWindowPlacement(const WindowPlacement& placement)
{
    settings::writeInt(keys::kSettings, kWindowShowMaximized, placement.maximized ? 1 : 0);
    settings::writeText(keys::kSettings, kWindowNormalSize,
                        std::to_string(placement.normal.width()) + "," + std::to_string(placement.normal.height()));
    settings::writeText(keys::kSettings, kWindowNormalPos,
                        std::to_string(placement.normal.left()) + "," + std::to_string(placement.normal.top()));
}

bool ShowSplash() { return settings::readInt(keys::kSettings, keys::kSplashScreen, 1) != 0; }

std::string HelpFolder() { return settings::readPath(keys::kSettings, keys::kHelpPath); }

QColor ElementTreeColor() { return readColor(kElementTreeColor, "191,255,255"); }

QColor TemplateTreeColor() { return readColor(kTemplateTreeColor, "255,255,255"); }

int GetMeasurementSystem()
{
    // 0 for metric; 1 for any other system, imperial US or UK alike.
    return QLocale().measurementSystem() == QLocale::MetricSystem ? 0 : 1;
}

} // namespace tarnwick::programsettings
