// SPDX-License-Identifier: MIT
// What the window paints: the grid's lines and their ends, the ball in its
// cell, the markers' hatching with the grid showing through, each resting
// state's colours, and the small area a ball step repaints. Run once at the
// normal scale and once at a device pixel ratio of 2, where every logical
// pixel must be a crisp 2 x 2 block.

#include "TestMain.h"
#include "toolkit/WindowSystem.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

using namespace toolkit;

namespace {

const QRgb Black = qRgb(0, 0, 0), Red = qRgb(255, 0, 0), Teal = qRgb(0, 128, 128), Green = qRgb(0, 128, 0);
const QRgb Mixed = qRgba(1, 2, 3, 4);

QRgb Face()
{
    return ToQColor(clBtnFace).rgb();
}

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

    // The grid at any scale, fractional ones included: only the grid's black
    // and the window's colour, every line the scale's whole part thick (at
    // least one device pixel), and the cells within one device pixel of each
    // other. The window must have the scale the run asked for
    // (QT_SCALE_FACTOR), whatever it would take by itself.
    void gridOnDevicePixels()
    {
        auto* f = ZELVIKForm;
        const double asked =
            qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
        // (Qt keeps the factor in single precision: 1.33 comes back 1.329987.)
        QVERIFY2(std::abs(f->Widget()->devicePixelRatioF() - asked) < 1e-4,
                 qPrintable(QString("scale %1, asked %2").arg(f->Widget()->devicePixelRatioF()).arg(asked)));
        for (TControl* c :
             std::initializer_list<TControl*> {f->Ball, f->TLShape, f->BLShape, f->R1Shape, f->R2Shape, f->MainPanel})
            c->Visible = false;
        const QImage image = Grab().convertToFormat(QImage::Format_RGB32);
        const QRgb face = Face();
        int blended = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blended += image.pixel(x, y) != face && image.pixel(x, y) != Black;
        QCOMPARE(blended, 0);
        const int thick = std::max(1, static_cast<int>(asked));
        const int middle = qRound(15 * asked); // of the first cells, in device pixels
        for (const bool across : {true, false}) {
            // The lines met along a row (across) or a column: start and thickness.
            std::vector<std::pair<int, int>> lines;
            const int n = across ? image.width() : image.height();
            for (int i = 0; i < n; ++i) {
                if ((across ? image.pixel(i, middle) : image.pixel(middle, i)) != Black)
                    continue;
                if (!lines.empty() && lines.back().first + lines.back().second == i)
                    ++lines.back().second;
                else
                    lines.push_back({i, 1});
            }
            QCOMPARE(int(lines.size()), across ? 19 : 13);
            int smallest = n, largest = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                QCOMPARE(lines[i].second, thick);
                if (i > 0) {
                    smallest = std::min(smallest, lines[i].first - lines[i - 1].first);
                    largest = std::max(largest, lines[i].first - lines[i - 1].first);
                }
            }
            QVERIFY2(largest - smallest <= 1,
                     qPrintable(QString("cells from %1 to %2 device pixels").arg(smallest).arg(largest)));
        }
    }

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
        QCOMPARE(At(image, 540, 359), Black); // last vertical line reaches y = 359
        QCOMPARE(At(image, 540, 200), Black);
        QCOMPARE(At(image, 545, 359), face);
        QCOMPARE(At(image, 559, 360), Black); // last horizontal line reaches x = 559
        QCOMPARE(At(image, 560, 330), face); // x = 560 has no pixel of any line
        QCOMPARE(At(image, 560, 360), face);
        QCOMPARE(At(image, 550, 359), face);
    }

    // Every line leaves out its end point, whichever way it runs. (In the
    // grid each vertical line ends on the bottom line, which hides it.)
    void lineLeavesOutItsEnd_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("last");
        QTest::newRow("down") << QPoint(5, 2) << QPoint(5, 12) << QPoint(5, 11);
        QTest::newRow("up") << QPoint(5, 12) << QPoint(5, 2) << QPoint(5, 3);
        QTest::newRow("right") << QPoint(2, 5) << QPoint(12, 5) << QPoint(11, 5);
        QTest::newRow("left") << QPoint(12, 5) << QPoint(2, 5) << QPoint(3, 5);
    }

    void lineLeavesOutItsEnd()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, last);
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            TCanvas canvas(&painter, 0, 0, 19, 19);
            canvas.MoveTo(from.x(), from.y());
            canvas.LineTo(to.x(), to.y());
        }
        QCOMPARE(image.pixel(from), Black);
        QCOMPARE(image.pixel(last), Black);
        QCOMPARE(image.pixel(to), qRgb(255, 255, 255));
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
        QVERIFY(Purplish(image, x, y + 14)); // the outline at the left of the circle
        QVERIFY(Purplish(image, x + 14, y + 28));
        QCOMPARE(At(image, x + 1, y + 1), Face()); // corner of the cell, outside the circle
        QCOMPARE(At(image, x + 29, y + 14), Face()); // the circle keeps to 29 pixels
        QCOMPARE(At(image, x, y - 1), Black); // the grid line above the cell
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

    // The green message bands are exactly the label's cell: caption width,
    // and the classic face's line height. Found in the grab, not in the label.
    void greenBands_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QRect>("band");
        QTest::newRow("faster") << 1 << QRect(120, 144, 162, 20);
        QTest::newRow("tricky") << 3 << QRect(68, 144, 275, 20);
    }

    void greenBands()
    {
        QFETCH(int, level);
        QFETCH(QRect, band);
        ZELVIKForm->Level = level;
        GameWon();
        const QImage image = Grab();
        // Along the band's middle row and left column, the green runs from the
        // first green pixel to the last (text lies inside it).
        auto run = [&](int x0, int y0, int dx, int dy) {
            int first = -1, last = -1;
            for (int i = 0; i < 600; ++i) {
                const int x = x0 + i * dx, y = y0 + i * dy;
                if (x >= 420 || y >= 361)
                    break;
                if (At(image, x, y) == Green) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            return std::pair(first, last);
        };
        const auto [left, right] = run(0, band.top() + 1, 1, 0);
        const auto [top, bottom] = run(band.left(), 0, 0, 1);
        QCOMPARE(QRect(QPoint(left, top), QPoint(right, bottom)), band);
    }

    // Every caption's ink, descenders and accents included, lies inside its
    // label: painted without a clip into a larger image, nothing shows outside.
    void captionsNotClipped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption"); // empty: the label's own
        for (const char* name : {"LoseLabel", "OverLabel", "PauseLabel", "WinLabel", "NoMoreLabel", "TrickyLabel",
                                 "FasterLabel", "ScoreLabel", "TimerLabel"})
            QTest::newRow(name) << name << "";
        QTest::newRow("descenders, big") << "WinLabel"
                                         << "gjpqy|";
        QTest::newRow("accents, big") << "WinLabel"
                                      << "\u00c0\u00c9\u00d6";
        QTest::newRow("descenders, small") << "ScoreLabel"
                                           << "gjpqy|";
        QTest::newRow("accents, small") << "ScoreLabel"
                                        << "\u00c0\u00c9\u00d6";
    }

    void captionsNotClipped()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        auto* label = Find<TLabel>(qPrintable(name));
        if (!caption.isEmpty())
            label->SetCaption(FromQString(QString(caption)
                                              .replace("\\u00c0", QString(QChar(0xc0)))
                                              .replace("\\u00c9", QString(QChar(0xc9)))
                                              .replace("\\u00d6", QString(QChar(0xd6)))));
        label->SetColor(clBlack);
        const int margin = 10;
        QImage image(label->Width() + 2 * margin, label->Height() + 2 * margin, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.translate(margin, margin);
            label->Paint(painter);
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = QRect(margin, margin, label->Width(), label->Height()).contains(x, y);
                if (!inside && image.pixel(x, y) != qRgb(0, 0, 0))
                    QFAIL(qPrintable(QString("ink at %1,%2 outside %3 x %4")
                                         .arg(x - margin)
                                         .arg(y - margin)
                                         .arg(label->Width())
                                         .arg(label->Height())));
            }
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

    // A drawn control that is shown or hidden draws again where it is: a
    // target hit in play goes, and comes back when Start is pressed in play.
    void drawnControlShownOrHidden_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("startShowsIt");
        QTest::newRow("a target hit") << "R1Shape" << false;
        QTest::newRow("the hit target back on Start") << "R1Shape" << true;
        QTest::newRow("a corner target back on Start") << "TLShape" << true;
        QTest::newRow("the ball hidden") << "Ball" << false;
    }

    void drawnControlShownOrHidden()
    {
        QFETCH(QString, shape);
        QFETCH(bool, startShowsIt);
        auto* control = Find<TShape>(qPrintable(shape));
        QVERIFY(control);
        if (startShowsIt)
            control->Visible = false;
        QCoreApplication::processEvents();
        PaintSpy spy;
        QWidget* window = ZELVIKForm->Widget();
        window->installEventFilter(&spy);
        if (startShowsIt)
            ZELVIKForm->RestartButtonClick(nullptr);
        else
            control->Visible = false;
        QCoreApplication::processEvents();
        window->removeEventFilter(&spy);
        QCOMPARE(control->Visible(), startShowsIt);
        const QRect area(control->Left, control->Top, control->Width, control->Height);
        QVERIFY2(spy.painted.contains(area), qPrintable(shape + " is drawn again where it is"));
    }

    void captionChangeRepaintsLabel()
    {
        // A caption of the same size as the one before: nothing moves, and
        // the label draws again all the same.
        TLabel* label = ZELVIKForm->ScoreLabel;
        const QRect before(label->Left(), label->Top(), label->Width(), label->Height());
        QCoreApplication::processEvents();
        PaintSpy spy;
        QWidget* panel = ZELVIKForm->MainPanel->Widget();
        panel->installEventFilter(&spy);
        label->Caption = "Socre";
        QCoreApplication::processEvents();
        panel->removeEventFilter(&spy);
        QCOMPARE(QRect(label->Left(), label->Top(), label->Width(), label->Height()), before);
        QVERIFY2(spy.painted.contains(before), "the label is drawn again with its new caption");
    }

    void drawnControlMovedAway()
    {
        // A shape moved from the side panel to the window: the panel draws
        // again where it was, the window where it is now.
        // Where no control of the panel covers it.
        auto* shape = new TShape(ZELVIKForm);
        shape->Parent = ZELVIKForm->MainPanel;
        shape->SetBounds(4, 236, 20, 20);
        QCoreApplication::processEvents();
        PaintSpy panel, window;
        ZELVIKForm->MainPanel->Widget()->installEventFilter(&panel);
        ZELVIKForm->Widget()->installEventFilter(&window);
        shape->Parent = ZELVIKForm;
        QCoreApplication::processEvents();
        ZELVIKForm->MainPanel->Widget()->removeEventFilter(&panel);
        ZELVIKForm->Widget()->removeEventFilter(&window);
        QVERIFY2(panel.painted.contains(QRect(4, 236, 20, 20)), "the panel draws again where the shape was");
        QVERIFY(window.painted.contains(QRect(4, 236, 20, 20)));
    }

    void forcedSizeCentresLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("full screen") << QSize(1280, 1024) << QPoint(359, 331);
        QTest::newRow("wider tile") << QSize(800, 361) << QPoint(119, 0);
        QTest::newRow("smaller tile") << QSize(400, 300) << QPoint(0, 0);
    }

    void forcedSizeCentresLayout()
    {
        // A window manager that keeps its own size for the window (a tiling
        // layout, a full screen it does not give back): the layout stands
        // centred on the plain background, and is drawn, repainted, clicked
        // and read by assistive tools where it now lies.
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        if (!WindowSystem::Current().MayResizeFixedWindow())
            QSKIP("this window system keeps a window of fixed size at the size it asks for");
        auto* f = ZELVIKForm;
        f->InstructBox->Visible = false;
        f->CreateStandIns();
        const QImage layout = Grab();
        const int r = qRound(layout.devicePixelRatio());
        QWidget* window = f->Widget();
        // As a window manager does: past the size limits the window asks for.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(size);
        QCoreApplication::processEvents();

        const QImage image = Grab();
        QCOMPARE(image.size(), size * r);
        const QRect shown = QRect(origin, QSize(561, 361)) & QRect(QPoint(), size);
        const QRect device(shown.topLeft() * r, shown.size() * r);
        QVERIFY2(image.copy(device) == layout.copy(device.translated(-origin * r)),
                 "the layout is drawn whole where it lies");
        for (const QPoint outside :
             {QPoint(origin.x() - 1, origin.y() + 5), QPoint(size.width() - 1, size.height() - 1),
              QPoint(origin.x() + 5, origin.y() - 1)})
            if (!shown.contains(outside) && QRect(QPoint(), size).contains(outside))
                QCOMPARE(At(image, outside.x(), outside.y()), Face());
        QCOMPARE(f->MainPanel->Widget()->pos(), origin + QPoint(420, 0));
        QCOMPARE(f->Ball->StandIn()->geometry(), QRect(origin + QPoint(180, 151), QSize(30, 29)));

        PaintSpy spy;
        window->installEventFilter(&spy);
        BallSteps(1);
        QCoreApplication::processEvents();
        window->removeEventFilter(&spy);
        QCOMPARE(spy.painted, (QRegion(180, 151, 30, 29) + QRegion(180, 181, 30, 29)).translated(origin));

        // Start, clicked where it shows, starts a game.
        if (shown.contains(origin + QPoint(490, 30))) {
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, origin + QPoint(490, 30));
            QVERIFY(f->BallTimer->Enabled());
        }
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
        // All of it but the side panel, which keeps its own colour and
        // paints every pixel it covers.
        QCOMPARE(spy.painted, QRegion(window->rect()) - ZELVIKForm->MainPanel->Widget()->geometry());
    }
};

ZELVIK_TEST_MAIN(PaintTest)
#include "tst_paint.moc"
