/*
 * Looks up a function's help string by a linear search of a table of token numbers, and builds the
 * HTML of that help: the name, each parameter and each numbered marker become spans whose ids are
 * g followed by a number.
 */
#include "outputui/FunctionHelp.h"

#include "engine/FormulaTokens.h"

#include <array>
#include <string>
#include <utility>

namespace tarnwick {

using namespace formula;

namespace {

// A code absent from this table has no help string, and GetFunctionHelpId returns 0 for it.
constexpr std::pair<int, unsigned> kHelpIds[] = {
    {kFnAbs, 4096},          {kFnAsc, 4097},       {kFnAt, 4162},           {kFnCdate, 4163},
    {kFnCeiling, 4158},      {kFnCharToSeconds, 4098}, {kFnChr, 4099},      {kFnCtod, 4100},
    {kFnDate, 4101},         {kFnDateToJulian, 4156}, {kFnDay, 4102},       {kFnDayOfYear, 4157},
    {kFnDtoc, 4103},         {kFnExp, 4104},       {kFnExtract, 4147},      {kFnFloor, 4159},
    {kFnHour, 4150},         {kFnIf, 4107},        {kFnInstr, 4108},        {kFnInt, 4109},
    {kFnIsAlpha, 4110},      {kFnIsBlank, 4164},   {kFnIsEmpty, 4111},      {kFnIsLower, 4112},
    {kFnIsNull, 4146},       {kFnIsUpper, 4113},   {kFnJulianToDate, 4155}, {kFnLeft, 4114},
    {kFnLen, 4115},          {kFnLog, 4165},       {kFnLower, 4117},        {kFnLsplit, 4118},
    {kFnLtrim, 4119},        {kFnMax, 4120},       {kFnMin, 4121},          {kFnMinute, 4151},
    {kFnMod, 4148},          {kFnMonth, 4122},     {kFnMround, 4160},       {kFnNsplit, 4123},
    {kFnProper, 4161},       {kFnPsplit, 4125},    {kFnQtr, 4126},          {kFnReplicate, 4166},
    {kFnRight, 4129},        {kFnRound, 4130},     {kFnRsplit, 4132},       {kFnRtrim, 4133},
    {kFnSecond, 4152},       {kFnSecondsToChar, 4134}, {kFnSpace, 4135},    {kFnSqrt, 4136},
    {kFnStr, 4137},          {kFnStrip, 4154},     {kFnStuff, 4167},        {kFnSubstr, 4138},
    {kFnTime, 4153},         {kFnToday, 4139},     {kFnTrim, 4145},         {kFnUpper, 4140},
    {kFnVal, 4141},          {kFnWeek, 4142},      {kFnWeekday, 4143},      {kFnYear, 4144},
};

// For 2 this gives the tag <span id="g2">.
std::string SpanStart(int number)
{
    return "<span id=\"g" + std::to_string(number) + "\">";
}

constexpr std::string_view kSpanEnd = "</span>";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

unsigned GetFunctionHelpId(int functionCode)
{
    for (const auto& [code, id] : kHelpIds)
        if (code == functionCode)
            return id;
    return 0;
}

std::string ConvertArgumentMarkers(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 32);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out.push_back(text[i++]);
            continue;
        }
        // A tag runs from the '<' to the next '>', or to the end of the text when none follows, so
        // an unclosed '<' copies the rest of the text unchanged.
        const std::size_t close = text.find('>', i);
        const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
        const std::string_view tag = text.substr(i, end - i);
        // Only a single digit between the brackets counts: "x<1>a</1>" becomes x<span
        // id="g1">a</span>, while "<12>" or "<b>" is copied as it stands.
        if (tag.size() == 3 && tag[2] == '>' && IsDigit(tag[1]))
            out += SpanStart(tag[1] - '0');
        else if (tag.size() == 4 && tag[1] == '/' && IsDigit(tag[2]) && tag[3] == '>')
            out += kSpanEnd;
        else
            out += tag;
        i = end;
    }
    return out;
}

std::string BuildFunctionHelpHtml(std::string_view help, char separator)
{
    const std::size_t open = help.find('(');
    const std::size_t close = help.find(')');
    // Without a '(' after the first character, or without a ')' after that '(', there is no
    // parameter list, and only the markers are converted.
    if (open == std::string_view::npos || open == 0 || close == std::string_view::npos || close <= open)
        return ConvertArgumentMarkers(help);

    std::string out = SpanStart(0);
    out += help.substr(0, open);
    out += kSpanEnd;
    out += '(';
    int counter = 1;
    bool spanOpen = false;
    // Each run of characters between separators, blanks included, gets the next span number.
    // Commas and semicolons are written as the editor's separator, and brackets as they are. With
    // separator ';', "Left(s,n) text" gives the name in span g0, then (, s in g1, ;, n in g2, ),
    // then " text".
    for (const char c : help.substr(open + 1, close - open - 1)) {
        if (c == ',' || c == ';' || c == '[' || c == ']') {
            if (spanOpen)
                out += kSpanEnd;
            spanOpen = false;
            out += (c == ',' || c == ';') ? separator : c;
            continue;
        }
        if (!spanOpen) {
            out += SpanStart(counter++);
            spanOpen = true;
        }
        out += c;
    }
    if (spanOpen)
        out += kSpanEnd;
    out += ')';
    // Text after the first ')' is the description, and only its markers are converted.
    out += ConvertArgumentMarkers(help.substr(close + 1));
    return out;
}

} // namespace tarnwick
