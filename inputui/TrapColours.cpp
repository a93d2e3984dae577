/*
 * Builds the trap bar's colours: the two window colours come straight from the palette, and each
 * other colour goes through ReadColour, which tries the stored "Colors" value, then a default RGB
 * text, then a palette colour. The field colours have no default text, so until a setting names
 * them they take the swapped palette colours.
 */
#include "inputui/TrapColours.h"

#include "core/NumberUtils.h"
#include "core/SettingsKeys.h"

#include <string>
#include <string_view>

namespace tarnwick {

namespace {

QColor FromColorRef(COLORREF c)
{
    // COLORREF keeps red in the low byte, then green, then blue; 0x00BEFFFC gives red 252, green
    // 255, blue 190.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QColor ReadColour(const char* key, std::string_view defaultText, const QColor& system)
{
    // With no stored key the default text decides; an empty default, as the field colours pass,
    // goes straight to the system colour.
    if (!settings::contains(keys::kColors, key)) {
        COLORREF value = 0;
        return !defaultText.empty() && ParseRgbText(defaultText, value) ? FromColorRef(value) : system;
    }
    const std::string text = settings::readText(keys::kColors, key);
    if (text.empty())
        return system;
    COLORREF value = 0;
    // A stored value that does not parse falls back to the default text; an unreadable trap-line
    // colour thus shows as 252,255,190.
    if (ParseRgbText(text, value) || (!defaultText.empty() && ParseRgbText(defaultText, value)))
        return FromColorRef(value);
    return system;
}

} // namespace

TrapBarColours ReadTrapBarColours(const QPalette& palette)
{
    TrapBarColours c;
    c.windowText = palette.color(QPalette::Text);
    c.window = palette.color(QPalette::Base);
    c.trapLineText = ReadColour(keys::kTrapLineTextColor, "0,0,0", c.windowText);
    c.trapLine = ReadColour(keys::kTrapLineColor, "252,255,190", c.window);
    c.fixedText = ReadColour(keys::kFixedFieldText, {}, c.window);
    c.fixedBack = ReadColour(keys::kFixedFieldBackground, {}, c.windowText);
    c.floatingText = ReadColour(keys::kFloatingFieldText, {}, c.window);
    c.floatingBack = ReadColour(keys::kFloatingFieldBackground, {}, c.windowText);
    c.variableText = ReadColour(keys::kVariableFieldText, {}, c.window);
    c.variableBack = ReadColour(keys::kVariableFieldBackground, {}, c.windowText);
    return c;
}

} // namespace tarnwick
