/*
 * Holds the constant lists behind the formula editors and hands each out as a span over a static
 * array, so callers read them without copies and the lists live for the whole program.
 * FieldTypeHelpId picks a help string for a field type through a switch.
 */
#include "outputui/FormulaTables.h"

#include "engine/TableField.h"

namespace tarnwick {

namespace {

// The first entry's mask of 0 stands for every function; each other entry carries a single
// category bit, the same bits the functions below carry.
constexpr FormulaCategory kCategories[] = {
    {4080, 0},
    {4081, kFnCatDate},
    {4082, kFnCatString},
    {4083, kFnCatNumeric},
    {4084, kFnCatConversion},
    {4085, kFnCatSpecial},
};

// Each entry pairs the text as it is listed, leading blanks kept, with its help string; the span
// returns the entries in this order.
constexpr FormulaOperator kOperators[] = {
    {"   +", 4005},   {"   -", 4006},     {"   *", 4004},  {"   /", 4007},    {"   ^", 4008},
    {"   =", 4013},   {" <>", 4014},      {"   <", 4009},  {" <=", 4010},    {"   >", 4011},
    {" >=", 4012},    {" ( )", 4015},     {" { }", 4016},  {" [ ]", 4021},   {" \" \"", 4017},
    {"/* */", 4020},  {".And.", 4018},    {".Or.", 4019},  {".Not.", 4022},  {".In.()", 4023},
    {".NotIn.()", 4024},
};

// One-letter aliases of the category bits keep each row of the function table short.
constexpr unsigned D = kFnCatDate;
constexpr unsigned S = kFnCatString;
constexpr unsigned N = kFnCatNumeric;
constexpr unsigned C = kFnCatConversion;
constexpr unsigned X = kFnCatSpecial;

// Entries are ordered by name without regard to case; Max and Min carry the date, string and
// numeric bits at once.
constexpr FormulaFunction kFunctions[] = {
    {"Abs()", 4096, N},           {"Asc()", 4097, C},           {"Ceiling(,)", 4158, N},
    {"CharToSeconds()", 4098, C}, {"Chr()", 4099, C},           {"Ctod(,,)", 4100, C},
    {"Date()", 4101, D},          {"DateToJulian(,)", 4156, C}, {"Day()", 4102, D},
    {"DayOfYear()", 4157, D},     {"Dtoc()", 4103, C},          {"Extract(,,)", 4147, S},
    {"Floor(,)", 4159, N},        {"Hour()", 4150, D},          {"If(,,)", 4107, X},
    {"Instr(,)", 4108, S},        {"Int()", 4109, N},           {"IsAlpha()", 4110, S},
    {"IsBlank()", 4164, S},       {"IsEmpty()", 4111, X},       {"IsLower()", 4112, S},
    {"IsNull()", 4146, X},        {"IsUpper()", 4113, S},       {"JulianToDate()", 4155, C},
    {"Left(,)", 4114, S},         {"Len()", 4115, S},           {"Lower()", 4117, S},
    {"LSplit(,,,)", 4118, S},     {"LTrim()", 4119, S},         {"Max(,)", 4120, D | S | N},
    {"Min(,)", 4121, D | S | N},  {"Minute()", 4151, D},        {"Mod(,)", 4148, N},
    {"Month()", 4122, D},         {"MRound(,)", 4160, N},       {"NSplit(,)", 4123, S},
    {"Proper()", 4161, S},        {"PSplit(,)", 4125, S},       {"Qtr()", 4126, D},
    {"Right(,)", 4129, S},        {"Round(,)", 4130, N},        {"RSplit(,,,)", 4132, S},
    {"RTrim()", 4133, S},         {"Second()", 4152, D},        {"SecondsToChar()", 4134, C},
    {"Space()", 4135, S},         {"Str(,,,)", 4137, C},        {"Strip(,)", 4154, S},
    {"Stuff(,,,)", 4167, S},      {"Substr(,,)", 4138, S},      {"Time()", 4153, D},
    {"Today()", 4139, D},         {"Trim()", 4145, S},          {"Upper()", 4140, S},
    {"Val()", 4141, C},           {"Week(,)", 4142, D},         {"Weekday(,)", 4143, D},
    {"Year()", 4144, D},
};

// A compile-time check that the table keeps the 58 entries the header's description counts, so
// adding or removing a function means updating both.
static_assert(std::size(kFunctions) == 58);

} // namespace

std::span<const FormulaCategory> FormulaCategories() { return kCategories; }
std::span<const FormulaOperator> FormulaOperators() { return kOperators; }
std::span<const FormulaFunction> FormulaFunctions() { return kFunctions; }

// Only the four field types below have a help string; any other value yields 0.
unsigned FieldTypeHelpId(int fieldType)
{
    switch (fieldType) {
    case kFieldNumeric: return 4002;
    case kFieldDate: return 4001;
    case kFieldCharacter: return 4000;
    case kFieldMemo: return 4003;
    default: return 0;
    }
}

} // namespace tarnwick
