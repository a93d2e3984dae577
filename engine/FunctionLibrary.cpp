/*
 * Implements the evaluator's handlers for the operators and for the functions that steer
 * evaluation, and assembles the dispatch table indexed by token number. Most handlers read values
 * already held by their child nodes and store the node's own value with SetNumber, SetDate or its
 * text; .and., .or., if and isnull instead call EvaluateNode on their children themselves, which
 * is what EvaluatesOwnArguments reports. makeTable fills every slot with the internal-error
 * handler before the Register functions claim their codes. The date helpers convert OLE DATE
 * values to a linear day count so arithmetic also works on negative dates.
 */
#include "engine/FunctionLibrary.h"

#include "core/Formatter.h"
#include "core/NumberUtils.h"
#include "core/ParseDate.h"
#include "core/TextUtils.h"
#include "engine/FunctionLibrarySupport.h"

#include <cmath>

namespace tarnwick {

using namespace formula;

namespace fnlib {

bool IsUsableDate(const COleDateTime& date)
{
    // Besides being valid, the year must lie in 1601 to 2400; the date arithmetic below fails on
    // anything outside that range.
    if (!date.IsValid())
        return false;
    const int year = date.GetYear();
    return year >= 1601 && year <= 2400;
}

double OleToLinear(DATE value)
{
    // A negative OLE date stores its time of day as a positive fraction after the day, so it does
    // not grow linearly. Example: -1.25 (one day back, 06:00) truncates to -1, and -1 + (-1 -
    // -1.25) gives -0.75, a value that rises with time.
    if (value >= 0)
        return value;
    const double whole = std::trunc(value);
    return whole + (whole - value);
}

DATE LinearToOle(double days)
{
    // Inverse of OleToLinear: -0.75 has floor -1 and time 0.25, giving -1 - 0.25 = -1.25. A whole
    // negative day has no time part and is returned unchanged.
    if (days >= 0)
        return days;
    const double whole = std::floor(days);
    const double time = days - whole;
    return time == 0.0 ? whole : whole - time;
}

COleDateTime DateFromLinear(double days)
{
    DATE value = LinearToOle(days);
    RoundDateToSeconds(value);
    return COleDateTime(value);
}

namespace {

int handleNothing(CEvaluationContext&, parsenode&)
{
    // Literal tokens already hold their value, so evaluating them changes nothing.
    return 0;
}

int handleUnsupported(CEvaluationContext& context, parsenode&)
{
    // Default for every code that no Register call claims; reports error 9.
    return Fail(context, kErrInternal);
}

int handleField(CEvaluationContext& context, parsenode& node)
{
    return context.ReadField(node);
}

// Copies the value of a node of the same type.
int copyValue(CEvaluationContext& context, parsenode& node, const parsenode& from)
{
    // Switches on the node's own type, so the source node must have that same type; any other type
    // gives error 9.
    switch (node.resultType) {
    case kTypeNumeric: return SetNumber(node, from.number);
    case kTypeDate: return SetDate(node, from.date);
    case kTypeChar: node.SetText(from.string); return 0;
    default: return Fail(context, kErrInternal);
    }
}

int handleGroup(CEvaluationContext& context, parsenode& node)
{
    return copyValue(context, node, node.Child(0));
}

int addDays(CEvaluationContext& context, parsenode& node, const COleDateTime& date, double days)
{
    // The day count is rounded to whole seconds and added in linear days so negative dates work; a
    // result outside the usable years fails.
    COleDateTimeSpan span(days);
    RoundSpanToSeconds(span);
    const COleDateTime result = DateFromLinear(OleToLinear(date.m_dt) + span.m_span);
    if (!IsUsableDate(result))
        return Fail(context);
    return SetDate(node, result);
}

int handlePlus(CEvaluationContext& context, parsenode& node)
{
    const parsenode& a = node.Child(0);
    const parsenode& b = node.Child(1);
    if (a.resultType == kTypeNumeric && b.resultType == kTypeNumeric)
        return SetNumber(node, a.number + b.number);
    // Any date operand outside the usable range fails before the type pairs are tried.
    if ((a.resultType == kTypeDate && !IsUsableDate(a.date)) || (b.resultType == kTypeDate && !IsUsableDate(b.date)))
        return Fail(context);
    if (a.resultType == kTypeChar && b.resultType == kTypeChar) {
        // The joined length is checked before anything is copied; beyond kMaxConcatenation the
        // error is out of memory.
        if (a.string.size() + b.string.size() > kMaxConcatenation)
            return Fail(context, kErrOutOfMemory);
        node.string.assign(a.string).append(b.string);
        node.hasString = true;
        return 0;
    }
    if (a.resultType == kTypeDate && b.resultType == kTypeNumeric)
        return addDays(context, node, a.date, b.number);
    if (a.resultType == kTypeNumeric && b.resultType == kTypeDate)
        return addDays(context, node, b.date, a.number);
    if (a.resultType == kTypeDate && b.resultType == kTypeDate) {
        // A date alone plus a time of day alone (or either zero).
        const DATE da = a.date.m_dt;
        const DATE db = b.date.m_dt;
        // Two date parts or two time parts cannot be merged and fail, so a pure date plus a pure
        // time of day gives that day at that time. When one side is zero, HasDatePart and
        // HasTimePart decide which side supplies each part.
        if ((HasDatePart(da) && HasDatePart(db)) || (HasTimePart(da) && HasTimePart(db)))
            return Fail(context);
        const COleDateTime& day = HasDatePart(da) ? a.date : b.date;
        const COleDateTime& time = HasTimePart(da) ? a.date : b.date;
        DateTimeParts dp, tp;
        if (!day.GetParts(dp) || !time.GetParts(tp))
            return Fail(context);
        COleDateTime result(dp.year, dp.month, dp.day, tp.hour, tp.minute, tp.second);
        if (!IsUsableDate(result))
            return Fail(context);
        return SetDate(node, result);
    }
    return Fail(context, kErrInternal);
}

int handleMinus(CEvaluationContext& context, parsenode& node)
{
    // Unary minus: the signature table allows it on a number only.
    if (node.ChildCount() == 1) {
        if (node.Child(0).resultType != kTypeNumeric)
            return Fail(context, kErrInternal);
        return SetNumber(node, -node.Child(0).number);
    }
    const parsenode& a = node.Child(0);
    const parsenode& b = node.Child(1);
    if (a.resultType == kTypeNumeric && b.resultType == kTypeNumeric)
        return SetNumber(node, a.number - b.number);
    if ((a.resultType == kTypeDate && !IsUsableDate(a.date)) || (b.resultType == kTypeDate && !IsUsableDate(b.date)))
        return Fail(context);
    if (a.resultType == kTypeChar && b.resultType == kTypeChar) {
        // Text minus text drops the left side's trailing blanks before joining, e.g. "ab  " - "cd"
        // gives "abcd"; an all-blank left side keeps nothing.
        const auto end = a.string.find_last_not_of(' ');
        const std::size_t keep = end == std::string::npos ? 0 : end + 1;
        if (keep + b.string.size() > kMaxConcatenation)
            return Fail(context, kErrOutOfMemory);
        node.string.assign(a.string, 0, keep).append(b.string);
        node.hasString = true;
        return 0;
    }
    if (a.resultType == kTypeDate && b.resultType == kTypeNumeric)
        return addDays(context, node, a.date, -b.number);
    if (a.resultType == kTypeDate && b.resultType == kTypeDate)
        return SetNumber(node, OleToLinear(a.date.m_dt) - OleToLinear(b.date.m_dt));
    return Fail(context, kErrInternal);
}

int handleTimes(CEvaluationContext&, parsenode& node)
{
    return SetNumber(node, Num(node, 0) * Num(node, 1));
}

int handleDivide(CEvaluationContext& context, parsenode& node)
{
    // A divisor within IsNearZero of zero fails instead of producing infinity or a huge number.
    if (IsNearZero(Num(node, 1)))
        return Fail(context);
    return SetNumber(node, Num(node, 0) / Num(node, 1));
}

int handlePower(CEvaluationContext& context, parsenode& node)
{
    const double result = std::pow(Num(node, 0), Num(node, 1));
    // Infinity or NaN from pow, e.g. from a huge exponent or a negative base with a fractional
    // exponent, is reported as overflow.
    if (!std::isfinite(result))
        return Fail(context, kErrOverflow);
    return SetNumber(node, result);
}

// -1, 0 or 1 for two operands of one type; 2 when a date is null (every comparison false).
int compareOperands(CEvaluationContext& context, const parsenode& a, const parsenode& b)
{
    // Numbers within IsNearZero of each other count as equal; text order comes from the context
    // and date order from CompareDates.
    switch (a.resultType) {
    case kTypeNumeric:
        if (IsNearZero(a.number - b.number))
            return 0;
        return a.number < b.number ? -1 : 1;
    case kTypeChar: return context.CompareText(a, b);
    case kTypeDate:
        if (!a.date.IsValid() || !b.date.IsValid())
            return 2;
        return CEvaluationContext::CompareDates(a, b);
    default: return 2;
    }
}

int handleCompare(CEvaluationContext& context, parsenode& node)
{
    const parsenode& a = node.Child(0);
    const parsenode& b = node.Child(1);
    // The signatures only pair operands of one type, so a mismatch is reported as an internal
    // error.
    if (a.resultType != b.resultType)
        return Fail(context, kErrInternal);
    bool result = false;
    if (a.resultType == kTypeNumeric) {
        // Equality allows for rounding; the orderings compare the doubles exactly.
        switch (node.Code()) {
        case kTokLess: result = a.number < b.number; break;
        case kTokLessEqual: result = a.number <= b.number; break;
        case kTokGreater: result = a.number > b.number; break;
        case kTokGreaterEqual: result = a.number >= b.number; break;
        case kTokEqual: result = IsNearZero(a.number - b.number); break;
        default: result = !IsNearZero(a.number - b.number); break;
        }
        return SetNumber(node, result ? 1.0 : 0.0);
    }
    const int order = compareOperands(context, a, b);
    // An order of 2 leaves result false for every operator, not-equal included, so no comparison
    // with a null date is ever true.
    if (order != 2) {
        switch (node.Code()) {
        case kTokLess: result = order < 0; break;
        case kTokLessEqual: result = order <= 0; break;
        case kTokGreater: result = order > 0; break;
        case kTokGreaterEqual: result = order >= 0; break;
        case kTokEqual: result = order == 0; break;
        default: result = order != 0; break;
        }
    }
    return SetNumber(node, result ? 1.0 : 0.0);
}

int handleAnd(CEvaluationContext& context, parsenode& node)
{
    parsenode& left = node.Child(0);
    parsenode& right = node.Child(1);
    // The left value is truncated, so 0.5 on the left counts as false and the right side is never
    // evaluated; a failed left side still lets the right decide.
    const bool leftOk = context.EvaluateNode(left) == 0;
    if (leftOk && std::trunc(left.number) == 0.0)
        return SetNumber(node, 0.0);
    const bool rightOk = context.EvaluateNode(right) == 0;
    if (rightOk && right.number == 0.0)
        return SetNumber(node, 0.0);
    // Both sides evaluated and nonzero give 1; a failed side with the other nonzero fails the
    // node, e.g. left fails and right is 1 gives -1, while left fails and right is 0 gives 0.
    if (leftOk && rightOk)
        return SetNumber(node, 1.0);
    return -1;
}

int handleOr(CEvaluationContext& context, parsenode& node)
{
    parsenode& left = node.Child(0);
    parsenode& right = node.Child(1);
    // Mirrors handleAnd: a true side wins even when the other side failed, while false needs both
    // sides evaluated.
    const bool leftOk = context.EvaluateNode(left) == 0;
    if (leftOk && std::trunc(left.number) != 0.0)
        return SetNumber(node, 1.0);
    const bool rightOk = context.EvaluateNode(right) == 0;
    if (rightOk && right.number != 0.0)
        return SetNumber(node, 1.0);
    if (leftOk && rightOk)
        return SetNumber(node, 0.0);
    return -1;
}

int handleNot(CEvaluationContext&, parsenode& node)
{
    // Truncates first, so .not. applied to 0.5 gives 1.
    return SetNumber(node, std::trunc(Num(node, 0)) == 0.0 ? 1.0 : 0.0);
}

int handleIn(CEvaluationContext& context, parsenode& node)
{
    const parsenode& value = node.Child(0);
    bool found = false;
    // Stops at the first equal item; a null date never compares equal, so it is never in a list
    // and always not in it.
    for (std::size_t i = 1; i < node.ChildCount() && !found; ++i)
        found = compareOperands(context, value, node.Child(i)) == 0;
    if (node.Code() == kTokNotIn)
        found = !found;
    return SetNumber(node, found ? 1.0 : 0.0);
}

int handleIf(CEvaluationContext& context, parsenode& node)
{
    parsenode& condition = node.Child(0);
    // A condition that fails to evaluate counts as false and selects the else branch; only the
    // chosen branch is evaluated.
    const bool taken = context.EvaluateNode(condition) == 0 && std::trunc(condition.number) != 0.0;
    parsenode& branch = node.Child(taken ? 1 : 2);
    if (context.EvaluateNode(branch) != 0)
        return -1;
    return copyValue(context, node, branch);
}

int handleIsNull(CEvaluationContext& context, parsenode& node)
{
    // The flag is saved and restored rather than cleared, so a nested isnull leaves the outer
    // state intact. The result is 1 exactly when evaluating the argument fails.
    const bool saved = context.IsNullTest();
    context.SetNullTest(true);
    const bool failed = context.EvaluateNode(node.Child(0)) != 0;
    context.SetNullTest(saved);
    return SetNumber(node, failed ? 1.0 : 0.0);
}

} // namespace

void RegisterOperatorHandlers(HandlerTable& table)
{
    // Codes kTokNumber through kTokFalse are the literals: number, date, string, true and false.
    for (int code = kTokNumber; code <= kTokFalse; ++code)
        table[static_cast<std::size_t>(code)] = handleNothing;
    table[kTokField] = handleField;
    table[kTokOpen] = handleGroup;
    table[kTokPlus] = handlePlus;
    table[kTokMinus] = handleMinus;
    table[kTokTimes] = handleTimes;
    table[kTokDivide] = handleDivide;
    table[kTokPower] = handlePower;
    for (int code = kTokLess; code <= kTokNotEqual; ++code)
        table[static_cast<std::size_t>(code)] = handleCompare;
    table[kTokAnd] = handleAnd;
    table[kTokOr] = handleOr;
    table[kTokNot] = handleNot;
    table[kTokIn] = handleIn;
    table[kTokNotIn] = handleIn;
    table[kFnIf] = handleIf;
    table[kFnIsNull] = handleIsNull;
}

namespace {

HandlerTable makeTable()
{
    HandlerTable table;
    // The fill must come first; each Register call then overwrites its slots, and a later call
    // overrides an earlier one for the same code.
    table.fill(handleUnsupported);
    RegisterOperatorHandlers(table);
    RegisterMathHandlers(table);
    RegisterTextHandlers(table);
    RegisterDateHandlers(table);
    RegisterNameHandlers(table);
    return table;
}

// Built once at start-up from plain functions; read on every node of every evaluation.
const HandlerTable kHandlers = makeTable();

} // namespace
} // namespace fnlib

FormulaHandler GetFormulaHandler(int code)
{
    // Out-of-range codes get the handler in slot 0, which no call in this file assigns.
    if (code < 0 || code >= kTokenTableSize)
        return fnlib::kHandlers[0];
    return fnlib::kHandlers[static_cast<std::size_t>(code)];
}

bool EvaluatesOwnArguments(int code)
{
    // These handlers call EvaluateNode on their children themselves, choosing which children run
    // and in what order.
    return code == kTokAnd || code == kTokOr || code == kFnIf || code == kFnIsNull;
}

} // namespace tarnwick
