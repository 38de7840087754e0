/*
 * Implements an editable gain curve on a Qt Charts view. The curve is kept in two line series that
 * share the origin as point 0: m_positive runs outward to x = 1 and m_negative runs outward to x =
 * -1. A press picks a point through hitIndex. A drag moves it through dragTo, a double-click adds
 * one through insertPoint, and a right-click removes one. Every user edit ends in publish, which
 * mirrors the edited side onto the other when symmetric and emits the whole curve both as points
 * and as a DeviceMappingData record. A third series draws a vertical marker at the current input,
 * moved at the frame pacer's pace.
 */
#include "mappingchart.h"

#include "framepacer.h"
#include "mouseposition.h"
#include "themecolors.h"
#include "widgetslog.h"

#include <QEvent>
#include <QMouseEvent>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {
// Limits v to lo..hi; when the bounds cross, hi wins so points never leave the frame.
double bounded(double v, double lo, double hi)
{
    // Example of crossed bounds: lo = 0.5, hi = 0.2, v = 0.9 gives max = 0.9, then min(0.2, 0.9) =
    // 0.2.
    return std::min(hi, std::max(lo, v));
}

QPointF limitedToFrame(const QPointF &p)
{
    return {bounded(p.x(), -1.0, 1.0), bounded(p.y(), -1.0, 1.0)};
}

// Hit radius in chart units, measured as a Euclidean distance in value space, so its pixel size
// differs between x and y when the plot area is not square.
constexpr float kHitDistance = 0.05f;
// Smallest x distance a dragged point keeps from the origin, and that an end point keeps from its
// inner neighbour, so two points never share an x there.
constexpr double kMinStep = 0.01;
} // namespace

MappingChart::MappingChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_chart(chart())
    , m_positive(new QLineSeries)
    , m_negative(new QLineSeries)
    , m_marker(new QLineSeries)
    , m_markerPacer(new FramePacer(this, this))
{
    // setCurrentValue only stores the value and requests a frame; each frame the pacer delivers
    // moves the marker to the last stored value.
    connect(m_markerPacer, &FramePacer::frame, this, &MappingChart::moveMarker);
    // Both signals may travel through queued connections.
    qRegisterMetaType<DeviceMappingData>("DeviceMappingData");
    qRegisterMetaType<QList<QPointF>>("QList<QPointF>");
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->setBackgroundBrush(QBrush(Qt::transparent));
    m_chart->legend()->hide();

    QPen positivePen(QColor(QStringLiteral("dodgerblue")));
    positivePen.setWidth(3);
    m_positive->setPen(positivePen);
    m_positive->setPointsVisible(true);
    QPen negativePen(QColor(QStringLiteral("crimson")));
    negativePen.setWidth(3);
    m_negative->setPen(negativePen);
    m_negative->setPointsVisible(true);
    QPen markerPen(Qt::black);
    markerPen.setWidth(1);
    m_marker->setPen(markerPen);

    // The marker is a two-point vertical line spanning the full y range; moveMarker rewrites only
    // the x of both points.
    m_marker->append(0.0, -1.0);
    m_marker->append(0.0, 1.0);
    m_positive->append(defaultPositive());
    m_negative->append(defaultNegative());

    m_chart->addSeries(m_marker);
    m_chart->addSeries(m_positive);
    m_chart->addSeries(m_negative);
    // createDefaultAxes sizes the axes to the series' data, so they are then forced to -1..1 to
    // keep the frame fixed whatever the curve holds.
    m_chart->createDefaultAxes();
    const auto axes = m_chart->axes();
    for (QAbstractAxis *axis : axes)
        axis->setRange(-1.0, 1.0);
    setAxisTitles(tr("Force In"), tr("Force Out"));
    setRenderHint(QPainter::Antialiasing);
    // This overrides the black marker pen set above; changeEvent repeats it whenever the palette
    // changes.
    applyPalette();
}

