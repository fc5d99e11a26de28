// What the window paints: the grid's lines and their ends, the ball in its
// cell, the markers' hatching with the grid showing through, each resting
// state's colours, and the small area a ball step repaints. Run once at the
// normal scale and once at a device pixel ratio of 2, where every logical
// pixel must be a crisp 2 x 2 block.

#include "TestMain.h"

#include <QImage>
#include <QPaintEvent>
#include <QWidget>

namespace {

const QRgb Black = qRgb(0, 0, 0), Red = qRgb(255, 0, 0), Teal = qRgb(0, 128, 128), Green = qRgb(0, 128, 0);
const QRgb Mixed = qRgba(1, 2, 3, 4);

QRgb Face() { return ToQColor(clBtnFace).rgb(); }

// The colour of logical pixel (x, y), or Mixed where its device pixels
// disagree (a blurred or shifted line).
QRgb At(const QImage& image, int x, int y)
{
    const int r = qRound(image.devicePixelRatio());
    const QRgb c = image.pixel(x * r, y * r);
    for (int dy = 0; dy < r; ++dy)
        for (int dx = 0; dx < r; ++dx)
            if (image.pixel(x * r + dx, y * r + dy) != c)
                return Mixed;
    return c;
}

bool Purplish(const QImage& image, int x, int y)
{
    const int r = qRound(image.devicePixelRatio());
    const QColor c = image.pixelColor(x * r, y * r);
    return c.red() > 80 && c.blue() > 80 && c.green() < 60;
}

class PaintSpy : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

class PaintTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        NewGame();
        ZELVIKForm->RestartButtonClick(nullptr);
    }
    void cleanup() { EndGame(); }

    void size()
    {
        const QImage image = Grab();
        const qreal ratio = ZELVIKForm->Widget()->devicePixelRatioF();
        QCOMPARE(image.size(), QSize(qRound(561 * ratio), qRound(361 * ratio)));
    }

    void grid_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("line");
        QTest::newRow("origin") << QPoint(0, 0) << true;
        QTest::newRow("vertical line") << QPoint(30, 15) << true;
        QTest::newRow("just right of it") << QPoint(31, 15) << false;
        QTest::newRow("just left of it") << QPoint(29, 15) << false;
        QTest::newRow("horizontal line") << QPoint(45, 60) << true;
        QTest::newRow("just below it") << QPoint(45, 61) << false;
        QTest::newRow("last vertical line, bottom end") << QPoint(390, 359) << true;
        QTest::newRow("vertical line leaves out its end") << QPoint(15 * 0 + 60, 360) << true; // the y=360 line
        QTest::newRow("bottom line") << QPoint(15, 360) << true;
        QTest::newRow("cell middle") << QPoint(45, 45) << false;
    }

    void grid()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, line);
        QCOMPARE(At(Grab(), at.x(), at.y()), line ? Black : Face());
    }

    void lineEnds()
    {
        // Under the side panel the grid goes on: look with the panel hidden.
        ZELVIKForm->MainPanel->Visible = false;
        const QImage image = Grab();
        const QRgb face = Face();
        QCOMPARE(At(image, 540, 359), Black);  // last vertical line reaches y = 359
        QCOMPARE(At(image, 540, 200), Black);
        QCOMPARE(At(image, 545, 359), face);
        QCOMPARE(At(image, 559, 360), Black);  // last horizontal line reaches x = 559
        QCOMPARE(At(image, 560, 330), face);   // x = 560 has no pixel of any line
        QCOMPARE(At(image, 560, 360), face);
        QCOMPARE(At(image, 550, 359), face);
    }

    void ballInItsCell_data()
    {
        QTest::addColumn<QPoint>("place");
        QTest::newRow("start") << QPoint(180, 151);
        QTest::newRow("top-left") << QPoint(0, 1);
        QTest::newRow("bottom") << QPoint(90, 331);
        QTest::newRow("beside the panel") << QPoint(390, 211);
    }

    void ballInItsCell()
    {
        QFETCH(QPoint, place);
        ZELVIKForm->Ball->Left = place.x();
        ZELVIKForm->Ball->Top = place.y();
        const QImage image = Grab();
        const int x = place.x(), y = place.y();
        QCOMPARE(At(image, x + 14, y + 14), Teal);
        QVERIFY(Purplish(image, x, y + 14));  // the outline at the left of the circle
        QVERIFY(Purplish(image, x + 14, y + 28));
        QCOMPARE(At(image, x + 1, y + 1), Face()); // corner of the cell, outside the circle
        QCOMPARE(At(image, x + 29, y + 14), Face()); // the circle keeps to 29 pixels
        QCOMPARE(At(image, x, y - 1), Black);                     // the grid line above the cell
    }

    void markerHatchShowsTheGrid()
    {
        // R1Shape over the grid line x = 90 ... it lies at 94..117, 95..118;
        // the line y = 90 is above it, so look at the hatch over the cell.
        const QImage image = Grab();
        int red = 0, background = 0;
        for (int y = 97; y < 117; ++y)
            for (int x = 96; x < 116; ++x) {
                const QRgb c = At(image, x, y);
                red += c == Red;
                background += c == Face();
            }
        QVERIFY2(red > 40 && background > 200, qPrintable(QString("%1 red, %2 background").arg(red).arg(background)));
        QCOMPARE(At(image, 94, 106), Red); // the outline
        // Over a grid line the line shows through the gaps.
        ZELVIKForm->R2Shape->Left = 380;
        const QImage moved = Grab();
        int lineShowing = 0;
        for (int y = 247; y < 267; ++y)
            lineShowing += At(moved, 390, y) == Black;
        QVERIFY(lineShowing > 5);
    }

    void restingColours_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("grid");
        QTest::newRow("lost") << "lost" << Black << Black;
        QTest::newRow("paused") << "paused" << Black << Black;
        QTest::newRow("won") << "won" << Red << Black;
    }

    void restingColours()
    {
        QFETCH(QString, state);
        QFETCH(QRgb, background);
        QFETCH(QRgb, grid);
        if (state == "lost")
            GameLost();
        else if (state == "paused")
            ZELVIKForm->PauseButtonClick(nullptr);
        else
            GameWon();
        const QImage image = Grab();
        QCOMPARE(At(image, 15, 250), background);
        QCOMPARE(At(image, 30, 250), grid);
        QCOMPARE(At(image, 425, 5), Face());
        QCOMPARE(At(image, 430, 150), ToQColor(clBtnShadow).rgb());
        if (state == "won")
            QCOMPARE(At(image, 121, 159), Green);
    }

    void ballStepRepaintsTwoCells()
    {
        QWidget* window = ZELVIKForm->Widget();
        QCoreApplication::processEvents();
        PaintSpy spy;
        window->installEventFilter(&spy);
        BallSteps(1);
        QCoreApplication::processEvents();
        window->removeEventFilter(&spy);
        QCOMPARE(spy.painted, QRegion(180, 151, 30, 29) + QRegion(180, 181, 30, 29));
    }

    void colourChangeRepaintsOnce()
    {
        QWidget* window = ZELVIKForm->Widget();
        QCoreApplication::processEvents();
        PaintSpy spy;
        window->installEventFilter(&spy);
        GameLost();
        QCoreApplication::processEvents();
        window->removeEventFilter(&spy);
        QCOMPARE(spy.painted, QRegion(window->rect()));
    }
};

ZELVIK_TEST_MAIN(PaintTest)
#include "tst_paint.moc"
