// SPDX-License-Identifier: MIT
// Fuzzes what the countdown does with a time text: its order against "0" and
// the text -> number -> text conversion in three locales. Every accepted text
// must give a finite number, and the number less one must be written exactly
// in the 15-digit general form, which the reference below builds from printf.

#include "toolkit/Variants.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace toolkit;

static void Require(bool ok)
{
    if (!ok)
        std::abort();
}

static int ReferenceOrder(const String& a, const String& b)
{
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The general form from printf's %.15G, which picks the exponent after
// rounding: plain digits where printf writes them (exponents -4 to 14), and
// for exponent -5 too, with 15 significant digits; otherwise the exponent
// without its leading zeros. Trailing zeros go, and the locale's separator
// stands in for the full stop.
static String Reference(double v, const String& separator)
{
    if (v == 0)
        return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15G", v);
    String s = buffer;
    const auto e = s.find('E');
    if (e != String::npos && s.substr(e, 4) == "E-05") {
        std::snprintf(buffer, sizeof buffer, "%.19f", v);
        s = buffer;
        s.erase(s.find_last_not_of('0') + 1);
    } else if (e != String::npos) {
        String exponent = s.substr(e + 2);
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        s = s.substr(0, e + 2) + exponent;
    }
    const auto dot = s.find_first_of(".,");
    if (dot != String::npos)
        s.replace(dot, 1, separator);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::English, QLocale::UnitedStates)};
    QLocale::setDefault(locales[data[0] % 3]);
    const String text(reinterpret_cast<const char*>(data) + 1, size - 1);

    Require(CompareStr(text, "0") == ReferenceOrder(text, "0"));
    Require(CompareStr(text, text) == 0);

    double value;
    try {
        value = VariantToDouble(text);
    } catch (const EVariantTypeCastError&) {
        return 0;
    }
    Require(std::isfinite(value));
    const String separator = QLocale().decimalPoint().toStdString();
    Require(VariantToString(value - 1) == Reference(value - 1, separator));
    return 0;
}
