#pragma once
// Names and types of the fields marked in the trap bar: the default name of
// a field by its place, names made from the report text under a field, the
// letter names used when that text gives none, and the type guessed from the
// sample text.

#include <string>
#include <string_view>

namespace tarnwick {

class CDisplayField;
class CReportDB;
class CRealField;
class PlLevel;

// "L%01iR%03iC%03i": template, line within the template, start column (0-based).
std::string DefaultFieldName(int level, int line, int column);

// The field's name differs (without regard to case) from the default name
// built from the template the edit began on, the field's line and start.
bool HasOwnName(const CDisplayField* display, int startLevel);
bool HasOwnName(const CRealField* field, int startLevel);

// "eg_" followed by the text trimmed, control characters and . ! ` [ ]
// replaced by "_", cut to 28 characters and trimmed again; empty when the
// trimmed text is empty.
std::string MakeNameFromText(std::string_view text);

// A field of that name (without regard to case) is in the table or, when
// the table is not the application's, in the application's.
bool IsFieldNameUsed(const CReportDB& table, const CReportDB& app, std::string_view name);

// The "eg_" name when it is a valid field name and not in use; otherwise the
// first unused one of A..Z, AA..AZ, ..., IA..IZ.
std::string MakeFieldName(const CReportDB& table, const CReportDB& app, std::string_view text);

struct FieldTypeGuess {
    int type = 10;
    int length = 0;
    int decimals = 0;
    int formatType = 0;
    int alignment = 0;
};

// The type from the field's sample text; characterLength is the field's data
// length (at most 254 is used).
FieldTypeGuess GuessFieldTypeFromText(std::string_view sample, int characterLength);

// The field's text on its own sample line of the template: a floating field
// where the template's floating match puts it (nothing when it does not
// match), at most its template width; other fields at their columns.
std::string FieldSampleText(const PlLevel& level, const CDisplayField& display);

// Type, length, decimals, display style and alignment from the sample text,
// and a display width wide enough to show it.
void GuessFieldType(const PlLevel& level, CDisplayField& display);

} // namespace tarnwick
