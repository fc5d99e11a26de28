// Fuzzes what the countdown does with a time text: its order against "0" and
// the text -> number -> text conversion in three locales. Every accepted text
// must give a finite number whose written form reads back to the same number.

#include "toolkit/Variants.h"

#include <QLocale>

#include <cmath>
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
    for (double v : {value, value - 1}) {
        const String written = VariantToString(v);
        Require(!written.empty());
        Require(VariantToDouble(written) == v);
        Require(VariantToString(VariantToDouble(written)) == written);
    }
    return 0;
}
