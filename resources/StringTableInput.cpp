// Texts of the report view, template editing and the input side's dialogs:
// a constexpr StringRow array sorted by id, as in StringTable.cpp.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes.
constexpr StringRow kInputStrings[] = {
    {863, "Verify completed."},
    {1221, "The entire selection did not fit in clipboard."},
    {3250, "Verifying fields in %s"},
    {3251, "A non-blank character is on the left side of field %s."},
    {3252, "A non-blank character is on the right side of field %s."},
    {3253, "Continue verifying"},
    {3254, "Close the verify dialog"},
    {3255, "Continue verifying, but ignore the left side boundary of field %s"},
    {3256, "Continue verifying, but ignore the right side boundary of field %s"},
    {3257, "Expand field %s on the left side"},
    {3258, "Shrink field %s on the left side"},
    {3259, "Expand field %s on the right side"},
    {3260, "Shrink field %s on the right side"},
    {3261, "C&ontinue"},
    {3262, "Start &Over"},
    {3263, "Start verifying over from the top of the current report"},
    {3264, "Verify completed with no stops."},
    {3265, "Text for field %s cannot be converted into a valid date."},
    {3266, "Text for field %s cannot be converted into a valid number."},
    {3267, "Continue verifying, but ignore the data type for field %s"},
};

} // namespace

StringTablePart InputStrings() { return kInputStrings; }

} // namespace resources
