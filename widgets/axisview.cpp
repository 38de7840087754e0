#include "axisview.h"

#include "effectlistmodel.h"
#include "framepacer.h"
#include "themecolors.h"

#include <QChart>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPlotSize = 120;

double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

CircleItem::CircleItem(int radius, const QPen &pen, const QBrush &brush)
    : m_radius(radius)
    , m_pen(pen)
    , m_brush(brush)
{
    // Only moved, never changed: drawn once into a pixmap, then copied at each frame instead
    // of stroking an antialiased ellipse.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

QRectF CircleItem::boundingRect() const
{
    // Half the pen lies outside the ellipse.
    const qreal grow = m_pen.widthF() / 2 + 1;
    return QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius)
        .adjusted(-grow, -grow, grow, grow);
}

void CircleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setPen(m_pen);
    painter->setBrush(m_brush);
    painter->drawEllipse(QRect(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius));
}

Arrow::Arrow()
    : m_pen(Qt::black, 2)
    , m_line(10, 10, 50, 50)
    , m_headSize(10)
{
}

void Arrow::setLine(const QLineF &line)
{
    if (line == m_line)
        return;
    prepareGeometryChange();
    m_line = line;
}

QRectF Arrow::boundingRect() const
{
    return QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-11, -11, 11, 11);
}

QPolygonF Arrow::headPolygon(const QLineF &line, double headSize)
{
    const double length = line.length();
    if (!(length > 1e-6) || !std::isfinite(length) || !std::isfinite(headSize))
        return QPolygonF();
    double angle = std::acos(std::clamp((line.dx()) / length, -1.0, 1.0));
    if (line.dy() >= 0)
        angle = 2 * M_PI - angle;
    const QPointF p2 = line.p2();
    const QPointF a = p2
        - QPointF(std::sin(angle + M_PI / 3) * headSize, std::cos(angle + M_PI / 3) * headSize);
    const QPointF b = p2
        - QPointF(std::sin(angle + M_PI - M_PI / 3) * headSize,
            std::cos(angle + M_PI - M_PI / 3) * headSize);
    return QPolygonF({p2, a, b});
}

void Arrow::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QPolygonF head = headPolygon(m_line, m_headSize);
    // A zero force has no direction: nothing to draw.
    if (head.isEmpty())
        return;
    painter->setPen(m_pen);
    painter->drawLine(m_line);
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(head);
}

AxisView::AxisView(QWidget *parent)
    : QChartView(parent)
{
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Every frame starts with the grid's picture over the whole viewport: nothing is filled
    // under it.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    m_chart = new QChart();
    auto *series = new QScatterSeries(this);
    m_series = series;
    m_chart->addSeries(series);
    m_chart->createDefaultAxes();
    m_chart->legend()->hide();
    const auto axes = m_chart->axes();
    for (QAbstractAxis *abstractAxis : axes) {
        auto *axis = qobject_cast<QValueAxis *>(abstractAxis);
        if (!axis)
            continue;
        axis->setRange(-1.0, 1.0);
        axis->setLabelsVisible(false);
        axis->setTitleVisible(false);
        axis->setMinorGridLineVisible(true);
        axis->setMinorTickCount(1);
        axis->setTickCount(3);
        axis->setTickAnchor(0);
    }
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setContentsMargins(0, 0, 0, 0);
    m_chart->setBackgroundRoundness(0);
    applyPalette();
    setChart(m_chart);
    setRenderHint(QPainter::Antialiasing);
    m_chart->setPlotArea(QRectF(0, 0, kPlotSize, kPlotSize));

    QColor dotFill(QStringLiteral("dodgerblue"));
    dotFill.setAlpha(128);
    m_dot = new CircleItem(5, QPen(QBrush(QColor(QStringLiteral("dodgerblue"))), 2),
        QBrush(dotFill, Qt::SolidPattern));
    m_ring = new CircleItem(
        9, QPen(QBrush(QColor(QStringLiteral("darkcyan"))), 2), QBrush(Qt::NoBrush));
    m_arrow = new Arrow();

    // Only the markers move: no index to keep up to date for them.
    scene()->setItemIndexMethod(QGraphicsScene::NoIndex);

    // Arrow first, so the ring and then the dot are drawn over it.
    scene()->addItem(m_arrow);
    scene()->addItem(m_ring);
    scene()->addItem(m_dot);

    apply();
}

void AxisView::followEffects(EffectListModel *effects)
{
    connect(effects, &EffectListModel::centerPositionChanged, this, &AxisView::setCenter);
}

void AxisView::setPacer(FramePacer *pacer)
{
    if (m_pacer)
        disconnect(m_pacer, nullptr, this, nullptr);
    m_pacer = pacer;
    if (m_pacer)
        connect(m_pacer, &FramePacer::frame, this, &AxisView::apply);
}

double AxisView::headSizeFor(double fx, double fy)
{
    const double size = 8 * std::sqrt(fx * fx + fy * fy) + 2;
    return std::isfinite(size) ? std::clamp(size, 2.0, 10.0) : 2.0;
}

QPointF AxisView::chartPosition(double x, double y) const
{
    return m_chart->mapToPosition(QPointF(x, -y), m_series);
}

