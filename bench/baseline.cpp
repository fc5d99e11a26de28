// The yardstick for start-up and footprint: a bare Qt 6 Widgets window of the
// game's size with a few buttons and edit boxes, shown and idle.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    window.setFixedSize(561, 361);
    const char* captions[] = {"&Start", "Cheat", "&Pause", "&Up", "&Down", "&Left", "&Right"};
    int y = 10;
    for (const char* caption : captions) {
        auto* button = new QPushButton(QString::fromLatin1(caption), &window);
        button->setGeometry(440, y, 85, 25);
        y += 30;
    }
    for (int i = 0; i < 3; ++i)
        (new QLineEdit(QStringLiteral("60"), &window))->setGeometry(480, 250 + 30 * i, 53, 21);
    window.show();
    return QApplication::exec();
}
