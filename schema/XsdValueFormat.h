#pragma once
// Values written in the lexical form of their XML Schema datatype: numbers,
// dates and texts. Locale-free: "." is the decimal point whatever the user's
// settings.

#include "core/OleDate.h"
#include "core/Variant.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The number in the type's form. Without a type, or for float, double and
// decimal: plain digits with the decimals. boolean: "true" for 1, "false"
// for 0. The integer types: the value must be integral and within the type's
// range, written without decimals. Anything else gives empty text.
void FormatXsdNumber(const Variant& value, std::string& out, int decimals, std::string_view type);
std::string FormatXsdNumber(double value, int decimals, std::string_view type);

// The date in the type's form (date, dateTime, time, gYear, gYearMonth,
// gMonth "--MM", gMonthDay, gDay; another name gives empty text). Without a
// type the form follows the value: date alone, date and time, or time alone.
// A value that is not a valid date leaves out untouched. Numbers are read as
// OLE dates.
void FormatXsdDate(const Variant& value, std::string& out, std::string_view type);
void FormatXsdDate(DATE value, std::string& out, std::string_view type);

// Normalises a text value for its type: boolean, normalizedString, token,
// Name and NCName; other types leave it unchanged.
void NormalizeXsdText(std::string& text, std::string_view type);

// True for the types whose values are plain texts: strings, names, tokens,
// identifiers, QName, anyURI and anySimpleType (not boolean, duration or the
// binary types, which have forms of their own).
bool IsXsdTextType(std::string_view type);

// The text a datum writes for a field value of the field type (7 numeric,
// 8 date, others text) under the datum's datatype. A numeric or date value
// under a text type is written in its untyped form and normalised as text,
// so that a "string" datum of a number field is never empty.
std::string FormatXsdValue(const Variant& value, int fieldType, int decimals, std::string_view type);

} // namespace tarnwick
