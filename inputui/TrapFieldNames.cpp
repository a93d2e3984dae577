/*
 * Names and types the fields defined in the trap bar. A default name encodes level, line and
 * column, and HasOwnName treats any other name as one a user chose. MakeFieldName prefers a name
 * built from the field's sample text and otherwise takes the first free one- or two-letter name,
 * looking in both the given table and the application's. GuessFieldType reads the sample under a
 * fixed or floating field with FieldSampleText, then sets type, length, decimals, format and
 * alignment from GuessFieldTypeFromText and fits the width.
 */
#include "inputui/TrapFieldNames.h"

#include "inputui/FieldWizard.h"

#include "core/FieldNames.h"
#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/OleDate.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/PlLevel.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>
#include <cstdio>

namespace tarnwick {

namespace {

constexpr unsigned kIdNamePrefix = 3171;
constexpr int kMaxTextNameChars = 28;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && cp1252::isSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && cp1252::isSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && cp1252::isSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string DefaultFieldName(int level, int line, int column)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "L%01iR%03iC%03i", level, line, column);
    return buffer;
}

bool HasOwnName(const CDisplayField* display, int startLevel)
{
    if (!display || !display->GetField())
        return false;
    // The comparison ignores case; a display with no table field counts as having no own name.
    return !cp1252::equalsNoCase(display->GetField()->GetName(),
                                 DefaultFieldName(startLevel, display->GetLine(), display->GetOffset()));
}

bool HasOwnName(const CRealField* field, int startLevel)
{
    if (!field)
        return false;
    return !cp1252::equalsNoCase(field->GetName(), DefaultFieldName(startLevel, field->GetLine(), field->GetOffset()));
}

std::string MakeNameFromText(std::string_view text)
{
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty())
        return {};
    std::string body(trimmed);
    for (char& c : body) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes and . ! ` [ ] become underscores, while blanks inside stay; "  Inv. No "
        // becomes "Inv_ No".
        if (u < 32 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']')
            c = '_';
    }
    // The cut comes before the right trim, so a cut that ends on a blank loses that blank.
    if (body.size() > kMaxTextNameChars)
        body.resize(kMaxTextNameChars);
    body = std::string(TrimRight(body));
    std::string prefix = LoadResString(kIdNamePrefix);
    if (prefix.empty())
        prefix = "eg_";
    return prefix + body;
}

bool IsFieldNameUsed(const CReportDB& table, const CReportDB& app, std::string_view name)
{
    if (table.FindField(name))
        return true;
    // The application's table is searched a second time only when it is a different table.
    return &table != &app && app.FindField(name);
}

std::string MakeFieldName(const CReportDB& table, const CReportDB& app, std::string_view text)
{
    // The text comes from the report: it is used only when it passes the
    // rule for a user's field name (the work database quotes every name).
    const std::string fromText = MakeNameFromText(text);
    if (!fromText.empty() && IsValidFieldName(fromText, kFieldNameKind) && !IsFieldNameUsed(table, app, fromText))
        return fromText;
    // Tries A..Z first, then AA..AZ, BA..BZ and on through IZ: 260 names in all, and an empty
    // result once every one is taken.
    for (int first = -1; first < 9; ++first) {
        for (char second = 'A'; second <= 'Z'; ++second) {
            std::string candidate;
            if (first >= 0)
                candidate += static_cast<char>('A' + first);
            candidate += second;
            if (!IsFieldNameUsed(table, app, candidate))
                return candidate;
        }
    }
    return {};
}

FieldTypeGuess GuessFieldTypeFromText(std::string_view sample, int characterLength)
{
    FieldTypeGuess guess;
    // The character length is held to 0..kMaxTemplateWidth; it is used only when the guess is
    // character.
    const int charLength = std::clamp(characterLength, 0, kMaxTemplateWidth);
    const std::string_view text = TrimRight(sample);
    int decimals = 0;
    double value = 0;
    // The same reading of a value as the automatic definition's, so a field
    // marked by hand gets the type Auto-Define would give it.
    const int kind = ClassifyValue(text, &decimals, &value);
    // A zero-padded code is forced to kind 2 and so stays character. Kinds 1 and 3 become numeric
    // of length 18, with kind 1 keeping up to 9 decimals, and kind 4 becomes a date of length 8.
    switch (IsZeroPaddedCode(text, kind, decimals, value) ? 2 : kind) {
    case 1:
        guess.type = kFieldNumeric;
        guess.length = 18;
        guess.decimals = std::min(decimals, 9);
        break;
    case 3:
        guess.type = kFieldNumeric;
        guess.length = 18;
        break;
    case 4:
        guess.type = kFieldDate;
        guess.length = 8;
        break;
    default:
        guess.type = kFieldCharacter;
        guess.length = charLength;
        break;
    }
    guess.formatType = GuessDisplayStyle(static_cast<short>(guess.type), text);
    guess.alignment = GetDefaultAlignment(guess.type);
    return guess;
}

std::string FieldSampleText(const PlLevel& level, const CDisplayField& display)
{
    const std::string line = level.GetSampleLine(display.GetLine());
    int start = display.GetOffset();
    int width = display.GetWidth();
    if (display.IsFloating()) {
        CMatchOffsetArray offsets;
        if (level.MatchFloating(line, &offsets)) {
            start = offsets.GetAt(display.GetFloatAnchor()) + display.GetFloatOffset();
            int w = offsets.GetAt(display.GetFloatEndAnchor()) - start;
            if (w <= 0)
                w = static_cast<int>(line.size()) - start;
            // Unlike FloatingFieldRange, the width here is capped by the field's own width, not by
            // 254; a line the floating trap does not match gives no text.
            width = std::min(w, display.GetWidth());
        } else {
            start = 0;
            width = 0;
        }
    }
    // Positions outside the line give empty text; start 40 on a 30-character line gives "".
    if (start < 0 || width <= 0 || start >= static_cast<int>(line.size()))
        return {};
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(width));
}

void GuessFieldType(const PlLevel& level, CDisplayField& display)
{
    CTableField* field = display.GetField();
    if (!field)
        return;
    const std::string sample = FieldSampleText(level, display);
    // The field's current data length is the length a character guess keeps.
    const FieldTypeGuess guess = GuessFieldTypeFromText(sample, field->GetDataLength());
    field->SetType(guess.type);
    field->SetLength(guess.length);
    field->SetDecimals(guess.decimals);
    display.SetFormatType(guess.formatType);
    display.SetAlignment(guess.alignment);
    // The width is fitted to the sample without its trailing blanks.
    display.FitWidthToText(TrimRight(sample));
}

} // namespace tarnwick
