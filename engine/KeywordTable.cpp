/*
 * Holds the formula language's keywords in three constant tables and looks them up. FindKeyword
 * picks the table for the requested section and walks it in order. It relies on each table being
 * sorted by word length, so the scan can stop at the first longer word. FunctionName works the
 * other way, from a function's token code back to its word, and scans only the function table.
 * Both return views into the static tables, which live for the whole program.
 */
#include "engine/KeywordTable.h"

#include "core/Win1252.h"
#include "engine/FormulaTokens.h"

#include <span>

namespace tarnwick::formula {
namespace {

constexpr Keyword kHashWords[] = {
    {"#or#", 3, kTokOr},
    {"#and#", 3, kTokAnd},
    {"#not#", 3, kTokNot},
};

constexpr Keyword kDotWords[] = {
    {".f.", 1, kTokFalse},
    {".t.", 1, kTokTrue},
    {".in.", 3, kTokIn},
    {".or.", 3, kTokOr},
    {".and.", 3, kTokAnd},
    {".not.", 3, kTokNot},
    {".notin.", 3, kTokNotIn},
};

// Both "if" and "iif" map to kFnIf. The entries must stay grouped by length, shortest first, for
// FindKeyword's early exit to hold.
constexpr Keyword kFunctions[] = {
    {"at", 2, kFnAt},
    {"if", 2, kFnIf},
    {"abs", 2, kFnAbs},
    {"asc", 2, kFnAsc},
    {"chr", 2, kFnChr},
    {"day", 2, kFnDay},
    {"exp", 2, kFnExp},
    {"iif", 2, kFnIf},
    {"int", 2, kFnInt},
    {"len", 2, kFnLen},
    {"log", 2, kFnLog},
    {"max", 2, kFnMax},
    {"min", 2, kFnMin},
    {"mod", 2, kFnMod},
    {"qtr", 2, kFnQtr},
    {"str", 2, kFnStr},
    {"val", 2, kFnVal},
    {"ctod", 2, kFnCtod},
    {"date", 2, kFnDate},
    {"dtoc", 2, kFnDtoc},
    {"hour", 2, kFnHour},
    {"left", 2, kFnLeft},
    {"sqrt", 2, kFnSqrt},
    {"time", 2, kFnTime},
    {"trim", 2, kFnTrim},
    {"week", 2, kFnWeek},
    {"year", 2, kFnYear},
    {"cdate", 2, kFnCdate},
    {"floor", 2, kFnFloor},
    {"instr", 2, kFnInstr},
    {"lower", 2, kFnLower},
    {"ltrim", 2, kFnLtrim},
    {"month", 2, kFnMonth},
    {"right", 2, kFnRight},
    {"round", 2, kFnRound},
    {"rtrim", 2, kFnRtrim},
    {"space", 2, kFnSpace},
    {"strip", 2, kFnStrip},
    {"stuff", 2, kFnStuff},
    {"today", 2, kFnToday},
    {"upper", 2, kFnUpper},
    {"isnull", 2, kFnIsNull},
    {"lsplit", 2, kFnLsplit},
    {"minute", 2, kFnMinute},
    {"mround", 2, kFnMround},
    {"nsplit", 2, kFnNsplit},
    {"proper", 2, kFnProper},
    {"psplit", 2, kFnPsplit},
    {"rsplit", 2, kFnRsplit},
    {"second", 2, kFnSecond},
    {"substr", 2, kFnSubstr},
    {"ceiling", 2, kFnCeiling},
    {"extract", 2, kFnExtract},
    {"isalpha", 2, kFnIsAlpha},
    {"isblank", 2, kFnIsBlank},
    {"isempty", 2, kFnIsEmpty},
    {"islower", 2, kFnIsLower},
    {"isupper", 2, kFnIsUpper},
    {"weekday", 2, kFnWeekday},
    {"dayofyear", 2, kFnDayOfYear},
    {"replicate", 2, kFnReplicate},
    {"datetojulian", 2, kFnDateToJulian},
    {"juliantodate", 2, kFnJulianToDate},
    {"chartoseconds", 2, kFnCharToSeconds},
    {"secondstochar", 2, kFnSecondsToChar},
};

std::span<const Keyword> sectionOf(KeywordSection section)
{
    switch (section) {
    case KeywordSection::Hash: return kHashWords;
    case KeywordSection::Dot: return kDotWords;
    // Any section value not named above also falls through to the function table.
    case KeywordSection::Function: break;
    }
    return kFunctions;
}

} // namespace

const Keyword* FindKeyword(KeywordSection section, std::string_view candidate)
{
    // Empty candidates, and those longer than any keyword, are rejected before any table is
    // scanned.
    if (candidate.empty() || candidate.size() > kLongestKeyword)
        return nullptr;
    for (const Keyword& entry : sectionOf(section)) {
        if (entry.word.size() < candidate.size())
            continue;
        if (entry.word.size() > candidate.size())
            return nullptr;   // entries are ordered by length: nothing further can match
        if (cp1252::equalsNoCase(entry.word, candidate))
            return &entry;
    }
    return nullptr;
}

std::string_view FunctionName(int code)
{
    // Without this the scan would meet "if" first, so the kFnIf code is always written back as
    // "iif".
    if (code == kFnIf)
        return "iif";
    for (const Keyword& entry : kFunctions)
        if (entry.code == code)
            return entry.word;
    // Codes that have no function entry give an empty view.
    return {};
}

} // namespace tarnwick::formula
