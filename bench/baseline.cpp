// SPDX-License-Identifier: MIT
// The yardstick for start-up and footprint: a bare Qt 6 Widgets window of the
// game's size with the same kinds of controls (seven push buttons, two line
// edits, a label and a yellow plain text edit holding one word), shown and
// idle. With --play it plays the game's stretch of play (bench/Stretch.h)
// instead: a ball of the game's size steps a cell at a time and a count goes
// down in a line edit. In a page, --play plays on for good at level 1's pace,
// from timers as the game's are: the ball steps every 500 ms, to and fro
// along its row, and the count goes down every 700 ms.

#include "Stretch.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

class Ball : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::darkMagenta);
        painter.setBrush(Qt::darkCyan);
        painter.drawEllipse(0, 0, width() - 1, height() - 1);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool play = argc > 1 && QByteArray(argv[1]) == "--play";
#ifdef __EMSCRIPTEN__
    // In a page, in the style the game asks for there (as on the desktop):
    // Qt's own choice there is its plain Windows style.
    qputenv("QT_STYLE_OVERRIDE", "Fusion");
#endif
    QApplication app(argc, argv);
#ifdef __EMSCRIPTEN__
    // In a page, the face the game's page brings: Qt's page brings none.
    QFontDatabase::addApplicationFont(QStringLiteral("/fonts/LiberationSans-Regular.ttf"));
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 8));
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(561, 361);
    const char* captions[] = {"&Start", "Cheat", "&Pause", "&Up", "&Down", "&Left", "&Right"};
    int y = 10;
    for (const char* caption : captions) {
        auto* button = new QPushButton(QString::fromLatin1(caption), &window);
        button->setGeometry(448, y, 85, 25);
        y += 30;
    }
    QLineEdit* edits[2];
    for (int i = 0; i < 2; ++i) {
        edits[i] = new QLineEdit(QStringLiteral("60"), &window);
        edits[i]->setGeometry(500, 250 + 40 * i, 53, 21);
    }
    (new QLabel(QStringLiteral("Score"), &window))->setGeometry(448, 252, 44, 13);
    auto* text = new QPlainTextEdit(QStringLiteral("Instructions"), &window);
    text->setGeometry(16, 20, 385, 309);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, Qt::yellow);
    text->setPalette(palette);
    auto* ball = new Ball(&window);
    ball->setGeometry(180, 151, 30, 29);
    window.show();
    if (!play)
        return QApplication::exec();
    int time = 60;
#ifdef __EMSCRIPTEN__
    int along = 30;
    QTimer step, tick;
    QObject::connect(&step, &QTimer::timeout, ball, [ball, text, &along] {
        const QRect row = text->geometry();
        if (ball->x() + along < row.left() || ball->x() + along + ball->width() > row.right() + 1)
            along = -along;
        ball->move(ball->x() + along, ball->y());
    });
    QObject::connect(&tick, &QTimer::timeout, edits[1],
                     [&] { edits[1]->setText(QString::number(time = time ? time - 1 : 60)); });
    step.start(500);
    tick.start(700);
    return QApplication::exec();
#else
    PlayStretch([ball] { ball->move(ball->x() + 30, ball->y()); }, [&] { edits[1]->setText(QString::number(--time)); });
    return 0;
#endif
}