void MappingChart::applyPalette()
{
    // The chart's theme draws dark labels and a black marker: take them from the palette, so
    // they read on a dark window too.
    const QColor text = palette().color(QPalette::WindowText);
    const bool dark = ThemeColors::isDark(palette());
    const auto axes = m_chart->axes();
    for (QAbstractAxis *axis : axes) {
        axis->setLabelsBrush(text);
        axis->setTitleBrush(text);
        axis->setLinePen(QPen(palette().color(QPalette::Mid)));
        axis->setGridLinePen(QPen(dark ? QColor(80, 80, 80) : QColor(220, 220, 220)));
    }
    QPen markerPen(text);
    markerPen.setWidth(1);
    m_marker->setPen(markerPen);
}

void MappingChart::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyPalette();
    QChartView::changeEvent(event);
}

QList<QPointF> MappingChart::defaultPositive()
{
    return {{0.0, 0.0}, {0.5, 0.5}, {1.0, 1.0}};
}

QList<QPointF> MappingChart::defaultNegative()
{
    return {{0.0, 0.0}, {-0.5, -0.5}, {-1.0, -1.0}};
}

void MappingChart::setAxisTitles(const QString &xTitle, const QString &yTitle)
{
    const auto horizontal = m_chart->axes(Qt::Horizontal);
    const auto vertical = m_chart->axes(Qt::Vertical);
    if (!horizontal.isEmpty())
        horizontal.first()->setTitleText(xTitle);
    if (!vertical.isEmpty())
        vertical.first()->setTitleText(yTitle);
}

void MappingChart::setSymmetric(bool en)
{
    m_symmetric = en;
}

void MappingChart::setCurrentValue(float val)
{
    // NaN or infinity shows as 0; other values are clamped, so 1.7 puts the marker at 1.
    if (!std::isfinite(val))
        val = 0.0f;
    m_currentValue = std::clamp(val, -1.0f, 1.0f);
    // The stick moves this once per telemetry message: the chart re-lays out its series on
    // every point change, so the marker moves at the screen's pace, and not while hidden.
    m_markerPacer->request();
}

void MappingChart::moveMarker()
{
    // When the pacer fires without a change, the two replace calls and the re-layout they cause
    // are skipped.
    if (m_marker->at(0).x() == double(m_currentValue))
        return;
    m_marker->replace(0, QPointF(m_currentValue, -1.0));
    m_marker->replace(1, QPointF(m_currentValue, 1.0));
}

// Examples: 0.5 * 127 = 63.5, which lround makes 64; -2 is bounded to -1 and gives -127; NaN gives
// 0.
int8_t MappingChart::toCurveValue(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int8_t>(std::lround(bounded(value, -1.0, 1.0) * 127.0));
}

float MappingChart::fromCurveValue(int8_t value)
{
    // -128 / 127 lies just under -1, so the clamp maps the one byte outside the symmetric range to
    // -1; 64 gives about 0.504.
    return std::clamp(static_cast<float>(value) / 127.0f, -1.0f, 1.0f);
}

DeviceMappingData MappingChart::toDeviceMapping(const QList<QPointF> &points)
{
    // Unused slots stay zero, and count starts at 0 and grows with each point written.
    DeviceMappingData data;
    data.count = 0;
    std::fill(std::begin(data.x), std::end(data.x), int8_t(0));
    std::fill(std::begin(data.y), std::end(data.y), int8_t(0));

    // A curve from points() holds one origin plus the other points of both sides. With ten other
    // points that makes eleven entries, and removing the origin (its first exact match only)
    // brings it back to ten. If the curve is still longer, the loop below keeps the first
    // kMaxPoints in order.
    QList<QPointF> stored = points;
    if (stored.size() > kMaxPoints) {
        stored.removeOne(QPointF(0.0, 0.0));
        if (stored.size() > kMaxPoints)
            qCWarning(lcWidgets) << "MappingChart: curve of" << stored.size() << "points cut to"
                                 << kMaxPoints;
    }
    for (const QPointF &p : qAsConst(stored)) {
        if (data.count >= kMaxPoints)
            break;
        data.x[data.count] = toCurveValue(p.x());
        data.y[data.count] = toCurveValue(p.y());
        ++data.count;
    }
    return data;
}

