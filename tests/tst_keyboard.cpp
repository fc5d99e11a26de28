// SPDX-License-Identifier: MIT
// Keyboard and mouse on the window: mnemonics with Alt always and alone while
// the focus is not in a text box, in either case, never on a hidden button,
// without moving the focus; Tab and Shift+Tab through every tab stop; arrow
// keys from a button to the next or previous control of its group, wrapping;
// Enter and Space on a focused button; a mouse click focuses and presses.

#include "TestMain.h"

#include <QApplication>
#include <QWidget>

using namespace toolkit;

// The tests send key and mouse events to the form's widgets and check which buttons were clicked
// and which control has the focus. Before a test or data row, init() sets up a game, waits for the
// window to be active and puts counters in place of the buttons' click handlers. A press then
// shows in the shared clicks map and starts no play, except in mnemonicPlaysTheGame(), which sets
// the game up again to work with the real handlers.
class KeyboardTest : public QObject {
    Q_OBJECT

    std::map<String, int> clicks;

    // Replaces each button's OnClick, so a press is counted under the button's name and the form's
    // own handler does not run. The name is copied into the lambda, which outlives the loop.
    void CountClicks()
    {
        // Qt Test runs the rows on one KeyboardTest object, so without this the clicks of one row
        // would be counted in the next.
        clicks.clear();
        for (TComponent* c : ZELVIKForm->Components())
            if (auto* button = dynamic_cast<TButton*>(c))
                button->OnClick = [this, name = button->Name](TObject*) { ++clicks[name]; };
    }

    static QWidget* W(const char* name) { return Find<TWinControl>(name)->Widget(); }
    static String Focused() { return ZELVIKForm->ActiveControl() ? ZELVIKForm->ActiveControl()->Name : "none"; }

private slots:
    void init()
    {
        NewGame();
        ZELVIKForm->Widget()->activateWindow();
        // Key focus belongs to the active window, and activateWindow() is a request that may be
        // granted later. If the wait fails, Qt Test skips the test function.
        QVERIFY(QTest::qWaitForWindowActive(ZELVIKForm->Widget()));
        CountClicks();
    }
    void cleanup() { EndGame(); }

