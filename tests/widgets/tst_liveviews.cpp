// The live views on their own: the frame pacer, the axis view, the hat indicator and the
// effect list delegate, under the offscreen platform.

#include "axisview.h"
#include "configuratorresources.h"
#include "datapacket.h"
#include "effectlistdelegate.h"
#include "effectlistmodel.h"
#include "effectlistview.h"
#include "framepacer.h"
#include "hatindicator.h"
#include "livevaluelabel.h"
#include "opaquebackground.h"
#include "paintcounter.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QRawFont>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

namespace {

// A 30-byte effect report.
struct Report
{
    // Thirty zeroed bytes, so every field not written below reads as 0.
    QByteArray bytes = QByteArray(30, '\0');
    Report(int id, int type, int gain, bool enabled, bool override = false)
    {
        // Byte 0 is a fixed 4, byte 1 the effect id, byte 2 its type, bytes 3 and 4 the gain, and
        // byte 5 the flags.
        bytes[0] = 4;
        bytes[1] = char(id);
        bytes[2] = char(type);
        put(3, gain);
        // Bit 0 marks the effect as enabled and bit 1 as overridden.
        bytes[5] = char((enabled ? 1 : 0) | (override ? 2 : 0));
    }
    // Writes a 16-bit value little-endian at at and at + 1 and returns the report so that calls
    // chain; at must be at most 28 for both bytes to fall inside. For -4096 it writes 0x00 then
    // 0xF0, the value's two's complement.
    Report &put(int at, int value)
    {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char((value >> 8) & 0xFF);
        return *this;
    }
};

// Counts paint events of a widget.
using testsupport::PaintCounter;

// Checks that no NaN or infinity from a zero or NaN force reaches a drawn point.
bool finitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Registers the vector as a metatype so it can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(QVector<char32_t>)

class TestLiveViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pacerCoalescesRequests();
    void pacerWaitsWhileHidden();
    void pacerWaitsWhileMinimised();
    void pacersShareTheirFrames();
    void liveLabelDrawsLikeALabel_data();
    void liveLabelDrawsLikeALabel();
    void changingNumbersLeaveThePanelBehind();

    void headSize_data();
    void headSize();
    void zeroForceDrawsNoHead();
    void positionsOnTheGrid_data();
    void positionsOnTheGrid();
    void centreFollowsTheSpring();
    void pacedAxisViewMovesAtFrames();
    void gridPictureMatchesTheChart();

    void hatWords_data();
    void hatWords();
    void hatFollowsTheRealSignalType();
    void embeddedFontsHaveTheGlyphs_data();
    void embeddedFontsHaveTheGlyphs();
    void hatSelectsTheEmbeddedFamilies();

    void delegateLayout_data();
    void delegateLayout();
    void delegateSizeHint();
    void viewHasNoSelectionRegion();
};

// Runs once before the first case, so every view below finds what it registers.
void TestLiveViews::initTestCase()
{
    initConfiguratorResources();
}

void TestLiveViews::pacerCoalescesRequests()
{
    QWidget widget;
    // The widget is shown and exposed, so the pacer is free to deliver frames.
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    FramePacer pacer(&widget);
    int frames = 0;
    connect(&pacer, &FramePacer::frame, [&frames] { ++frames; });
    // Five thousand requests in one go must collapse into a single pending frame.
    for (int i = 0; i < 5000; ++i)
        pacer.request();
    QCOMPARE(frames, 0); // never drawn from inside the request
    QTRY_COMPARE(frames, 1);
    // Three frame intervals with no new requests must bring no second frame and leave nothing
    // pending.
    QTest::qWait(3 * FramePacer::kFrameIntervalMs);
    QCOMPARE(frames, 1); // nothing new: no further frames
    QVERIFY(!pacer.isPending());
}

