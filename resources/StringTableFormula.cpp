// Texts of the formula and filter editors and the function help.

#include "resources/StringTableParts.h"

namespace resources {

namespace {

// Sorted by id (checked by a test). Texts are Windows-1252 bytes. In the
// function help, <k> and </k> enclose what belongs to argument k (0 the result).
// Exp (4104) and Sqrt (4136) have no help text.
constexpr StringRow kStrings[] = {
    {2018, "Filter Definition - "},
    {3089, "Field type - %s"},
    {4004, "Multiply"},
    {4005, "Add"},
    {4006, "Subtract"},
    {4007, "Divide"},
    {4008, "Raise to the power"},
    {4009, "Less than"},
    {4010, "Less than or equal"},
    {4011, "Greater than"},
    {4012, "Greater than or equal"},
    {4013, "Equal"},
    {4014, "Not equal"},
    {4015, "Parentheses"},
    {4016, "Braces used for date constants (e.g. {12/01/93})"},
    {4017, "Quotation marks used for string constants (e.g. \"SMITH\")"},
    {4018, "Logical AND. Returns 1 if two subexpressions are both true."},
    {4019, "Logical OR. Returns 1 if either of two subexpressions is true."},
    {4020, "Comment"},
    {4021, "Brackets for enclosing long field names (e.g. [Total Sales])"},
    {4022, "Logical NOT. Returns 1 if an expression is false."},
    {4023, "value .In.(value1,value2,...) Returns 1 if a value is present within a list."},
    {4024, "value .NotIn.(value1,value2,...) Returns 1 if a value is not present within a list."},
    {4080, "All Functions"},
    {4081, "Date"},
    {4082, "String"},
    {4083, "Numeric"},
    {4084, "Conversion"},
    {4085, "Special"},
    {4096, "Abs(number) Returns the <0>absolute value</0> of a <1>number</1>."},
    {4097, "Asc(string) Returns the <0>character code</0> of the first character of a <1>string</1>."},
    {4098, "CharToSeconds(time) Converts a <1>time</1> string to the <0>number of seconds</0> since midnight."},
    {4099, "Chr(code) Returns the <0>character</0> of a <1>character code</1>."},
    {4100, "Ctod(string,[order],[extraction]) Converts a <1>string</1> to a <0>date</0>. <2>Order</2> gives the "
           "order of day, month and year (e.g. \"D/M/Y\") and <3>Extraction</3> the date and time parts to look "
           "for; both are optional. Valid range is 1601-2400."},
    {4101, "Date([date]) Returns the date portion of a given <1>date/time</1> or <0>today's date</0>."},
    {4102, "Day(date) Returns the <0>day of the month</0> of a <1>date</1>."},
    {4103, "Dtoc(date) Converts a <1>date</1> to a <0>string</0>."},
    {4107, "If(condition,true value,false value) Returns the <2>true value</2> if the <1>condition</1> is true, "
           "otherwise the <3>false value</3>."},
    {4108, "Instr(search,string) Returns the <0>position</0> of <1>search</1> within a <2>string</2>, or 0 if "
           "it is not found."},
    {4109, "Int(number) Returns the <0>integer part</0> of a <1>number</1>."},
    {4110, "IsAlpha(string) Returns 1 if the first character of a <1>string</1> is a letter."},
    {4111, "IsEmpty(field) Returns 1 if a <1>field</1> is empty."},
    {4112, "IsLower(string) Returns 1 if the first character of a <1>string</1> is a lowercase letter."},
    {4113, "IsUpper(string) Returns 1 if the first character of a <1>string</1> is an uppercase letter."},
    {4114, "Left(string,n) Returns n <2>number of characters</2> from beginning of a <1>string</1>."},
    {4115, "Len(string) Returns the <0>number of characters</0> in a <1>string</1>."},
    {4117, "Lower(string) Converts a <1>string</1> to <0>lowercase</0>."},
    {4118, "LSplit(string,parts,separator,n) Splits a <1>string</1> into at most <2>parts</2> at each "
           "<3>separator</3> and returns part <4>n</4>, counted from the left."},
    {4119, "LTrim(string) Removes the leading blanks of a <1>string</1>."},
    {4120, "Max(value1,value2,[value3],[value4]) Returns the <0>largest</0> of <1>value1</1>, <2>value2</2>, "
           "<3>value3</3> and <4>value4</4>."},
    {4121, "Min(value1,value2,[value3],[value4]) Returns the <0>smallest</0> of <1>value1</1>, <2>value2</2>, "
           "<3>value3</3> and <4>value4</4>."},
    {4122, "Month(date) Returns the <0>month</0> of a <1>date</1>."},
    {4123, "NSplit(name,n) Returns part <2>n</2> of a person's <1>name</1>: 1 title, 2 first name, 3 middle "
           "name, 4 last name, 5 suffix."},
    {4125, "PSplit(line,n) Returns part <2>n</2> of a <1>line</1> of city, region and postal code: 1 city, "
           "2 region, 3 postal code."},
    {4126, "Qtr(date) Returns the <0>quarter</0> (1-4) of a <1>date</1>."},
    {4129, "Right(string,n) Returns n <2>number of characters</2> from end of a <1>string</1>."},
    {4130, "Round(number,[decimals]) Rounds a <1>number</1> to the given number of <2>decimals</2>."},
    {4132, "RSplit(string,parts,separator,n) Splits a <1>string</1> into at most <2>parts</2> at each "
           "<3>separator</3> and returns part <4>n</4>, counted from the right."},
    {4133, "RTrim(string) Removes the trailing blanks of a <1>string</1>."},
    {4134, "SecondsToChar(seconds) Converts a <1>number of seconds</1> to a <0>time</0> string."},
    {4135, "Space(n) Returns a string of <1>n</1> blanks."},
    {4137, "Str(number,[length],[decimals],[fill]) Converts a <1>number</1> to a string. <1>Length</1>, "
           "<2>Decimals</2> and <3>Fill</3> are optional."},
    {4138, "Substr(string,start,[length]) Returns <3>length</3> characters of a <1>string</1> beginning at "
           "position <2>start</2>."},
    {4139, "Today() Returns <0>today's date</0>."},
    {4140, "Upper(string) Converts a <1>string</1> to <0>uppercase</0>."},
    {4141, "Val(string) Converts a <1>string</1> to a <0>number</0>."},
    {4142, "Week(date,[start day]) Returns the <0>week of the year</0> of a <1>date</1>. <2>Start day</2> "
           "(1 Sunday to 7 Saturday) is optional."},
    {4143, "Weekday(date,[start day]) Returns the <0>day of the week</0> (1-7) of a <1>date</1>. "
           "<2>Start day</2> (1 Sunday to 7 Saturday) is optional."},
    {4144, "Year(date) Returns the <0>year</0> of a <1>date</1>."},
    {4145, "Trim(string) Removes the leading and trailing white space of a <1>string</1>."},
    {4146, "IsNull(value) Returns 1 if a <1>value</1> cannot be had."},
    {4147, "Extract(string,start,[end]) Returns the part of a <1>string</1> after <2>start</2> and before "
           "<3>end</3>."},
    {4148, "Mod(number,divisor) Returns the <0>remainder</0> of a <1>number</1> divided by a <2>divisor</2>."},
    {4150, "Hour(date) Returns the <0>hour</0> of a <1>date/time</1>."},
    {4151, "Minute(date) Returns the <0>minute</0> of a <1>date/time</1>."},
    {4152, "Second(date) Returns the <0>second</0> of a <1>date/time</1>."},
    {4153, "Time([date]) Returns the time portion of a given <1>date/time</1> or the <0>current time</0>."},
    {4154, "Strip(string,characters) Removes each of the <2>characters</2> from a <1>string</1>."},
    {4155, "JulianToDate(julian) Converts a <1>Julian date</1> string (yyddd) to a <0>date</0>."},
    {4156, "DateToJulian(date,[length]) Converts a <1>date</1> to a <0>Julian date</0> string of <2>length</2> "
           "3, 4, 5 or 7."},
    {4157, "DayOfYear(date) Returns the <0>day of the year</0> of a <1>date</1>."},
    {4158, "Ceiling(number,[multiple]) Rounds a <1>number</1> up to a <2>multiple</2>."},
    {4159, "Floor(number,[multiple]) Rounds a <1>number</1> down to a <2>multiple</2>."},
    {4160, "MRound(number,[multiple]) Rounds a <1>number</1> to the nearest <2>multiple</2>."},
    {4161, "Proper(string) Capitalizes the first letter of each word of a <1>string</1>."},
    {4162, "At(search,string) Returns the <0>position</0> of <1>search</1> within a <2>string</2>, or 0 if it "
           "is not found."},
    {4163, "CDate(date) Converts a <1>date</1> to a <0>YYYYMMDD</0> string."},
    {4164, "IsBlank(string) Returns 1 if a <1>string</1> is empty or only white space."},
    {4165, "Log(number) Returns the <0>natural logarithm</0> of a <1>number</1>."},
    {4166, "Replicate(string,n) Returns a <1>string</1> repeated <2>n</2> times."},
    {4167, "Stuff(string,start,n,replacement) Replaces <3>n</3> characters of a <1>string</1> beginning at "
           "<2>start</2> by a <4>replacement</4>."},
    {4436, "Typing"},
    {4437, "Clear"},
    {4438, "Move"},
    {4439, "Cut"},
    {4440, "Paste"},
};

} // namespace

// Returns the whole of kStrings, kept in ascending id order. In the function texts, tag 0 marks
// the result and tag k marks argument k. For 4096, Abs(number), <0> surrounds "absolute value" and
// <1> surrounds "number". An id with no row, such as 4104 (Exp) or 4136 (Sqrt), has no text in
// this part. The same holds for the other gaps in the 4096 to 4167 run, such as 4105 and 4149.
// Texts are stored as written: the < and > of the tags stay in the bytes for whatever reads them.
StringTablePart FormulaStrings() { return kStrings; }

} // namespace resources