    void mnemonicOfCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pressed");
        // "&&" is an ampersand written once, never a mnemonic's mark.
        QTest::newRow("marked letter") << "&Cheat" << int(Qt::Key_C) << true;
        // Two signs together are used up as one written ampersand, which leaves B unmarked here.
        // In "&&&Xtra" the first two go the same way and the third marks X.
        QTest::newRow("&& then a letter") << "A&&Bit" << int(Qt::Key_B) << false;
        QTest::newRow("&& then a marked letter") << "Fish && &Chips" << int(Qt::Key_C) << true;
        QTest::newRow("&&& then a letter") << "&&&Xtra" << int(Qt::Key_X) << true;
        QTest::newRow("no mark") << "Cheat" << int(Qt::Key_C) << false;
    }

    void mnemonicOfCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, key);
        QFETCH(bool, pressed);
        // Cheat has no mnemonic of its own, as a row of mnemonics_data() checks, so a click
        // counted here comes from the caption just set.
        ZELVIKForm->CheatButton->Caption = caption.toStdString();
        W("UpButton")->setFocus();
        QTest::keyClick(W("UpButton"), Qt::Key(key));
        QCOMPARE(clicks["CheatButton"], pressed ? 1 : 0);
    }

    // A row hides one control if named, focuses another, sends the key and expects one click on
    // pressed, or no click at all where that is empty. The typed column is compared just where the
    // focus is in ScoreBox.
    void mnemonics_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("hide");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("typed");
        const int none = Qt::NoModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
        QTest::newRow("letter on a button") << "UpButton" << int(Qt::Key_S) << none << ""
                                            << "RestartButton"
                                            << "";
        QTest::newRow("upper case") << "UpButton" << int(Qt::Key_P) << shift << ""
                                    << "PauseButton"
                                    << "";
        QTest::newRow("Alt on a button") << "RightButton" << int(Qt::Key_L) << alt << ""
                                         << "LeftButton"
                                         << "";
        // The box starts at "0" and the letter lands behind it. In the next row, with Alt, the
        // text must stay "0": the key may not press the button and be typed as well.
        QTest::newRow("letter in an edit box is typed") << "ScoreBox" << int(Qt::Key_S) << none << ""
                                                        << ""
                                                        << "0s";
        QTest::newRow("Alt in an edit box") << "ScoreBox" << int(Qt::Key_D) << alt << ""
                                            << "DownButton"
                                            << "0";
        QTest::newRow("letter in the instructions") << "InstructBox" << int(Qt::Key_U) << none << ""
                                                    << ""
                                                    << "";
        QTest::newRow("Alt in the instructions") << "InstructBox" << int(Qt::Key_R) << alt << ""
                                                 << "RightButton"
                                                 << "";
        QTest::newRow("Ctrl is no mnemonic") << "UpButton" << int(Qt::Key_S) << ctrl << ""
                                             << ""
                                             << "";
        QTest::newRow("no mnemonic on Cheat") << "UpButton" << int(Qt::Key_C) << none << ""
                                              << ""
                                              << "";
        QTest::newRow("hidden button") << "RestartButton" << int(Qt::Key_P) << none << "PauseButton"
                                       << ""
                                       << "";
        QTest::newRow("hidden parent") << "RestartButton" << int(Qt::Key_U) << alt << "MovePanel"
                                       << ""
                                       << "";
    }

    void mnemonics()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, hide);
        QFETCH(QString, pressed);
        QFETCH(QString, typed);
        // Hiding comes before setFocus(), because Qt passes the focus on when the control that has
        // it, or its parent, is hidden. UpButton has it at the start and goes out of sight with
        // MovePanel.
        if (!hide.isEmpty())
            Find<TControl>(qPrintable(hide))->Visible = false;
        W(qPrintable(focus))->setFocus();
        QTest::keyClick(W(qPrintable(focus)), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        std::map<String, int> expected;
        if (!pressed.isEmpty())
            expected[pressed.toStdString()] = 1;
        // Comparing the whole map also catches a click on a wrong button. A button not clicked
        // must have no entry, so don't read clicks[...] before this: that would add a zero and
        // fail the rows that expect no press.
        QCOMPARE(clicks, expected);
        QCOMPARE(Focused(), focus.toStdString());
        if (focus == "ScoreBox")
            QCOMPARE(ZELVIKForm->ScoreBox->Text(), typed.toStdString());
    }

    void mnemonicPlaysTheGame()
    {
        // With the counters from init() in place, S would raise a count and start nothing. Setting
        // the game up again brings back the form's own handlers.
        NewGame();
        QTest::keyClick(ZELVIKForm->UpButton->Widget(), Qt::Key_S);
        QCOMPARE(ZELVIKForm->Level, 1);
        QVERIFY(ZELVIKForm->BallTimer->Enabled());
    }

    void tabChain()
    {
        const std::vector<String> order = {"UpButton",      "DownButton",  "LeftButton", "RightButton",
                                           "RestartButton", "ScoreBox",    "TimeBox",    "PauseButton",
                                           "LevelBox",      "CheatButton", "NextButton", "InstructBox"};
        QCOMPARE(Focused(), String("UpButton"));
        // Twelve Tabs from UpButton: at the last one i is 12, and 12 % 12 is 0, so the chain must
        // close at UpButton again.
        for (std::size_t i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : W("UpButton"), Qt::Key_Tab);
            QCOMPARE(Focused(), order[i % order.size()]);
        }
        // From UpButton the first step back must reach InstructBox, order[11], and the last one
        // order[0]. Testing before the decrement keeps the unsigned i from being used after it
        // wraps below zero.
        for (std::size_t i = order.size(); i-- > 0;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(Focused(), order[i]);
        }
    }

    void arrowKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("Right to next") << "UpButton" << int(Qt::Key_Right) << "DownButton";
        QTest::newRow("Down to next") << "LeftButton" << int(Qt::Key_Down) << "RightButton";
        QTest::newRow("wraps forward") << "RightButton" << int(Qt::Key_Down) << "UpButton";
        QTest::newRow("wraps back") << "UpButton" << int(Qt::Key_Left) << "RightButton";
        QTest::newRow("Up to previous") << "DownButton" << int(Qt::Key_Up) << "UpButton";
        // The group takes in the side panel's text boxes as well as its buttons, and Up from its
        // first control wraps to CheatButton, not to the movement buttons.
        QTest::newRow("side panel") << "RestartButton" << int(Qt::Key_Right) << "ScoreBox";
        QTest::newRow("side panel wraps") << "RestartButton" << int(Qt::Key_Up) << "CheatButton";
        QTest::newRow("window") << "NextButton" << int(Qt::Key_Down) << "InstructBox";
    }

    void arrowKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        W(qPrintable(from))->setFocus();
        QTest::keyClick(W(qPrintable(from)), Qt::Key(key));
        QCOMPARE(Focused(), to.toStdString());
        QVERIFY(clicks.empty());
    }

    void enterAndSpace_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("presses");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        // Qt marks keypad keys with KeypadModifier, so a button that asked for no modifiers at all
        // would refuse this Enter.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }

    void enterAndSpace()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, presses);
        W("CheatButton")->setFocus();
        QTest::keyClick(W("CheatButton"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicks["CheatButton"], presses);
    }

    void mouseClickFocusesAndPresses()
    {
        QTest::mouseClick(W("PauseButton"), Qt::LeftButton);
        QCOMPARE(clicks["PauseButton"], 1);
        QCOMPARE(Focused(), String("PauseButton"));
    }
};

ZELVIK_TEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