void MappingChart::fromDeviceMapping(
    const DeviceMappingData &data, QList<QPointF> *negative, QList<QPointF> *positive)
{
    QList<QPointF> neg, pos;
    // The count read from the record is capped, so the fixed arrays are never read past
    // kMaxPoints.
    const int count = std::min<int>(data.count, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        const QPointF p(fromCurveValue(data.x[i]), fromCurveValue(data.y[i]));
        // Negative points are prepended, so a side stored in increasing x comes out from the
        // origin outward: x = -1 then -0.5 becomes -0.5, -1.
        if (data.x[i] < 0)
            neg.prepend(p);
        else if (data.x[i] > 0)
            pos.append(p);
        // A point at x = 0 would duplicate the origin, which both sides get anyway.
    }
    // Stored curves are ordered by x; keep the sides ordered outward even when one is not.
    std::stable_sort(
        pos.begin(), pos.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
    std::stable_sort(
        neg.begin(), neg.end(), [](const QPointF &a, const QPointF &b) { return a.x() > b.x(); });
    // The origin is prepended after sorting so it is index 0 of both sides, which hitIndex, dragTo
    // and insertPoint rely on; a record without an origin point still gets one.
    neg.prepend(QPointF(0.0, 0.0));
    pos.prepend(QPointF(0.0, 0.0));
    if (negative)
        *negative = neg;
    if (positive)
        *positive = pos;
}

void MappingChart::setMapping(const DeviceMappingData &data)
{
    qDebug() << "MappingDialog::setMapping cnt:" << data.count << data;
    // An empty record leaves the shown curve as it is instead of reducing it to a lone origin.
    if (data.count == 0)
        return;
    QList<QPointF> neg, pos;
    fromDeviceMapping(data, &neg, &pos);
    m_positive->replace(pos);
    m_negative->replace(neg);
}

void MappingChart::resetMapping()
{
    m_positive->replace(defaultPositive());
    m_negative->replace(defaultNegative());
    // Null means nothing is mirrored: the two defaults already mirror each other.
    publish(nullptr);
}

QList<QPointF> MappingChart::points() const
{
    QList<QPointF> list;
    const QList<QPointF> neg = m_negative->points();
    // Walks the negative side backward and stops before its origin at index 0, so x increases and
    // the positive side's origin is the only one. For example, the defaults give (-1,-1),
    // (-0.5,-0.5), (0,0), (0.5,0.5), (1,1).
    for (int i = neg.size() - 1; i >= 1; --i)
        list.append(neg.at(i));
    list.append(m_positive->points());
    return list;
}

// Example: sides of 3 and 3 points give 2 + 3 = 5 record entries; a negative count of 0 adds
// nothing.
int MappingChart::combinedCount(int negativeCount, int positiveCount)
{
    // Both sides hold the origin; the record holds it once.
    return std::max(negativeCount - 1, 0) + positiveCount;
}

QPointF MappingChart::valueAt(const QPoint &viewportPos) const
{
    // Maps viewport to scene, scene to chart coordinates, then to a value on m_positive's axes;
    // viewportPosition runs the same chain backward.
    return m_chart->mapToValue(m_chart->mapFromScene(mapToScene(viewportPos)), m_positive);
}

QPoint MappingChart::viewportPosition(const QPointF &value) const
{
    const QPointF scenePos = m_chart->mapToScene(m_chart->mapToPosition(value, m_positive));
    return mapFromScene(scenePos);
}

int MappingChart::hitIndex(const QLineSeries *series, const QPointF &value) const
{
    // Returns the first point in index order within kHitDistance, so the origin at index 0 wins
    // over an outer point also in range; returns -1 when no point is in range.
    const QList<QPointF> pts = series->points();
    for (int i = 0; i < pts.size(); ++i) {
        const float dx = static_cast<float>(pts.at(i).x() - value.x());
        const float dy = static_cast<float>(pts.at(i).y() - value.y());
        if (std::sqrt(dx * dx + dy * dy) < kHitDistance)
            return i;
    }
    return -1;
}

void MappingChart::mousePressEvent(QMouseEvent *event)
{
    const QPointF value = valueAt(mousePosition(event));
    const int negHit = hitIndex(m_negative, value);
    const int posHit = hitIndex(m_positive, value);

    // A point of either side beats the shared origin; between two sides the positive one wins.
    QLineSeries *series = nullptr;
    int index = -1;
    // posHit > 0, not >= 0: the origin is index 0 of both sides, so it is taken only when neither
    // side has another point in range.
    if (posHit > 0) {
        series = m_positive;
        index = posHit;
    } else if (negHit > 0) {
        series = m_negative;
        index = negHit;
    } else if (posHit == 0 || negHit == 0) {
        series = m_positive;
        index = 0;
    }
    if (!series)
        return;

    if (event->button() == Qt::LeftButton) {
        // The sign records the side, so the negative side's index 1 becomes -1. The origin gives
        // 0, which dragTo ignores, so the origin cannot be dragged.
        m_dragIndex = series == m_negative ? -index : index;
        m_dragging = true;
    } else if (event->button() == Qt::RightButton) {
        const int last = series->count() - 1;
        // Only interior points are removed; the origin and the end point stay, so each side still
        // reaches the frame, and on a two-point side nothing can be removed.
        if (index > 0 && index < last) {
            m_dragging = false;
            m_dragIndex = 0;
            series->remove(index);
            publish(series);
        } else if (index == 0) {
            // Re-centres the origin and republishes the curve.
            m_negative->replace(0, QPointF(0.0, 0.0));
            m_positive->replace(0, QPointF(0.0, 0.0));
            publish(m_positive);
        }
    }
}

void MappingChart::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    dragTo(valueAt(mousePosition(event)));
}

