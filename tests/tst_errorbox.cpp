// SPDX-License-Identifier: MIT
// The error box: a handler's exception is shown with its message and a full
// stop where the message ends in a character after "."; the box is captioned
// with the application's title, has the error icon and one OK button, is
// modal, and the timers go on ticking while it is open, so a failing tick can
// open boxes on top of each other, but never more than the bound.

#include "TestMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace toolkit;

namespace {

std::vector<QMessageBox*> OpenBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

void CloseAllBoxes()
{
    for (QMessageBox* box : OpenBoxes())
        box->done(QMessageBox::Ok);
}

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT
    String savedTitle;

private slots:
    void initTestCase() { savedTitle = Application->Title; }
    void cleanup()
    {
        EndGame();
        Application->Title = savedTitle;
    }

    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letter") << "Invalid variant type conversion"
                                << "Invalid variant type conversion.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Oops!"
                                     << "Oops!";
        QTest::newRow("blank") << "trailing "
                               << "trailing ";
    }

    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(TApplication::ErrorText(message.toStdString())), shown);
    }

    void boxLooksRight()
    {
        Application->Title = "Zelvik";
        TTimer timer(nullptr);
        timer.OnTimer = [](TObject*) { throw Exception("Invalid variant type conversion"); };
        // What the box shows is read while it is open and compared once it
        // is closed: a failed comparison must not leave a modal box waiting.
        std::size_t boxes = 0;
        QString title, text;
        QMessageBox::Icon icon {};
        QList<QAbstractButton*>::size_type buttons = 0;
        QMessageBox::StandardButton button {};
        Qt::WindowModality modality {};
        QTimer::singleShot(0, [&] {
            const auto open = OpenBoxes();
            boxes = open.size();
            if (open.empty())
                return;
            QMessageBox* box = open.front();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            button = box->standardButton(box->buttons().value(0));
            modality = box->windowModality();
            CloseAllBoxes();
        });
        timer.Timer();
        QCOMPARE(boxes, std::size_t(1));
        QCOMPARE(title, QStringLiteral("Zelvik"));
        QCOMPARE(text, QStringLiteral("Invalid variant type conversion."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QCOMPARE(button, QMessageBox::Ok);
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(Application->OpenErrorBoxes(), 0);
    }

    // Left as start-up set it, the title is the program's name made from its
    // file's, as "ZELVIK" gives "Zelvik" (this suite's file is TST_ERRORBOX):
    // the box's caption, and the class task bars match the window with.
    void boxNamedAfterTheProgram()
    {
        TTimer timer(nullptr);
        timer.OnTimer = [](TObject*) { throw Exception("Invalid variant type conversion"); };
        QString title;
        QTimer::singleShot(0, [&] {
            const auto open = OpenBoxes();
            if (!open.empty())
                title = open.front()->windowTitle();
            CloseAllBoxes();
        });
        timer.Timer();
        QCOMPARE(title, QStringLiteral("Tst_errorbox"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tst_errorbox"));
    }

    void realTimerKeepsTickingUnderItsOwnBox()
    {
        // Qt holds back a timer whose handler is still running; ours must not.
        TTimer timer(nullptr);
        int ticks = 0;
        timer.OnTimer = [&](TObject*) {
            ++ticks;
            if (ticks >= 3) {
                timer.Enabled = false;
                CloseAllBoxes();
                return;
            }
            throw Exception("tick");
        };
        timer.Interval = 1;
        timer.Enabled = true;
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 10000);
        QTRY_COMPARE(Application->OpenErrorBoxes(), 0);
    }

    void cascadeIsBounded()
    {
        // Letters in the time box with the ball standing still: every
        // countdown tick fails and nothing ends play.
        NewGame();
        ZELVIKForm->NextButtonClick(nullptr);
        QCOMPARE(ZELVIKForm->Mode, '\0');
        ZELVIKForm->TimeBox->Text = "abc";
        int ticks = 0, most = 0;
        std::function<void()> tick = [&] {
            most = std::max(most, Application->OpenErrorBoxes());
            if (ticks == 20) {
                CloseAllBoxes();
                return;
            }
            ++ticks;
            QTimer::singleShot(0, tick);
            ZELVIKForm->BallTimer->Timer();
            ZELVIKForm->GameTimer->Timer();
        };
        QTimer::singleShot(0, tick);
        QTRY_COMPARE(ticks, 20);
        QTRY_COMPARE(Application->OpenErrorBoxes(), 0);
        QCOMPARE(most, TApplication::MaxErrorBoxes);
        QCOMPARE(ZELVIKForm->TimeBox->Text(), String("abc"));
        QVERIFY(ZELVIKForm->BallTimer->Enabled() && ZELVIKForm->GameTimer->Enabled());
    }

    void cascadeWhileTheBallGoesOn()
    {
        // Each countdown tick opens a box on the last; the ball keeps moving
        // and ends the cascade when it leaves the window.
        NewGame();
        ZELVIKForm->RestartButtonClick(nullptr);
        // The ticks are the test's alone: a box takes its time to open on a
        // busy machine (more under Wine), and the timers' own periods must
        // not add a step or a tick meanwhile.
        ZELVIKForm->BallTimer->Interval = 3600000;
        ZELVIKForm->GameTimer->Interval = 3600000;
        ZELVIKForm->TimeBox->Text = "abc";
        std::vector<int> boxesAtStep;
        std::function<void()> step = [&] {
            if (!ZELVIKForm->BallTimer->Enabled()) {
                CloseAllBoxes();
                return;
            }
            QTimer::singleShot(0, step);
            ZELVIKForm->BallTimer->Timer();
            boxesAtStep.push_back(Application->OpenErrorBoxes());
            if (ZELVIKForm->GameTimer->Enabled())
                ZELVIKForm->GameTimer->Timer();
        };
        QTimer::singleShot(0, step);
        QTRY_VERIFY(!ZELVIKForm->BallTimer->Enabled());
        QTRY_COMPARE(Application->OpenErrorBoxes(), 0);
        QCOMPARE(boxesAtStep, (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
        QCOMPARE(ZELVIKForm->Color(), clBlack);
        QVERIFY(ZELVIKForm->LoseLabel->Visible());
    }
};

ZELVIK_TEST_MAIN(ErrorBoxTest)
#include "tst_errorbox.moc"