void TestLiveViews::pacerWaitsWhileHidden()
{
    QTabWidget tabs;
    auto *first = new QWidget;
    auto *second = new QWidget;
    tabs.addTab(first, QStringLiteral("one"));
    tabs.addTab(second, QStringLiteral("two"));
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    // Tab 0 is current, so the second page is hidden when the pacer is created for it.
    FramePacer pacer(second);
    int frames = 0;
    connect(&pacer, &FramePacer::frame, [&frames] { ++frames; });

    // A request made while the page is hidden stays pending and draws nothing, even after five
    // intervals.
    pacer.request();
    QTest::qWait(5 * FramePacer::kFrameIntervalMs);
    QCOMPARE(frames, 0);
    QVERIFY(pacer.isPending());

    // Showing the page delivers the pending request as one frame.
    tabs.setCurrentIndex(1);
    QTRY_COMPARE(frames, 1);

    // Hidden again, by its page and then by itself: requests wait without a frame, however
    // many, and each showing draws once.
    for (int round = 0; round < 2; ++round) {
        // Round 0 hides the page by switching tabs, and round 1 hides the widget itself; frames
        // reads 1 + round before the page is shown again and 2 + round after.
        if (round == 0)
            tabs.setCurrentIndex(0);
        else
            second->hide();
        // A thousand requests while hidden leave no timer running, since isScheduled is false, and
        // bring no frame.
        for (int i = 0; i < 1000; ++i)
            pacer.request();
        QTest::qWait(3 * FramePacer::kFrameIntervalMs);
        QCOMPARE(frames, 1 + round);
        QVERIFY(!pacer.isScheduled());
        if (round == 0)
            tabs.setCurrentIndex(1);
        else
            second->show();
        QTRY_COMPARE(frames, 2 + round);
    }
    // Visible: requests are drawn at the next frame as before.
    pacer.request();
    QTRY_COMPARE(frames, 4);
}

// The child itself is never hidden; only its window is minimised.
void TestLiveViews::pacerWaitsWhileMinimised()
{
    QWidget window;
    auto *child = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    FramePacer pacer(child);
    int frames = 0;
    connect(&pacer, &FramePacer::frame, [&frames] { ++frames; });

    // Polled because the state change may only take effect through the event loop.
    window.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
    pacer.request();
    QTest::qWait(5 * FramePacer::kFrameIntervalMs);
    QCOMPARE(frames, 0);

    // Restoring and showing the window releases the one waiting request.
    window.setWindowState(Qt::WindowNoState);
    window.show();
    QTRY_COMPARE(frames, 1);
}

// Two pacers on one widget: one for graphics at the frame interval, and one for numbers at the
// slower number interval.
void TestLiveViews::pacersShareTheirFrames()
{
    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    FramePacer graphics(&widget);
    FramePacer numbers(&widget);
    numbers.setInterval(FramePacer::kNumberIntervalMs);
    // A whole multiple is needed for number frames to line up with graphics frames, which the loop
    // below checks.
    QCOMPARE(FramePacer::kNumberIntervalMs % FramePacer::kFrameIntervalMs, 0);

    // Passes of the event loop, counted where it is about to wait.
    int pass = 0;
    // aboutToBlock fires each time the loop runs out of work, so pass counts passes of the loop;
    // using the widget as context drops the connection when the widget goes.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &widget,
        [&pass] { ++pass; });
    QVector<int> graphicPasses, numberPasses;
    connect(&graphics, &FramePacer::frame, [&] { graphicPasses.append(pass); });
    connect(&numbers, &FramePacer::frame, [&] { numberPasses.append(pass); });
    // Data keeps coming, far faster than frames.
    QTimer data;
    // Both pacers are asked for a frame every 2 ms, far faster than either interval.
    connect(&data, &QTimer::timeout, [&] {
        graphics.request();
        numbers.request();
    });
    data.start(2);
    // Allows up to five seconds to collect five number frames.
    QTRY_VERIFY_WITH_TIMEOUT(numberPasses.size() >= 5, 5000);
    data.stop();

    // After the first, every frame of the numbers is drawn in the same pass as one of the
    // graphics, and the graphics draw about three times as often.
    for (int i = 1; i < numberPasses.size(); ++i)
        QVERIFY2(graphicPasses.contains(numberPasses.at(i)), qPrintable(QString::number(i)));
    // With five or more number frames, this needs at least ten graphics frames.
    QVERIFY(graphicPasses.size() >= 2 * numberPasses.size());
}

// asGlyphs says which painting path the live label must take: plain text goes through its glyph
// drawing, and rich text through the label's own painting.
void TestLiveViews::liveLabelDrawsLikeALabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("asGlyphs");
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    QTest::newRow("number") << QStringLiteral("-1234") << right << true;
    QTest::newRow("unit") << QStringLiteral(" 12.34A") << right << true;
    QTest::newRow("micro") << QStringLiteral("  250\u00b5s") << right << true;
    QTest::newRow("left") << QStringLiteral("0042") << int(Qt::AlignLeft | Qt::AlignVCenter)
                          << true;
    QTest::newRow("centre") << QStringLiteral("7") << int(Qt::AlignCenter) << true;
    QTest::newRow("rich text") << QStringLiteral("<b>12</b>") << right << false;
}