void MappingChart::dragTo(const QPointF &v)
{
    if (m_dragIndex == 0)
        return;
    // The sign of m_dragIndex chooses the series, and its magnitude is the index within it.
    QLineSeries *series = m_dragIndex > 0 ? m_positive : m_negative;
    const int sign = m_dragIndex > 0 ? 1 : -1;
    const int i = std::abs(m_dragIndex);
    // The curve may have been reloaded while dragging; never touch a point that is gone.
    if (i >= series->count())
        return;

    // Bounds come from the origin. Positive-side points stay at least kMinStep right of it and at
    // or above its y; negative-side points are held the mirrored way.
    const QPointF o = m_negative->at(0);
    double x, y;
    if (sign > 0) {
        x = bounded(v.x(), o.x() + kMinStep, 1.0);
        y = bounded(v.y(), o.y(), 1.0);
    } else {
        x = bounded(v.x(), -1.0, o.x() - kMinStep);
        y = bounded(v.y(), -1.0, o.y());
    }

    const int last = series->count() - 1;
    // An interior point keeps its x between its neighbours', so the side stays ordered. With
    // neighbours at 0.2 and 0.6, a drag to x = 0.9 places it at 0.6. Its y keeps the origin bounds
    // computed above.
    if (i < last) {
        const double a = series->at(i - 1).x();
        const double b = series->at(i + 1).x();
        x = bounded(x, std::min(a, b), std::max(a, b));
        series->replace(i, QPointF(x, y));
        publish(series);
        return;
    }

    // The end point stays on the outer frame: along the top (bottom) edge it moves in x, along
    // the right (left) edge in y. From the corner it follows the larger component of the drag.
    const QPointF cur = series->at(i);
    const double prevX = series->at(i - 1).x();
    const double candidateX
        = sign > 0 ? bounded(v.x(), prevX + kMinStep, 1.0) : bounded(v.x(), -1.0, prevX - kMinStep);
    const float s = static_cast<float>(sign);
    // Exact float comparison with ±1 works because end points are only written through
    // limitedToFrame or as sign itself, so an edge coordinate is exactly ±1.
    const bool onEdgeY = static_cast<float>(cur.y()) == s;
    const bool onEdgeX = static_cast<float>(cur.x()) == s;
    QPointF next = cur;
    if (onEdgeY && onEdgeX) {
        if (std::abs(v.x() - cur.x()) >= std::abs(v.y() - cur.y()))
            next = QPointF(candidateX, sign);
        else
            next = QPointF(sign, y);
    } else if (onEdgeY) {
        next = QPointF(candidateX, sign);
    } else if (onEdgeX) {
        next = QPointF(sign, y);
    } else {
        // An end point on neither edge, which a loaded record can hold, is put on the top or
        // bottom edge at its current x.
        next = QPointF(cur.x(), sign);
    }
    series->replace(i, limitedToFrame(next));
    publish(series);
}

