#pragma once
// Shared helpers of the function library's handlers (not for other callers).

#include "core/OleDate.h"
#include "engine/EvaluationContext.h"
#include "engine/FormulaTokens.h"
#include "engine/FunctionLibrary.h"
#include "engine/ParseNode.h"

#include <array>
#include <climits>
#include <cmath>
#include <string>

namespace tarnwick::fnlib {

using HandlerTable = std::array<FormulaHandler, formula::kTokenTableSize>;

void RegisterOperatorHandlers(HandlerTable& table);
void RegisterMathHandlers(HandlerTable& table);
void RegisterTextHandlers(HandlerTable& table);
void RegisterDateHandlers(HandlerTable& table);
void RegisterNameHandlers(HandlerTable& table);

// Longest text that joining two texts ("+", "-", stuff) may build; beyond it
// the formula fails as out of memory, so chained fields cannot grow without end.
inline constexpr std::size_t kMaxConcatenation = std::size_t{1} << 20;

// The C locale's classes, whatever the process locale says.
inline bool isWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Fails the call, leaving the code (when not 0) in the context.
inline int Fail(CEvaluationContext& context, int code = 0)
{
    if (code != 0)
        context.SetErrorCode(code);
    return -1;
}

inline double Num(const parsenode& node, std::size_t i) { return node.Child(i).number; }
inline const std::string& Txt(const parsenode& node, std::size_t i) { return node.Child(i).string; }
inline const COleDateTime& Dat(const parsenode& node, std::size_t i) { return node.Child(i).date; }

// A number made a count, position or flag: truncated toward zero, held within int.
inline int ToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

inline int SetNumber(parsenode& node, double value)
{
    node.number = value;
    return 0;
}

inline int SetDate(parsenode& node, const COleDateTime& value)
{
    node.date = value;
    return 0;
}

inline COleDateTime NullDate()
{
    COleDateTime date;
    date.SetStatus(COleDateTime::null);
    return date;
}

// Valid, and its year between 1601 and 2400.
bool IsUsableDate(const COleDateTime& date);
// OLE dates count whole days backwards before 1899-12-30 while the time
// still runs forwards; the linear form is plain days since then.
double OleToLinear(DATE value);
DATE LinearToOle(double days);
// The date rounded to whole seconds; its status invalid when out of range.
COleDateTime DateFromLinear(double days);

} // namespace tarnwick::fnlib
