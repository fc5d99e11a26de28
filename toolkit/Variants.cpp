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
    // Shortest digits that read back as the same double, then laid out as
    // fixed point or, for very large and very small values, with an exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const String scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e + 1));
    String digits;
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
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

} // namespace toolkit