void MappingChart::mouseReleaseEvent(QMouseEvent *)
{
    // Clearing the index makes any move event that arrives after the release do nothing.
    m_dragIndex = 0;
    m_dragging = false;
}

void MappingChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    insertPoint(valueAt(mousePosition(event)));
}

void MappingChart::insertPoint(const QPointF &v)
{
    QLineSeries *series = nullptr;
    int before = -1;
    const QList<QPointF> pos = m_positive->points();
    const QList<QPointF> neg = m_negative->points();
    const QPointF o = neg.value(0);
    // A click at exactly x = 0 adds nothing; the origin already sits there.
    if (v.x() > 0.0) {
        for (int i = 1; i < pos.size(); ++i) {
            // before is the first index farther out than the click, so the new point lands between
            // its neighbours; a click beyond the end point leaves it at -1 and nothing is added.
            if (pos.at(i).x() > v.x()) {
                before = i;
                break;
            }
        }
        series = m_positive;
    } else if (v.x() < 0.0) {
        for (int i = 1; i < neg.size(); ++i) {
            if (neg.at(i).x() < v.x()) {
                before = i;
                break;
            }
        }
        series = m_negative;
    }
    if (!series || before < 0)
        return;

    // Counts the curve as it would be after the insert. When symmetric, publish makes the other
    // side a copy of the edited one, so both sides take the edited count: sides of 5 and 5 give
    // combinedCount(6, 6) = 11, more than 10, so the insert is refused.
    const int editedCount = series->count() + 1;
    const int total = m_symmetric ? combinedCount(editedCount, editedCount)
        : series == m_positive    ? combinedCount(neg.size(), editedCount)
                                  : combinedCount(editedCount, pos.size());
    if (total > kMaxPoints) {
        qCDebug(lcWidgets) << "MappingChart: a curve holds at most" << kMaxPoints << "points";
        return;
    }
    // y is kept on the origin's half: upward on the positive side, downward on the negative side.
    const double y
        = series == m_positive ? bounded(v.y(), o.y(), 1.0) : bounded(v.y(), -1.0, o.y());
    series->insert(before, QPointF(v.x(), y));
    publish(series);
}

void MappingChart::publish(QLineSeries *edited)
{
    if (m_symmetric && edited) {
        QLineSeries *other = edited == m_positive ? m_negative : m_positive;
        const QList<QPointF> pts = edited->points();
        // The mirror gives the other side as many points as the edited side has; if both together
        // would overflow a record, the sides are left unmirrored.
        if (combinedCount(pts.size(), pts.size()) <= kMaxPoints) {
            QList<QPointF> mirrored;
            const QPointF o = pts.value(0);
            mirrored.append(o);
            for (int i = 1; i < pts.size() - 1; ++i) {
                // Reflection through the origin: with o = (0,0), the point (0.3, 0.6) becomes
                // (-0.3, -0.6), rounded to float precision and then kept in the frame.
                const QPointF p = 2.0 * o - pts.at(i);
                mirrored.append(
                    limitedToFrame(QPointF(static_cast<float>(p.x()), static_cast<float>(p.y()))));
            }
            if (pts.size() > 1)
                mirrored.append(-pts.last());
            other->replace(mirrored);
        } else {
            qCDebug(lcWidgets) << "MappingChart: curve too long to mirror; sides edited apart";
        }
    }
    const QList<QPointF> list = points();
    // Both overloads are emitted after every edit, the point list first.
    Q_EMIT mappingChanged(list);
    Q_EMIT mappingChanged(toDeviceMapping(list));
}