void TestLiveViews::liveLabelDrawsLikeALabel()
{
    // The same text, font and place as a QLabel's, and drawn again when it changes.
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(bool, asGlyphs);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *live = new LiveValueLabel;
    auto *plain = new QLabel;
    // Both labels get the same style, alignment, size and text, so their ink should match to
    // within a pixel.
    for (QLabel *label : {static_cast<QLabel *>(live), plain}) {
        label->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
        label->setAlignment(Qt::Alignment(alignment));
        label->setFixedSize(90, 24);
        label->setText(text);
        layout->addWidget(label);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Ink of the text: its bounding box and amount.
    auto ink = [](const QImage &image, int *pixels) {
        QRect box;
        *pixels = 0;
        // The top-left pixel is taken as the background, so the text must not reach (0, 0); every
        // other pixel that differs from it counts as ink.
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != background) {
                    box |= QRect(x, y, 1, 1);
                    ++*pixels;
                }
            }
        }
        return box;
    };
    int livePixels = 0;
    int plainPixels = 0;
    const QRect liveBox = ink(live->grab().toImage(), &livePixels);
    const QRect plainBox = ink(plain->grab().toImage(), &plainPixels);
    // Exactly one of the two paint counters moves, depending on the row.
    QCOMPARE(live->glyphPaints() > 0, asGlyphs);
    QCOMPARE(live->labelPaints() > 0, !asGlyphs);
    QVERIFY(!plainBox.isEmpty());
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    QVERIFY2(near(liveBox.left(), plainBox.left()) && near(liveBox.right(), plainBox.right())
            && near(liveBox.top(), plainBox.top()) && near(liveBox.bottom(), plainBox.bottom()),
        qPrintable(QStringLiteral("%1,%2 %3x%4 against %5,%6 %7x%8")
                       .arg(liveBox.x())
                       .arg(liveBox.y())
                       .arg(liveBox.width())
                       .arg(liveBox.height())
                       .arg(plainBox.x())
                       .arg(plainBox.y())
                       .arg(plainBox.width())
                       .arg(plainBox.height())));
    // The amount of ink must be within a fifth of the QLabel's: with 500 plain pixels, anything
    // from 400 to 600 passes.
    QVERIFY2(std::abs(livePixels - plainPixels) <= plainPixels / 5,
        qPrintable(QStringLiteral("%1 against %2").arg(livePixels).arg(plainPixels)));

    // A new text is drawn.
    const QImage before = live->grab().toImage();
    live->setText(QStringLiteral("8888"));
    // A different text must change the grabbed image, so setText has to lead to a repaint.
    QVERIFY(live->grab().toImage() != before);
}

void TestLiveViews::changingNumbersLeaveThePanelBehind()
{
    // A new number or bar value repaints that box alone: the panel behind it (and through it
    // every sibling the box touches) is not painted again, and the box shows the panel's colour.
    QFrame panel;
    // A styled panel whose own paint events are counted while its children change.
    panel.setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(&panel);
    auto *number = new LiveValueLabel(QStringLiteral("12"));
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setFixedSize(80, 20);
    // Rich text takes the label's painting path, so both paths are covered here.
    auto *rich = new LiveValueLabel(QStringLiteral("<b>1</b>"));
    rich->setFixedSize(80, 20);
    auto *bar = new QProgressBar;
    bar->setRange(0, 255);
    bar->setMaximumHeight(10);
    paintOwnBackground(bar);
    for (QWidget *w :
        {static_cast<QWidget *>(number), static_cast<QWidget *>(rich), static_cast<QWidget *>(bar)})
        layout->addWidget(w);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Restyled after it was shown, as a theme change does.
    bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: dodgerblue; }"));
    // Lets the new style take effect before counting starts, so the repaint it causes is not
    // counted.
    QCoreApplication::processEvents();

    // Counting starts here, after all the setup paints.
    PaintCounter behind(&panel);
    PaintCounter numberPaints(number);
    for (int i = 0; i < 3; ++i) {
        number->setText(QString::number(100 + i));
        rich->setText(QStringLiteral("<b>%1</b>").arg(i));
        // The bar's value changes while its updates are off; turning them back on lets it repaint.
        bar->setUpdatesEnabled(false);
        bar->setValue(20 * (i + 1));
        bar->setUpdatesEnabled(true);
        // Waits until the number has been repainted once per round, so the panel has had every
        // chance to be painted as well.
        QTRY_VERIFY(numberPaints.paints > i);
    }
    // Zero: none of the child changes reached the panel.
    QCOMPARE(behind.paints, 0);

    // The box shows the panel's colour where nothing is drawn: the labels' left, the bar's
    // empty end.
    const QColor window = panel.palette().color(QPalette::Window);
    // The right-aligned number leaves its left edge blank, so (0, 0) shows the panel colour.
    QCOMPARE(QColor(number->grab().toImage().pixel(0, 0)), window);
    // A QLabel aligns left by default, so the rich text leaves its top-right pixel blank.
    QCOMPARE(QColor(rich->grab().toImage().pixel(rich->width() - 1, 0)), window);
    const QImage barImage = bar->grab().toImage();
    // The value is at most 60 of 255, so the bar's right end is empty.
    QCOMPARE(QColor(barImage.pixel(barImage.width() - 1, 0)), window);
}

