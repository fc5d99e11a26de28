// SPDX-License-Identifier: MIT
// The countdown: the time text is compared with "0" byte by byte; a greater
// text becomes a number in the user's locale, loses one and is written back; anything else loses the game. A text that
// is no number raises the conversion error and leaves the box as it was. Numbers are written with at most 15
// significant digits, so no float noise shows.

#include "TestMain.h"

#include "toolkit/Variants.h"

#include <QLocale>

#include <cmath>

using namespace toolkit;

// Sets the time box to a text, fires the countdown and checks which of three things follows: a new
// text, a lost game or a conversion error. The number formatting behind the new text is also
// tested on its own, through VariantToString. init starts a game by calling the restart handler,
// so both timers run before a test begins. Tests change the process-wide default locale, which
// cleanup sets back to C for the next row.
class CountdownTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        NewGame();
        ZELVIKForm->RestartButtonClick(nullptr);
    }
    void cleanup()
    {
        // Done here rather than at the end of a test, because a failed QCOMPARE returns from the
        // test at once while cleanup still runs.
        QLocale::setDefault(QLocale::c());
        EndGame();
    }

    void tick_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("next"); // "lost", "error" or the new text
        // 400 nines lie beyond the range of a double, which ends near 1.8E+308, so the conversion
        // has to fail.
        const QString longDigits(400, QLatin1Char('9'));
        for (const char* locale : {"en_US", "de_DE"}) {
            const bool de = QString(locale) == "de_DE";
            // Puts the locale in front of the row name, so that the two passes of the loop give
            // distinct names.
            auto row = [&](const char* name, const QString& time, const QString& next) {
                QTest::newRow(qPrintable(QString(locale) + ": " + name)) << locale << time << next;
            };
            row("60", "60", "59");
            row("1", "1", "0");
            row("0", "0", "lost");
            // The first bytes are equal and the longer text is the greater, so 00 passes the
            // comparison, converts to 0 and becomes -1.
            row("00 is after 0", "00", "-1");
            row("10", "10", "9");
            // A minus sign is byte 0x2D, below the 0x30 of the digit 0, so a negative time loses
            // without being converted. The same goes for the blank, 0x20, and the plus sign, 0x2B.
            row("-3", "-3", "lost");
            row("blank before", " 5", "lost");
            row("blank after", "5 ", "4");
            row("plus sign sorts before 0", "+5", "lost");
            row("empty", "", "lost");
            row("decimal", de ? "7,5" : "7.5", de ? "6,5" : "6.5");
            row("other separator", de ? "7.5" : "7,5", "error");
            // Begins with 0 but is longer, so it still counts down and goes below zero; the minus
            // sign then loses on the tick after.
            row("half", de ? "0,5" : "0.5", de ? "-0,5" : "-0.5");
            // Written as the nearest double to the exact difference, which
            // 32-bit x86's own arithmetic would miss by one in the last place.
            row("tiny", de ? "6,945E-13" : "6.945E-13", de ? "-0,999999999999306" : "-0.999999999999306");
            row("exponent", "1e3", "999");
            // Taking 1 from 1e20 changes nothing at double precision, so only the written form
            // differs.
            row("large", "1e20", "1E+20");
            row("letters", "abc", "error");
            // Bytes are compared unsigned: one past 0x7F sorts after "0".
            row("accented letter sorts after 0", "\u00e9t\u00e9", "error");
            row("digits then letters", "12abc", "error");
            row("infinity", "inf", "error");
            row("not a number", "nan", "error");
            row("too many digits", longDigits, "error");
            row("long whole number", "123456789012345", "123456789012344");
            row("no float noise", de ? "1,3" : "1.3", de ? "0,3" : "0.3");
            row("no float noise below", de ? "4,1" : "4.1", de ? "3,1" : "3.1");
            row("17 digits", "12345678901234567", de ? "1,23456789012346E+16" : "1.23456789012346E+16");
        }
    }

    void tick()
    {
        QFETCH(QString, locale);
        QFETCH(QString, time);
        QFETCH(QString, next);
        QLocale::setDefault(QLocale(locale));
        auto* f = ZELVIKForm;
        f->TimeBox->Text = time.toStdString();
        if (next == "error") {
            try {
                // The handler is called directly, so the exception arrives in this try block.
                f->GameTimerTimer(f->GameTimer);
                QFAIL("no conversion error");
            } catch (const EVariantTypeCastError& e) {
                QCOMPARE(e.Message, String("Invalid variant type conversion"));
            }
            QCOMPARE(QString::fromStdString(f->TimeBox->Text()), time);
            // An error is not a loss: both timers go on running.
            QVERIFY(f->GameTimer->Enabled() && f->BallTimer->Enabled());
        } else if (next == "lost") {
            CountdownTicks(1);
            QVERIFY(f->LoseLabel->Visible() && f->OverLabel->Visible());
            // Losing empties the box, whatever text it held.
            QCOMPARE(f->TimeBox->Text(), String());
        } else {
            CountdownTicks(1);
            QCOMPARE(QString::fromStdString(f->TimeBox->Text()), next);
            QVERIFY(!f->LoseLabel->Visible());
        }
    }

    void writtenForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text"); // in the C locale
        QTest::newRow("sum with noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("1.3 - 1") << 1.3 - 1 << "0.3";
        QTest::newRow("4.1 - 1") << 4.1 - 1 << "3.1";
        QTest::newRow("third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("negative") << -6.5 << "-6.5";
        // Small numbers stay in plain digits at 1e-5 and have an exponent at 1e-7.
        QTest::newRow("negative tiny") << -2.5e-5 << "-0.000025";
        QTest::newRow("1e-5 plain") << 1e-5 << "0.00001";
        QTest::newRow("1e-7 exponent") << 1e-7 << "1E-7";
        QTest::newRow("largest plain") << 999999999999999.0 << "999999999999999";
        QTest::newRow("1e15 exponent") << 1e15 << "1E+15";
        // The form is chosen after rounding: 15 digits turn 999999999999999.9 into 1E+15, which no
        // longer fits the plain form.
        QTest::newRow("rounds up to 1e15") << 999999999999999.9 << "1E+15";
        QTest::newRow("17 digits") << 12345678901234567.0 << "1.23456789012346E+16";
        QTest::newRow("huge negative") << -1e300 << "-1E+300";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
    }

    void writtenForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(VariantToString(value)), text);
        QLocale::setDefault(QLocale("de_DE"));
        // Swapping the decimal sign is enough because no thousands separators are written, even
        // for 999999999999999.
        QCOMPARE(QString::fromStdString(VariantToString(value)), QString(text).replace('.', ','));
    }

    void noWrittenFormForNonNumbers()
    {
        for (double value : {HUGE_VAL, -HUGE_VAL, std::nan("")})
            QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, VariantToString(value));
    }

    void sixtyFirstTickLoses()
    {
        // The count starts at 60, so the sixtieth tick turns 1 into 0 without losing; only the
        // next one finds a text not greater than 0.
        CountdownTicks(60);
        QCOMPARE(ZELVIKForm->TimeBox->Text(), String("0"));
        QVERIFY(!ZELVIKForm->LoseLabel->Visible());
        CountdownTicks(1);
        QVERIFY(ZELVIKForm->LoseLabel->Visible());
        QVERIFY(!ZELVIKForm->GameTimer->Enabled() && !ZELVIKForm->BallTimer->Enabled());
    }

    void typedTimeCounts()
    {
        // The box is the only store of the time: 100 typed in mid-game gives 99, not 59.
        ZELVIKForm->TimeBox->Text = "100";
        CountdownTicks(1);
        QCOMPARE(ZELVIKForm->TimeBox->Text(), String("99"));
    }
};

ZELVIK_TEST_MAIN(CountdownTest)
#include "tst_countdown.moc"
