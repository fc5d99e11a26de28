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

} // namespace toolkit