void TestLiveViews::headSize_data()
{
    QTest::addColumn<double>("fx");
    QTest::addColumn<double>("fy");
    QTest::addColumn<double>("expected");
    // The rows fit a head of 2 plus 8 times the force's length, capped at 10: 0.05 gives 2.4,
    // length 1 gives 10, (3, 4) has length 5 and is held at 10, and NaN falls back to 2.
    QTest::newRow("zero") << 0.0 << 0.0 << 2.0;
    QTest::newRow("0.05") << 0.05 << 0.0 << 2.4;
    QTest::newRow("one") << 0.0 << -1.0 << 10.0;
    QTest::newRow("beyond") << 3.0 << 4.0 << 10.0;
    QTest::newRow("nan") << std::nan("") << 0.0 << 2.0;
}

void TestLiveViews::headSize()
{
    QFETCH(double, fx);
    QFETCH(double, fy);
    QFETCH(double, expected);
    // headSizeFor is static, so no view is built; the 1e-9 margin absorbs floating-point rounding.
    QVERIFY(std::fabs(AxisView::headSizeFor(fx, fy) - expected) < 1e-9);
}

void TestLiveViews::zeroForceDrawsNoHead()
{
    AxisView view;
    // A fixed 120-pixel square, so positions map onto known pixels.
    view.resize(120, 120);
    view.setForce(0, 0);
    const Arrow *arrow = view.forceArrow();
    // A zero force gives a zero-length line, for which no head polygon is made.
    QCOMPARE(arrow->line().length(), 0.0);
    QVERIFY(Arrow::headPolygon(arrow->line(), arrow->headSize()).isEmpty());
    QCOMPARE(arrow->pen().color(), QColor(QStringLiteral("mediumvioletred")));

    // A real force has a head of three finite points ending at the tip.
    view.setForce(0.5, 0.25);
    const QPolygonF head = Arrow::headPolygon(arrow->line(), arrow->headSize());
    QCOMPARE(head.size(), 3);
    // The head's first point is the arrow's tip.
    QCOMPARE(head.at(0), arrow->line().p2());
    for (const QPointF &p : head)
        QVERIFY(finitePoint(p));

    // Painting either one never hands the painter an undefined value (UBSan watches).
    view.setForce(0, 0);
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Rendering the zero-force arrow into an image runs the paint path without a window.
    view.render(&painter);
    painter.end();
    // A NaN component must still leave the arrow's tip at finite coordinates.
    view.setForce(std::nan(""), 0);
    QVERIFY(finitePoint(view.forceArrow()->line().p2()));
}

void TestLiveViews::positionsOnTheGrid_data()
{
    QTest::addColumn<int>("rawX");
    QTest::addColumn<int>("rawY");
    QTest::addColumn<QPointF>("expected");
    // Raw units times kRawScale: 0 lands at the centre, 4096 at the right or bottom edge, and
    // -4096 at the top-left corner of the 120-pixel view; y grows downward.
    QTest::newRow("centre") << 0 << 0 << QPointF(60, 60);
    QTest::newRow("right edge") << 4096 << 0 << QPointF(120, 60);
    QTest::newRow("bottom edge") << 0 << 4096 << QPointF(60, 120);
    QTest::newRow("top left") << -4096 << -4096 << QPointF(0, 0);
}

void TestLiveViews::positionsOnTheGrid()
{
    QFETCH(int, rawX);
    QFETCH(int, rawY);
    QFETCH(QPointF, expected);
    AxisView view;
    view.resize(120, 120);
    view.setPosition(rawX * AxisView::kRawScale, rawY * AxisView::kRawScale);
    const QPointF dot = view.positionDotPos();
    // The dot must lie within one pixel of the expected point.
    QVERIFY2(std::fabs(dot.x() - expected.x()) < 1.0 && std::fabs(dot.y() - expected.y()) < 1.0,
        qPrintable(QStringLiteral("(%1, %2)").arg(dot.x()).arg(dot.y())));
}

