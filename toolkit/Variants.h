// SPDX-License-Identifier: MIT
#pragma once

#include "Classes.h"

namespace toolkit {

// Number texts in the user's locale: its decimal separator, an optional sign,
// an exponent, blanks around the number. Group separators, infinity and
// not-a-number are not numbers. Throws EVariantTypeCastError.
double VariantToDouble(const String& text);

// The general form with at most 15 significant digits, trailing zeros
// dropped: plain digits for exponents from -5 to 14 (so whole numbers below
// 10^15 have neither a decimal part nor an exponent), else like 1.5E+20.
// Infinity and not-a-number have no such form: EVariantTypeCastError.
String VariantToString(double value);

// a - b, rounded once to the nearest double on every architecture. (The x87
// unit of 32-bit x86 without SSE2, Debian's i386 baseline, would round it
// twice, first to its own 64-bit precision: 6.945E-13 - 1 would then come out
// one unit in the last place off.)
double VariantSub(double a, double b);

} // namespace toolkit