QPointF AxisView::positionDotPos() const
{
    return m_dot->pos();
}

QPointF AxisView::centreRingPos() const
{
    return m_ring->pos();
}

void AxisView::setPosition(double x, double y)
{
    m_position = QPointF(finiteOrZero(x), finiteOrZero(y));
    if (m_pacer)
        m_pacer->request();
    else
        apply();
}

void AxisView::setForce(double fx, double fy)
{
    m_force = QPointF(finiteOrZero(fx), finiteOrZero(fy));
    if (m_pacer)
        m_pacer->request();
    else
        apply();
}

void AxisView::setCenter(int x, int y)
{
    m_centre = QPointF(x * kRawScale, y * kRawScale);
    if (m_pacer)
        m_pacer->request();
    else
        apply();
}

namespace {

// The arrow is drawn antialiased where it lies; moves of its ends smaller than this are not
// drawn: a stick at rest jitters by a few raw units, which would otherwise repaint the view at
// every frame without a change anyone could see.
constexpr qreal kVisibleArrowMove = 0.5;

bool visiblyMoved(const QPointF &from, const QPointF &to)
{
    return std::fabs(from.x() - to.x()) >= kVisibleArrowMove
        || std::fabs(from.y() - to.y()) >= kVisibleArrowMove;
}

// The dot and the ring are cached pictures, which the scene copies to whole pixels whatever
// the fraction of their position: they are placed on whole pixels, and a move within one is
// not drawn.
QPointF onWholePixel(const QPointF &point)
{
    return QPointF(std::round(point.x()), std::round(point.y()));
}

} // namespace

void AxisView::apply()
{
    const QPointF ring = onWholePixel(chartPosition(m_centre.x(), m_centre.y()));
    if (m_ring->pos() != ring)
        m_ring->setPos(ring);
    const QLineF line(chartPosition(0, 0), chartPosition(m_force.x(), m_force.y()));
    if (visiblyMoved(m_arrow->line().p1(), line.p1())
        || visiblyMoved(m_arrow->line().p2(), line.p2())) {
        m_arrow->setLine(line);
        m_arrow->setHeadSize(headSizeFor(m_force.x(), m_force.y()));
        m_arrow->setPen(QPen(QBrush(QColor(QStringLiteral("mediumvioletred"))), 2));
        m_arrow->update();
    }
    const QPointF dot = onWholePixel(chartPosition(m_position.x(), m_position.y()));
    if (m_dot->pos() != dot)
        m_dot->setPos(dot);
}

void AxisView::renderGrid()
{
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    const qreal ratio = viewport()->devicePixelRatioF();
    QPixmap grid(size * ratio);
    grid.setDevicePixelRatio(ratio);
    // Opaque, as the chart's background is: each frame then copies the picture instead of
    // blending it pixel by pixel.
    grid.fill(palette().color(QPalette::Base));

    // What the view shows without the markers, drawn the way the view draws it.
    m_renderingGrid = true;
    const QList<QGraphicsItem *> markers = {m_arrow, m_ring, m_dot};
    for (QGraphicsItem *marker : markers)
        marker->hide();
    m_chart->show();
    {
        QPainter painter(&grid);
        painter.setRenderHints(renderHints());
        render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), viewport()->rect());
    }
    m_chart->hide();
    for (QGraphicsItem *marker : markers)
        marker->show();
    m_renderingGrid = false;

    m_grid = grid;
    m_gridStale = false;
}

void AxisView::paintEvent(QPaintEvent *event)
{
    if (m_gridStale || m_grid.size() != viewport()->size() * viewport()->devicePixelRatioF())
        renderGrid();
    QChartView::paintEvent(event);
}

void AxisView::drawBackground(QPainter *painter, const QRectF &rect)
{
    if (m_renderingGrid || m_grid.isNull()) {
        QChartView::drawBackground(painter, rect);
        return;
    }
    painter->save();
    painter->resetTransform();
    painter->drawPixmap(0, 0, m_grid);
    painter->restore();
}

void AxisView::resizeEvent(QResizeEvent *event)
{
    m_gridStale = true;
    QChartView::resizeEvent(event);
}

void AxisView::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        applyPalette();
        m_gridStale = true;
        viewport()->update();
        break;
    case QEvent::StyleChange:
    case QEvent::FontChange:
        m_gridStale = true;
        viewport()->update();
        break;
    default:
        break;
    }
    QChartView::changeEvent(event);
}

void AxisView::applyPalette()
{
    // The chart's own theme is light; the window's palette decides (light grid lines on a
    // light field, dim ones on a dark field).
    const bool dark = ThemeColors::isDark(palette());
    m_chart->setBackgroundBrush(palette().base());
    const auto axes = m_chart->axes();
    for (QAbstractAxis *axis : axes) {
        axis->setMinorGridLinePen(QPen(dark ? QColor(70, 70, 70) : QColor(QStringLiteral("#ddd"))));
        axis->setGridLinePen(QPen(dark ? QColor(95, 95, 95) : QColor(QStringLiteral("#ccc"))));
        axis->setLinePen(QPen(palette().color(QPalette::Mid)));
    }
}