void TestLiveViews::centreFollowsTheSpring()
{
    EffectListModel effects;
    AxisView view;
    view.resize(120, 120);
    // The view reads effects from this model, so its centre ring moves with the spring's centre.
    view.followEffects(&effects);
    QVERIFY(std::fabs(view.centreRingPos().x() - 60) < 1.0);
    // Effect 1 of type 8, shown as Spring in delegateLayout, with gain 4096 and enabled.
    Report spring(1, 8, 4096, true);
    // Centre X of -4096 at offset 6 and centre Y of 0 at offset 8: the ring goes to the left edge
    // at x 0 and stays at y 60.
    spring.put(6, -4096).put(8, 0);
    effects.updateEffect(spring.bytes);
    QVERIFY(std::fabs(view.centreRingPos().x()) < 1.0);
    QVERIFY(std::fabs(view.centreRingPos().y() - 60) < 1.0);
}

void TestLiveViews::pacedAxisViewMovesAtFrames()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new AxisView;
    view->setFixedSize(120, 120);
    layout->addWidget(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pacer watches the window, and the view draws its position through it.
    FramePacer pacer(&window);
    view->setPacer(&pacer);
    PaintCounter paints(view->viewport());
    // Lets the first paints settle; they are then discarded by resetting the count.
    QTest::qWait(50);
    paints.paints = 0;

    // 2049 positions sweep from the centre to the right edge within one pass of the event loop.
    for (int i = 0; i <= 4096; i += 2)
        view->setPosition(i * AxisView::kRawScale, 0);
    // Not moved until the frame.
    QVERIFY(std::fabs(view->positionDotPos().x() - 60) < 1.0);
    QTRY_VERIFY(std::fabs(view->positionDotPos().x() - 120) < 1.0);
    QTest::qWait(50);
    // One to three viewport paints for all 2049 positions, coming from exactly one pacer frame.
    QVERIFY2(paints.paints >= 1 && paints.paints <= 3, qPrintable(QString::number(paints.paints)));
    QCOMPARE(pacer.frameCount(), 1);
}

void TestLiveViews::gridPictureMatchesTheChart()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new AxisView;
    view->setFixedSize(120, 120);
    layout->addWidget(view);
    // Markers away from the lines looked at below.
    view->setPosition(0.25, 0.25);
    view->setForce(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The grid picture is made only after the view is shown, so the test polls for it.
    QTRY_VERIFY(!view->gridPicture().isNull());
    const QImage shown = view->viewport()->grab().toImage();
    const QImage grid = view->gridPicture().toImage();
    // The picture is the same size as the viewport, so it can be copied pixel for pixel.
    QCOMPARE(grid.size(), shown.size());
    // Opaque: frames copy it rather than blend it.
    QVERIFY(!view->gridPicture().hasAlphaChannel());

    // The major line through the middle, a minor line, and the plain background between them.
    const QColor major = shown.pixelColor(60, 20);
    const QColor minor = shown.pixelColor(30, 20);
    const QColor plain = shown.pixelColor(45, 20);
    QVERIFY2(
        major != plain && minor != plain, qPrintable(major.name() + minor.name() + plain.name()));
    // The cached picture must hold those same colours.
    QCOMPARE(grid.pixelColor(60, 20), major);
    QCOMPARE(grid.pixelColor(45, 20), plain);
    // The dot is drawn over the grid, never into the picture.
    const QPointF dot = view->positionDotPos();
    // Where the dot sits, the screen and the picture differ.
    QVERIFY(shown.pixelColor(dot.toPoint()) != grid.pixelColor(dot.toPoint()));

    // A new size draws the chart again at that size.
    view->setFixedSize(160, 160);
    // Polled because the picture is redrawn only after the resize has been processed.
    QTRY_COMPARE(view->gridPicture().size(), view->viewport()->size());
}

void TestLiveViews::hatWords_data()
{
    // Each hat reads four bits, with hat h using bits 4h to 4h + 3: values 0 to 7 are a direction
    // and 8 to 15 are centred. In 0x8828, hat 1's nibble is 2 and the others are 8.
    QTest::addColumn<uint>("hats");
    QTest::addColumn<QString>("glyphs");
    QTest::addColumn<QString>("pushed");
    const QString n1 = HatIndicator::numberGlyph(0), n2 = HatIndicator::numberGlyph(1);
    const QString n3 = HatIndicator::numberGlyph(2), n4 = HatIndicator::numberGlyph(3);
    auto arrow = [](int d) { return HatIndicator::directionGlyph(d); };
    QTest::newRow("0x8888 centred") << 0x8888u << (n1 + n2 + n3 + n4) << QStringLiteral("----");
    QTest::newRow("0xFFFF centred") << 0xFFFFu << (n1 + n2 + n3 + n4) << QStringLiteral("----");
    QTest::newRow("0x8828 hat 1 right")
        << 0x8828u << (n1 + arrow(2) + n3 + n4) << QStringLiteral("-P--");
    QTest::newRow("0 all up") << 0u << (arrow(0) + arrow(0) + arrow(0) + arrow(0))
                              << QStringLiteral("PPPP");
    // 8..14 name no direction: centred, like 15.
    QTest::newRow("0x9ABE centred") << 0x9ABEu << (n1 + n2 + n3 + n4) << QStringLiteral("----");
    // 0x7531 gives hats 0 to 3 the directions 1, 3, 5 and 7.
    QTest::newRow("0x7531 diagonals")
        << 0x7531u << (arrow(1) + arrow(3) + arrow(5) + arrow(7)) << QStringLiteral("PPPP");
}

