// The countdown: the time text is compared with "0" byte by byte; a greater
// text becomes a number in the user's locale, loses one and is written back
// in its shortest form; anything else loses the game. A text that is no
// number raises the conversion error and leaves the box as it was.

#include "TestMain.h"

#include "toolkit/Variants.h"

#include <QLocale>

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
        QLocale::setDefault(QLocale::c());
        EndGame();
    }

    void tick_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("next"); // "lost", "error" or the new text
        const QString longDigits(400, QLatin1Char('9'));
        for (const char* locale : {"en_US", "de_DE"}) {
            const bool de = QString(locale) == "de_DE";
            auto row = [&](const char* name, const QString& time, const QString& next) {
                QTest::newRow(qPrintable(QString(locale) + ": " + name)) << locale << time << next;
            };
            row("60", "60", "59");
            row("1", "1", "0");
            row("0", "0", "lost");
            row("00 is after 0", "00", "-1");
            row("10", "10", "9");
            row("-3", "-3", "lost");
            row("blank before", " 5", "lost");
            row("blank after", "5 ", "4");
            row("plus sign sorts before 0", "+5", "lost");
            row("empty", "", "lost");
            row("decimal", de ? "7,5" : "7.5", de ? "6,5" : "6.5");
            row("other separator", de ? "7.5" : "7,5", "error");
            row("half", de ? "0,5" : "0.5", de ? "-0,5" : "-0.5");
            row("exponent", "1e3", "999");
            row("large", "1e20", "1E+20");
            row("letters", "abc", "error");
            row("digits then letters", "12abc", "error");
            row("infinity", "inf", "error");
            row("not a number", "nan", "error");
            row("too many digits", longDigits, "error");
            row("long whole number", "123456789012345", "123456789012344");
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
                f->GameTimerTimer(f->GameTimer);
                QFAIL("no conversion error");
            } catch (const EVariantTypeCastError& e) {
                QCOMPARE(e.Message, String("Invalid variant type conversion"));
            }
            QCOMPARE(QString::fromStdString(f->TimeBox->Text()), time);
            QVERIFY(f->GameTimer->Enabled() && f->BallTimer->Enabled());
        } else if (next == "lost") {
            CountdownTicks(1);
            QVERIFY(f->LoseLabel->Visible() && f->OverLabel->Visible());
            QCOMPARE(f->TimeBox->Text(), String());
        } else {
            CountdownTicks(1);
            QCOMPARE(QString::fromStdString(f->TimeBox->Text()), next);
            QVERIFY(!f->LoseLabel->Visible());
        }
    }

    void writtenTextReadsBack_data()
    {
        QTest::addColumn<double>("value");
        for (double v : {6.5, -0.5, 7.1, 1.0 / 3, 1e-7, 123456.789, 1e15, 2.5e-5, -1e300})
            QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
    }

    void writtenTextReadsBack()
    {
        QFETCH(double, value);
        for (const char* locale : {"C", "de_DE"}) {
            QLocale::setDefault(QLocale(locale));
            QCOMPARE(VariantToDouble(VariantToString(value)), value);
        }
    }

    void sixtyFirstTickLoses()
    {
        CountdownTicks(60);
        QCOMPARE(ZELVIKForm->TimeBox->Text(), String("0"));
        QVERIFY(!ZELVIKForm->LoseLabel->Visible());
        CountdownTicks(1);
        QVERIFY(ZELVIKForm->LoseLabel->Visible());
        QVERIFY(!ZELVIKForm->GameTimer->Enabled() && !ZELVIKForm->BallTimer->Enabled());
    }

    void typedTimeCounts()
    {
        ZELVIKForm->TimeBox->Text = "100";
        CountdownTicks(1);
        QCOMPARE(ZELVIKForm->TimeBox->Text(), String("99"));
    }
};

ZELVIK_TEST_MAIN(CountdownTest)
#include "tst_countdown.moc"
