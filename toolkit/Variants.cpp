// SPDX-License-Identifier: MIT
#include "Variants.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>

namespace toolkit {

double VariantToDouble(const String& text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(QString::fromStdString(text).trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw EVariantTypeCastError("Invalid variant type conversion");
    return value;
}

String VariantToString(double value)
{
    if (value == 0)
        return "0";
    if (!std::isfinite(value))
        throw EVariantTypeCastError("Invalid variant type conversion");
    // Fifteen significant digits, rounded, so that float noise such as the
    // 0.30000000000000004 of 1.3 - 1 never reaches the player; the exponent is
    // the rounded one (999999999999999.9 is 1E+15). std::to_chars rounds
    // exactly and the same way on every system, which the C libraries' printf
    // do not all do (nor do they agree on the exponent's width).
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific, 14);
    const String scientific(buffer, written.ptr);
    const auto e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    String digits;
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    digits.erase(digits.find_last_not_of('0') + 1);
    const bool negative = value < 0;
    const String separator = QLocale().decimalPoint().toStdString();

    String out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out = "0" + separator + String(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            out = digits + String(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
        } else {
            const auto whole = static_cast<std::size_t>(exponent + 1);
            out = digits.substr(0, whole) + separator + digits.substr(whole);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += separator + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exponent));
    }
    return negative ? "-" + out : out;
}

double VariantSub(double a, double b)
{
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // A fused multiply-add rounds once. Through the volatile factor the
    // compiler cannot fold it back into a subtraction.
    volatile double one = 1.0;
    return std::fma(a, one, -b);
#else
    return a - b;
#endif
}

} // namespace toolkit