void TestLiveViews::hatWords()
{
    QFETCH(uint, hats);
    QFETCH(QString, glyphs);
    QFETCH(QString, pushed);
    DataPacket data;
    QString shown, states;
    QVector<HatIndicator *> indicators;
    // Made without a parent and deleted below with qDeleteAll.
    for (int h = 0; h < 4; ++h)
        indicators.append(new HatIndicator(h, &data));
    data.set_hats(hats == 0 ? 0xFFFF : 0); // make the next write a change
    data.set_hats(hats);
    // Each indicator shows its own hat: a number glyph when centred and an arrow when pushed, with
    // a red or half-transparent style to match.
    for (HatIndicator *indicator : indicators) {
        shown += indicator->text();
        states += indicator->isPushed() ? QLatin1Char('P') : QLatin1Char('-');
        QVERIFY(indicator->styleSheet().contains(indicator->isPushed()
                ? QStringLiteral("color: red")
                : QStringLiteral("rgba(0,0,0,0.5)")));
        // The edge events follow the same rule.
        QCOMPARE(DataPacket::hatDirection(hats, indicator->hat()) >= 0, indicator->isPushed());
    }
    qDeleteAll(indicators);
    QCOMPARE(shown, glyphs);
    QCOMPARE(states, pushed);
}

void TestLiveViews::hatFollowsTheRealSignalType()
{
    DataPacket data;
    HatIndicator indicator(1, &data);
    QCOMPARE(indicator.text(), QString(QChar(0x2777)));
    QCOMPARE(indicator.size(), QSize(40, 40));
    QCOMPARE(indicator.toolTip(), QStringLiteral("Joystick Hat indicator"));
    // 0xFF2F gives hat 1 direction 2 and hat 0 the centred nibble 15, so indicator 1 switches to
    // an arrow.
    data.set_hats(0xFF2F);
    QCOMPARE(indicator.text(), QString::fromUcs4(U"\U0001F87A"));
    // The signal carries uint32_t: a connection by name with int finds nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such signal")));
    QVERIFY(!QObject::connect(&data, SIGNAL(hatsChanged(int)), &indicator, SLOT(update())));
    QVERIFY(QObject::connect(&data, SIGNAL(hatsChanged(uint32_t)), &indicator, SLOT(update())));
}

void TestLiveViews::embeddedFontsHaveTheGlyphs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QVector<char32_t>>("codes");
    // Each row names a bundled font file, the family it must report, and the code points the
    // indicator draws with it.
    QTest::newRow("numbers") << QString::fromLatin1(HatIndicator::kNumberFontFile)
                             << QString::fromLatin1(HatIndicator::kNumberFamily)
                             << HatIndicator::numberCodePoints();
    QTest::newRow("numbers, bold")
        << QString::fromLatin1(HatIndicator::kNumberBoldFontFile)
        << QString::fromLatin1(HatIndicator::kNumberFamily) << HatIndicator::numberCodePoints();
    QTest::newRow("arrows") << QString::fromLatin1(HatIndicator::kArrowFontFile)
                            << QString::fromLatin1(HatIndicator::kArrowFamily)
                            << HatIndicator::arrowCodePoints();
}

void TestLiveViews::embeddedFontsHaveTheGlyphs()
{
    QFETCH(QString, file);
    QFETCH(QString, family);
    QFETCH(QVector<char32_t>, codes);
    // The font file on its own, whatever the system has installed.
    QFile resource(file);
    QVERIFY2(resource.open(QIODevice::ReadOnly), qPrintable(file));
    // Loaded from the file's bytes at pixel size 30, so the check depends on this file alone.
    const QRawFont font(resource.readAll(), 30);
    QVERIFY(font.isValid());
    QCOMPARE(font.familyName(), family);
    QVERIFY(!codes.isEmpty());
    for (const char32_t code : codes)
        QVERIFY2(font.supportsCharacter(uint(code)), qPrintable(QString::number(code, 16)));
}

