#pragma once
// Number helpers: primes for table sizes, rounding to decimals, variant
// equality and the end-of-data sort key, colour texts.

#include "core/Variant.h"

#include <cstdint>
#include <string_view>

namespace tarnwick {

bool IsPrime(unsigned n);
// The first n' >= n that IsPrime accepts.
unsigned NextPrime(unsigned n);

// -1e-11 < x < 1e-11.
bool IsNearZero(double x);
// Half away from zero (with a tolerance of 1e-11 below the half); negative
// decimals round to tens, hundreds ...
double RoundToDecimals(double x, int decimals);

// Texts equal without regard to case; other values equal in kind and value.
bool VariantsEqual(const Variant& a, const Variant& b);
// A value that sorts after every real value of the field type (4 integer,
// 7 numeric, 8 date, 10 character of the given length); null for other types.
Variant MakeHighValueVariant(short fieldType, int length);

using COLORREF = std::uint32_t;
// Red, green and blue of a text "r,g,b" ("," "/" or blank between them) as
// red | green << 8 | blue << 16. False, and out unchanged, without a separator.
bool ParseRgbText(std::string_view text, COLORREF& out);

} // namespace tarnwick
