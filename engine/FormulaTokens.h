#pragma once
// Token numbers and value types of the formula language, shared by the lexer,
// the parser, the evaluator and the function library.

#include <cstddef>

namespace tarnwick::formula {

// Token classes.
inline constexpr int kClassInvalid = 0;
inline constexpr int kClassOperand = 1;
inline constexpr int kClassFunction = 2;
inline constexpr int kClassOperator = 3;
inline constexpr int kClassBlank = 4;

// Token numbers.
enum TokenCode : int {
    kTokInvalid = 0,
    kTokEnd = 1,
    kTokComma = 2,
    kTokSemicolon = 3,
    kTokOpen = 4,
    kTokClose = 5,
    kTokPlus = 6,
    kTokMinus = 7,
    kTokTimes = 8,
    kTokDivide = 9,
    kTokPower = 10,
    kTokLess = 11,
    kTokLessEqual = 12,
    kTokGreater = 13,
    kTokGreaterEqual = 14,
    kTokEqual = 15,
    kTokNotEqual = 16,
    kTokAnd = 17,
    kTokOr = 18,
    kTokNot = 19,
    kTokIn = 23,
    kTokNotIn = 24,
    kTokNumber = 25,
    kTokDate = 26,
    kTokString = 27,
    kTokTrue = 28,
    kTokFalse = 29,
    kTokField = 30,
    // Functions.
    kFnAbs = 31,
    kFnAsc = 32,
    kFnAt = 33,
    kFnCdate = 34,
    kFnCeiling = 35,
    kFnCharToSeconds = 36,
    kFnChr = 37,
    kFnCtod = 38,
    kFnDate = 39,
    kFnDateToJulian = 40,
    kFnDay = 41,
    kFnDayOfYear = 42,
    kFnDtoc = 43,
    kFnExp = 44,
    kFnExtract = 45,
    kFnFloor = 46,
    kFnHour = 47,
    kFnIf = 48,
    kFnInstr = 49,
    kFnInt = 50,
    kFnIsAlpha = 51,
    kFnIsBlank = 52,
    kFnIsEmpty = 53,
    kFnIsLower = 54,
    kFnIsNull = 55,
    kFnIsUpper = 56,
    kFnJulianToDate = 57,
    kFnLeft = 58,
    kFnLen = 59,
    kFnLog = 60,
    kFnLower = 61,
    kFnLsplit = 62,
    kFnLtrim = 63,
    kFnMax = 64,
    kFnMin = 65,
    kFnMinute = 66,
    kFnMod = 67,
    kFnMonth = 68,
    kFnMround = 69,
    kFnNsplit = 70,
    kFnProper = 71,
    kFnPsplit = 72,
    kFnQtr = 73,
    kFnReplicate = 74,
    kFnRight = 75,
    kFnRound = 76,
    kFnRsplit = 77,
    kFnRtrim = 78,
    kFnSecond = 79,
    kFnSecondsToChar = 80,
    kFnSpace = 81,
    kFnSqrt = 82,
    kFnStr = 83,
    kFnStrip = 84,
    kFnStuff = 85,
    kFnSubstr = 86,
    kFnTime = 87,
    kFnToday = 88,
    kFnTrim = 89,
    kFnUpper = 90,
    kFnVal = 91,
    kFnWeek = 92,
    kFnWeekday = 93,
    kFnYear = 94,
    kTokBlanks = 98,
    kTokComment = 99,
};

inline constexpr int kFirstFunction = kFnAbs;
inline constexpr int kLastFunction = kFnYear;
// Size of the tables indexed by token number (0 to 100).
inline constexpr int kTokenTableSize = 101;

// Result types of parse nodes and signature argument types.
enum ResultType : int {
    kTypeNone = 0,
    kTypeNumeric = 1,
    kTypeDate = 2,
    kTypeChar = 3,
};

// Formula error codes (the message is string 4032 + code; code 0 is string 4050).
enum ErrorCode : int {
    kErrNone = 0,
    kErrCircular = 1,
    kErrFieldNotFound = 7,
    kErrInternal = 9,
    kErrDelimiter = 10,
    kErrExprType = 11,
    kErrSeparatorChar = 19,
    kErrInvalidTerm = 20,
    kErrInvalidValue = 21,
    kErrMissingTerm = 26,
    kErrOperandCount = 30,
    kErrOperandTypes = 31,
    kErrOutOfMemory = 32,
    kErrOverflow = 33,
    kErrTextTooLong = 35,
};

inline constexpr unsigned kFirstFormulaErrorString = 4032;
inline constexpr unsigned kInvalidParameterString = 4050;

// The string id that shows a formula error code.
inline constexpr unsigned FormulaErrorStringId(int code)
{
    return code == 0 ? kInvalidParameterString : kFirstFormulaErrorString + static_cast<unsigned>(code);
}

// Longest text a formula may produce: the limit of a user record.
inline constexpr std::size_t kMaxFormulaText = 4000;

} // namespace tarnwick::formula