void TestLiveViews::hatSelectsTheEmbeddedFamilies()
{
    // Registers the bundled fonts with the application, so the families below resolve to them.
    QVERIFY(HatIndicator::addSymbolFonts());
    const QString numbers = QString::fromLatin1(HatIndicator::kNumberFamily);
    const QString arrows = QString::fromLatin1(HatIndicator::kArrowFamily);

    HatIndicator indicator(0);
    // ensurePolished applies the widget's style before its font is read.
    indicator.ensurePolished();
    QCOMPARE(QFontInfo(indicator.font()).family(), numbers);
    for (int hat = 0; hat < 4; ++hat)
        QVERIFY(QFontMetrics(indicator.font()).inFontUcs4(HatIndicator::numberCodePoints()[hat]));

    // Every direction, each shown in the arrows' family, which has its glyph.
    for (int direction = 0; direction < 8; ++direction) {
        // 0xFFF0 | direction keeps hats 1 to 3 centred and gives hat 0 one of the eight
        // directions, 0 to 7.
        indicator.showHats(0xFFF0u | uint32_t(direction));
        indicator.ensurePolished();
        QVERIFY(indicator.isPushed());
        QCOMPARE(QFontInfo(indicator.font()).family(), arrows);
        const QVector<uint> shown = indicator.text().toUcs4();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(QFontMetrics(indicator.font()).inFontUcs4(shown[0]),
            qPrintable(QString::number(shown[0], 16)));
    }
    // With all four hats centred, the indicator goes back to the number family.
    indicator.showHats(0xFFFF);
    indicator.ensurePolished();
    QCOMPARE(QFontInfo(indicator.font()).family(), numbers);
    // The centred style's heavy weight takes the real bold face, not an emboldened regular.
    QCOMPARE(QFontInfo(indicator.font()).styleName(), QStringLiteral("Bold"));
}

void TestLiveViews::delegateLayout_data()
{
    // Each row gives a report, the expected lines with '|' between columns, and whether the pen
    // turns grey.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("grey");

    // A gain of 2048 out of 4096 reads as 50%.
    Report spring(3, 8, 2048, true);
    spring.put(6, 100).put(8, -200);
    // The four coefficients at offsets 10 to 16 are equal, and so are the four saturations at 18
    // to 24, so each shows as a single line with X and Y.
    for (int at = 10; at <= 16; at += 2)
        spring.put(at, 1500);
    for (int at = 18; at <= 24; at += 2)
        spring.put(at, 4096);
    // Deadbands for X and Y at offsets 26 and 28.
    spring.put(26, 10).put(28, 20);
    QTest::newRow("spring, equal coefficients")
        << spring.bytes
        << QStringList {"ID:3 Spring (50%)|X|Y", "Center|100|-200", "Coefficient|1500|1500",
               "Saturation|4096|4096", "Deadband|10|20"}
        << false;

    // The override flag adds the [OVRD] line under the title.
    Report damper(4, 9, 4096, true, true);
    // Unequal coefficients split into + and - lines: offsets 10 and 14 give Coefficient+ for X and
    // Y, and 12 and 16 give Coefficient-.
    damper.put(10, 100).put(12, 200).put(14, 300).put(16, 400);
    damper.put(18, 1).put(20, 2).put(22, 3).put(24, 4);
    QTest::newRow("damper, override, unequal")
        << damper.bytes
        << QStringList {"ID:4 Damper (100%)|X|Y", "[OVRD]", "Center|0|0", "Coefficient+|100|300",
               "Coefficient-|200|400", "Saturation+|1|2", "Saturation-|3|4", "Deadband|0|0"}
        << false;

    // Disabled, so it is drawn in grey; a gain of -4096 shows as -100%.
    Report disabled(5, 11, -4096, false);
    QTest::newRow("disabled friction") << disabled.bytes
                                       << QStringList {"ID:5 Friction (-100%)|X|Y", "Center|0|0",
                                              "Coefficient|0|0", "Saturation|0|0", "Deadband|0|0"}
                                       << true;

    // A gain of 1000 out of 4096 shows as 24%.
    Report sine(6, 4, 1000, true, true);
    // A period of 20 ms at offset 16 reads as 50.0 Hz, which is 1000 divided by 20; the duration
    // of 1000 is at offset 18.
    sine.put(6, 0).put(8, 100).put(10, 300).put(12, 255).put(16, 20).put(18, 1000);
    QTest::newRow("sine 20 ms, 0 deg")
        << sine.bytes
        << QStringList {"ID:6 Sine (24%)", "Direction|0°", "Magnitude|300", "Phase|360°",
               "Period(ms)|20ms (50.0Hz)", "Duration(ms)|1000ms"}
        << false;

    Report constant(7, 1, 4096, true);
    // With the period left at 0, the frequency shows as 0.0Hz.
    constant.put(6, -100).put(8, 0).put(12, 64);
    QTest::newRow("constant, period 0, 90 deg")
        << constant.bytes
        << QStringList {"ID:7 Constant (100%)", "Direction|90°", "Magnitude|0", "Phase|90°",
               "Period(ms)|0ms (0.0Hz)", "Duration(ms)|0ms"}
        << false;

    // Type 14 has no name here: it shows as Invalid, with the title line only.
    Report unknown(8, 14, 4096, true);
    QTest::newRow("type 14") << unknown.bytes << QStringList {"ID:8 Invalid (100%)"} << false;
}

