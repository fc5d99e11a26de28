#pragma once

#include "Classes.h"

namespace toolkit {

// Number texts in the user's locale: its decimal separator, an optional sign,
// an exponent, blanks around the number. Group separators, infinity and
// not-a-number are not numbers. Throws EVariantTypeCastError.
double VariantToDouble(const String& text);

// The shortest text that reads back as the same double; whole numbers below
// 10^15 without a decimal part or exponent.
String VariantToString(double value);

} // namespace toolkit
