/*
 * Builds, at compile time, a lookup from token number to the argument counts and typed overloads
 * each operator and function accepts. Each row of kRows pairs a token code with an entry whose
 * span points at one of the signature arrays; makeIndex scatters those rows into an array indexed
 * by code, and FindSignatureEntry reads that array with a bounds check. Tokens with no row, such
 * as literals, fields and separators, get a null entry.
 */
#include "engine/FormulaSignatures.h"

#include "engine/FormulaTokens.h"

#include <array>

namespace tarnwick::formula {
namespace {

// Short aliases so each signature reads as count, argument types, result type; e.g. {2, {D, N}, D}
// takes a date and a number and yields a date.
constexpr int N = kTypeNumeric;
constexpr int D = kTypeDate;
constexpr int C = kTypeChar;

constexpr Signature kGroup[] = {{1, {N}, N}, {1, {C}, C}, {1, {D}, D}};
// Date plus date yields a date; the evaluator uses this form to join a date alone with a time of
// day alone.
constexpr Signature kPlus[] = {{2, {N, N}, N}, {2, {C, C}, C}, {2, {D, N}, D}, {2, {N, D}, D}, {2, {D, D}, D}};
// The one-argument form is unary minus on a number; date minus number gives a date, whereas date
// minus date gives a number of days.
constexpr Signature kMinus[] = {{1, {N}, N}, {2, {N, N}, N}, {2, {C, C}, C}, {2, {D, N}, D}, {2, {D, D}, N}};
constexpr Signature kNN_N[] = {{2, {N, N}, N}};
// Every comparison yields a number (1 or 0) whatever its operand type.
constexpr Signature kCompare[] = {{2, {N, N}, N}, {2, {C, C}, N}, {2, {D, D}, N}};
constexpr Signature kN_N[] = {{1, {N}, N}};
// argCount -1 marks a list whose arguments all have the type in args[0], so the value and every
// list item must share that one type.
constexpr Signature kInList[] = {{-1, {N}, N}, {-1, {C}, N}, {-1, {D}, N}};
constexpr Signature kN_NN_N[] = {{1, {N}, N}, {2, {N, N}, N}};
// Also a list form; the entry's minArgs and maxArgs are what cap min and max at two to four
// arguments.
constexpr Signature kMinMax[] = {{-1, {N}, N}, {-1, {C}, C}, {-1, {D}, D}};
constexpr Signature kC_N[] = {{1, {C}, N}};
constexpr Signature kN_C[] = {{1, {N}, C}};
constexpr Signature kCC_N[] = {{2, {C, C}, N}};
constexpr Signature kCN_C[] = {{2, {C, N}, C}};
constexpr Signature kSubstr[] = {{2, {C, N}, C}, {3, {C, N, N}, C}};
constexpr Signature kC_C[] = {{1, {C}, C}};
constexpr Signature kCC_C[] = {{2, {C, C}, C}};
constexpr Signature kStuff[] = {{4, {C, N, N, C}, C}};
constexpr Signature kExtract[] = {{2, {C, C}, C}, {3, {C, C, C}, C}};
constexpr Signature kAny_N[] = {{1, {C}, N}, {1, {N}, N}, {1, {D}, N}};
constexpr Signature kSplit[] = {{4, {C, N, C, N}, C}};
constexpr Signature kStr[] = {{1, {N}, C}, {2, {N, N}, C}, {3, {N, N, N}, C}, {4, {N, N, N, C}, C}};
constexpr Signature kNone_D[] = {{0, {}, D}};
constexpr Signature kDate[] = {{0, {}, D}, {1, {D}, D}};
constexpr Signature kD_N[] = {{1, {D}, N}};
constexpr Signature kWeek[] = {{1, {D}, N}, {2, {D, N}, N}};
constexpr Signature kCtod[] = {{1, {C}, D}, {2, {C, C}, D}, {3, {C, C, C}, D}};
constexpr Signature kD_C[] = {{1, {D}, C}};
constexpr Signature kJulian[] = {{1, {D}, C}, {2, {D, N}, C}};
constexpr Signature kC_D[] = {{1, {C}, D}};
// The condition is numeric, and both branches must share a type, which becomes the result type.
constexpr Signature kIf[] = {{3, {N, N, N}, N}, {3, {N, C, C}, C}, {3, {N, D, D}, D}};

// Pairs a token code with its entry so the table can be written in any order rather than by index.
struct Row {
    int code;
    SignatureEntry entry;
};

// Each code should appear once: makeIndex lets a later row for the same code replace the earlier
// one. minArgs and maxArgs bound the count separately from the signatures, e.g. the in rows allow
// a value plus any number of items (2 to -1).
constexpr Row kRows[] = {
    {kTokOpen, {1, 1, kGroup}},
    {kTokPlus, {2, 2, kPlus}},
    {kTokMinus, {1, 2, kMinus}},
    {kTokTimes, {2, 2, kNN_N}},
    {kTokDivide, {2, 2, kNN_N}},
    {kTokPower, {2, 2, kNN_N}},
    {kTokLess, {2, 2, kCompare}},
    {kTokLessEqual, {2, 2, kCompare}},
    {kTokGreater, {2, 2, kCompare}},
    {kTokGreaterEqual, {2, 2, kCompare}},
    {kTokEqual, {2, 2, kCompare}},
    {kTokNotEqual, {2, 2, kCompare}},
    {kTokAnd, {2, 2, kNN_N}},
    {kTokOr, {2, 2, kNN_N}},
    {kTokNot, {1, 1, kN_N}},
    {kTokIn, {2, -1, kInList}},
    {kTokNotIn, {2, -1, kInList}},
    {kFnAbs, {1, 1, kN_N}},
    {kFnAsc, {1, 1, kC_N}},
    {kFnAt, {2, 2, kCC_N}},
    {kFnCdate, {1, 1, kD_C}},
    {kFnCeiling, {1, 2, kN_NN_N}},
    {kFnCharToSeconds, {1, 1, kC_N}},
    {kFnChr, {1, 1, kN_C}},
    {kFnCtod, {1, 3, kCtod}},
    {kFnDate, {0, 1, kDate}},
    {kFnDateToJulian, {1, 2, kJulian}},
    {kFnDay, {1, 1, kD_N}},
    {kFnDayOfYear, {1, 1, kD_N}},
    {kFnDtoc, {1, 1, kD_C}},
    {kFnExp, {1, 1, kN_N}},
    {kFnExtract, {2, 3, kExtract}},
    {kFnFloor, {1, 2, kN_NN_N}},
    {kFnHour, {1, 1, kD_N}},
    {kFnIf, {3, 3, kIf}},
    {kFnInstr, {2, 2, kCC_N}},
    {kFnInt, {1, 1, kN_N}},
    {kFnIsAlpha, {1, 1, kC_N}},
    {kFnIsBlank, {1, 1, kC_N}},
    {kFnIsEmpty, {1, 1, kAny_N}},
    {kFnIsLower, {1, 1, kC_N}},
    {kFnIsNull, {1, 1, kAny_N}},
    {kFnIsUpper, {1, 1, kC_N}},
    {kFnJulianToDate, {1, 1, kC_D}},
    {kFnLeft, {2, 2, kCN_C}},
    {kFnLen, {1, 1, kC_N}},
    {kFnLog, {1, 1, kN_N}},
    {kFnLower, {1, 1, kC_C}},
    {kFnLsplit, {4, 4, kSplit}},
    {kFnLtrim, {1, 1, kC_C}},
    {kFnMax, {2, 4, kMinMax}},
    {kFnMin, {2, 4, kMinMax}},
    {kFnMinute, {1, 1, kD_N}},
    {kFnMod, {2, 2, kNN_N}},
    {kFnMonth, {1, 1, kD_N}},
    {kFnMround, {1, 2, kN_NN_N}},
    {kFnNsplit, {2, 2, kCN_C}},
    {kFnProper, {1, 1, kC_C}},
    {kFnPsplit, {2, 2, kCN_C}},
    {kFnQtr, {1, 1, kD_N}},
    {kFnReplicate, {2, 2, kCN_C}},
    {kFnRight, {2, 2, kCN_C}},
    {kFnRound, {1, 2, kN_NN_N}},
    {kFnRsplit, {4, 4, kSplit}},
    {kFnRtrim, {1, 1, kC_C}},
    {kFnSecond, {1, 1, kD_N}},
    {kFnSecondsToChar, {1, 1, kN_C}},
    {kFnSpace, {1, 1, kN_C}},
    {kFnSqrt, {1, 1, kN_N}},
    {kFnStr, {1, 4, kStr}},
    {kFnStrip, {2, 2, kCC_C}},
    {kFnStuff, {4, 4, kStuff}},
    {kFnSubstr, {2, 3, kSubstr}},
    {kFnTime, {0, 1, kDate}},
    {kFnToday, {0, 0, kNone_D}},
    {kFnTrim, {1, 1, kC_C}},
    {kFnUpper, {1, 1, kC_C}},
    {kFnVal, {1, 1, kC_N}},
    {kFnWeek, {1, 2, kWeek}},
    {kFnWeekday, {1, 2, kWeek}},
    {kFnYear, {1, 1, kD_N}},
};

// Runs during constant evaluation, so a row code outside 0 to kTokenTableSize-1 stops the build
// instead of writing out of bounds. Slots without a row stay null from the value-initialised
// array.
constexpr std::array<const SignatureEntry*, kTokenTableSize> makeIndex()
{
    std::array<const SignatureEntry*, kTokenTableSize> index{};
    for (const Row& row : kRows)
        index[static_cast<std::size_t>(row.code)] = &row.entry;
    return index;
}

// Holds pointers into kRows, which has static storage, so returned entries stay valid for the
// program's lifetime.
constexpr std::array<const SignatureEntry*, kTokenTableSize> kIndex = makeIndex();

} // namespace

const SignatureEntry* FindSignatureEntry(int code)
{
    // Negative or too large codes give null, the same answer as a token without signatures.
    if (code < 0 || code >= kTokenTableSize)
        return nullptr;
    return kIndex[static_cast<std::size_t>(code)];
}

} // namespace tarnwick::formula