void TestLiveViews::delegateLayout()
{
    QFETCH(QByteArray, report);
    QFETCH(QStringList, lines);
    QFETCH(bool, grey);
    EffectListModel model;
    QVERIFY(model.updateEffect(report));
    const QModelIndex index = model.index(0);
    const QFont font;
    // The layout is computed without a painter, so its texts and positions can be checked
    // directly.
    const MyDelegate::Layout layout = MyDelegate::layout(index, font, QRect(0, 0, 400, 400));
    QCOMPARE(layout.lines(), lines);
    QCOMPARE(layout.pen, grey ? QColor(QStringLiteral("grey")) : QColor());

    // Columns: labels at 5, X values at C + 10, Y values at C + 60.
    const QFontMetrics metrics(font);
    // Column C is 5 plus the wider of 130 and the title's first part: a 100-pixel title gives C =
    // 135, so X values sit at 145 and Y values at 195.
    const int c = 5 + std::max(130, metrics.horizontalAdvance(lines.first().section('|', 0, 0)));
    for (const MyDelegate::Text &t : layout.texts) {
        const qreal x = t.baseline.x();
        QVERIFY2(x == 5 || x == c + 10 || x == c + 60, qPrintable(t.text));
    }
    // Lines one font height apart, the first baseline one height below the top.
    QCOMPARE(int(layout.texts.first().baseline.y()), metrics.height());
    // The separator sits half a line below the last line: 5 lines at height 16 give 88.
    QCOMPARE(layout.separatorY, lines.size() * metrics.height() + metrics.height() / 2);

    // Painting uses the same routine (no crash, grey pen for a disabled effect).
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 400, 400);
    option.font = font;
    MyDelegate().paint(&painter, option, index);
}

void TestLiveViews::delegateSizeHint()
{
    EffectListModel model;
    model.updateEffect(Report(1, 8, 4096, true).bytes);
    QStyleOptionViewItem option;
    option.font = QFont();
    // This rect plays no part in the expected size, which comes from the font alone.
    option.rect = QRect(30, 400, 200, 10);
    MyDelegate delegate;
    // The same delegate asked again in a larger font: titles measured before do not stand.
    for (const int pointSize : {10, 40}) {
        option.font.setPointSize(pointSize);
        const QSize size = delegate.sizeHint(option, model.index(0));
        const QFontMetrics metrics(option.font);
        const int title = metrics.horizontalAdvance(QStringLiteral("ID:1 Spring (100%)"));
        // The width is the value column's start plus 110; the height is five lines plus half a
        // line and one pixel.
        QCOMPARE(size.width(), 5 + std::max(130, title) + 110);
        QCOMPARE(size.height(), 5 * metrics.height() + metrics.height() / 2 + 1);
    }
}

void TestLiveViews::viewHasNoSelectionRegion()
{
    EffectListModel model;
    model.updateEffect(Report(1, 8, 4096, true).bytes);
    MyView view;
    view.setModel(&model);
    // applyEffectListSettings sets every option checked below.
    view.applyEffectListSettings();
    QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(view.resizeMode(), QListView::Adjust);
    QCOMPARE(view.layoutMode(), QListView::SinglePass);
    QCOMPARE(view.movement(), QListView::Free);
    QCOMPARE(view.autoScrollMargin(), 50);
    QVERIFY(!view.showDropIndicator());
    // A subclass exposes the protected visualRegionForSelection.
    struct Probe : MyView
    {
        QRegion region(const QItemSelection &s) const { return visualRegionForSelection(s); }
    } probe;
    probe.setModel(&model);
    QItemSelection all(model.index(0), model.index(0));
    // The region is empty even for a selection that covers the only row.
    QVERIFY(probe.region(all).isEmpty());
}

// QTEST_MAIN builds the application and runs every slot; the moc include supplies the meta-object
// of the class defined in this file.
QTEST_MAIN(TestLiveViews)
#include "tst_liveviews.moc"
