/*
 * Draws the chosen telemetry channels from a TelemetryRing over the time range [m_t0, m_t1), one
 * stacked lane per channel group, each lane with its own rounded vertical scale, plus a time axis
 * and an optional dashed cursor. Painting first tries paintAligned, which reduces samples into
 * min/max columns aligned to whole milliseconds and keeps the traces in an image that later frames
 * shift and partly redraw. When that path declines, drawLane paints each lane directly with
 * QPainter. m_columns holds each channel slot's reduced columns, and m_kept records what the kept
 * image was drawn from. Mouse presses, drags and wheel turns set the cursor or emit pan and zoom
 * requests; they never change the range themselves.
 */
#include "scopeplot.h"

#include "mouseposition.h"
#include "telemetryrecorder.h"
#include "telemetryring.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The left margin holds the lane scale labels, drawn in its first kLeftMargin - 4 pixels. The
// bottom margin holds the time-axis tick labels.
constexpr int kLeftMargin = 58;
constexpr int kRightMargin = 8;
constexpr int kTopMargin = 4;
constexpr int kBottomMargin = 20;
// Vertical space between stacked lanes, in pixels.
constexpr int kLaneGap = 8;

// 1, 2 or 5 times a power of ten, at least `raw`.
double niceStep(double raw)
{
    // Zero, negative and NaN inputs all fail this test and get a step of 1. Otherwise the input is
    // split into a power of ten and a factor, and the factor is rounded up: 3.2 gives 5, 0.03
    // gives 0.05 and 250 gives 500.
    if (!(raw > 0))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
}

// Counts the decimal places needed to print multiples of step, capped at 4. For 0.05 it checks
// 0.05, 0.5 and 5 and returns 2; for 5 it returns 0. The 0.999 bound absorbs rounding in the
// product.
int decimalsFor(double step)
{
    int d = 0;
    while (d < 4 && step * std::pow(10.0, d) < 0.999)
        ++d;
    return d;
}

} // namespace

// A lane is the set of shown channels that share a group name. Its members are slots in
// m_channels, not channel numbers, so they index m_columns directly.
struct ScopePlot::Lane
{
    QString title;
    QString unit;
    QVector<int> members; // indices into m_channels / m_columns
};

ScopePlot::ScopePlot(QWidget *parent)
    : QWidget(parent)
{
    // Each paint path fills the whole widget itself (background, margins and image), so Qt need
    // not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, move events arrive only while a button is held, which is all the cursor
    // drag and the pan drag need.
    setMouseTracking(false);
}

ScopePlot::~ScopePlot() = default;

QColor ScopePlot::channelColor(int channel)
{
    static const QColor kColors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
        QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd),
        QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf),
        QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22)};
    // x, fxout, y, fyout get the first four colours, so the default view is easy to read.
    static const int kOrder[] = {0, 2, 4, 5, 6, 7, 1, 3, 8, 9, 4, 0, 2, 0, 2, 1, 3, 6, 7};
    const int n = int(sizeof(kOrder) / sizeof(kOrder[0]));
    // Channels past the order table use their own number. The double modulo keeps negative numbers
    // in range, so -3 picks colour 7.
    const int pick = channel >= 0 && channel < n ? kOrder[channel] : channel;
    return kColors[((pick % 10) + 10) % 10];
}

void ScopePlot::setRing(const TelemetryRing *ring)
{
    // Only the pointer is kept. A different ring fails the kept-image check, so the next aligned
    // paint redraws in full.
    m_ring = ring;
    update();
}

void ScopePlot::setChannels(const QVector<int> &channels)
{
    m_channels.clear();
    for (int c : channels) {
        // Out-of-range and repeated channels are dropped and first appearances keep their order,
        // so each slot in m_channels is a distinct, valid channel.
        if (c >= 0 && c < TelemetryRecorder::channelCount() && !m_channels.contains(c))
            m_channels.append(c);
    }
    update();
}

void ScopePlot::setTimeRange(double t0, double t1, double reference)
{
    // An empty, inverted or NaN range becomes a 1 ms range from t0, so later divisions by the span
    // never divide by zero. The reference only anchors the time-axis ticks and labels.
    if (!(t1 > t0))
        t1 = t0 + 1;
    m_t0 = t0;
    m_t1 = t1;
    m_reference = reference;
    update();
}

void ScopePlot::setCursorTime(double timeMs)
{
    // Any time is accepted; paintEvent draws the cursor only when it lies inside the shown range.
    m_cursor = timeMs;
    m_hasCursor = true;
    update();
}

void ScopePlot::clearCursor()
{
    m_hasCursor = false;
    update();
}

QRect ScopePlot::plotRect() const
{
    // Both sides are kept at least 1 pixel, so the time and value mappings never divide by zero on
    // a tiny widget.
    return QRect(kLeftMargin, kTopMargin, qMax(1, width() - kLeftMargin - kRightMargin),
        qMax(1, height() - kTopMargin - kBottomMargin));
}

double ScopePlot::timeAtX(double x) const
{
    const QRect r = plotRect();
    // Maps widget x to time linearly: the plot's left edge is m_t0 and left + width is m_t1.
    return m_t0 + (x - r.left()) * (m_t1 - m_t0) / r.width();
}

void ScopePlot::setDrawIncrementally(bool on)
{
    m_incremental = on;
    // Clearing the kept state forces the next aligned paint to redraw every column.
    m_kept = Kept();
    update();
}

QVector<ScopePlot::Lane> ScopePlot::makeLanes() const
{
    // One lane per group, in the order the groups first appear among the channels.
    QVector<Lane> lanes;
    for (int i = 0; i < m_channels.size(); ++i) {
        const TelemetryChannel &ch = TelemetryRecorder::channel(m_channels[i]);
        const QString group = QString::fromUtf8(ch.group);
        // Lanes are matched by group title. The unit shown for a lane comes from the first channel
        // of its group.
        auto it = std::find_if(
            lanes.begin(), lanes.end(), [&](const Lane &l) { return l.title == group; });
        if (it == lanes.end()) {
            lanes.append(Lane {group, QString::fromUtf8(ch.unit), {}});
            it = lanes.end() - 1;
        }
        it->members.append(i);
    }
    return lanes;
}

QRect ScopePlot::laneRect(const QRect &area, int lane, int laneCount) const
{
    // The area less the gaps is shared evenly, but no lane is shorter than 20 pixels, so with many
    // lanes the lower ones can fall past the area. Example: 300 pixels and 3 lanes give (300 - 16)
    // / 3 = 94 pixels each.
    const int laneHeight = qMax(20, (area.height() - kLaneGap * (laneCount - 1)) / laneCount);
    return QRect(
        area.left(), area.top() + lane * (laneHeight + kLaneGap), area.width(), laneHeight);
}

ScopePlot::LaneScale ScopePlot::scaleFor(double lo, double hi)
{
    // lo above hi means no value was seen, because callers start lo at max and hi at lowest. A -1
    // to 1 scale is used instead.
    if (lo > hi) {
        lo = -1;
        hi = 1;
    }
    // A flat range is widened by 10% of its value, at least 1: 50 to 50 becomes 45 to 55.
    if (hi - lo < 1e-9) {
        const double pad = std::max(1.0, std::abs(hi) * 0.1);
        lo -= pad;
        hi += pad;
    }
    LaneScale scale;
    // Aims for about four grid steps, with the ends rounded outward to whole steps. Example: 0.3
    // to 7.9 gives step niceStep(1.9) = 2 and a scale of 0 to 8.
    scale.step = niceStep((hi - lo) / 4);
    scale.lo = std::floor(lo / scale.step) * scale.step;
    scale.hi = std::ceil(hi / scale.step) * scale.step;
    return scale;
}

void ScopePlot::paintEvent(QPaintEvent *)
{
    ++m_paints;
    QPainter painter(this);
    const QRect area = plotRect();
    const QVector<Lane> lanes = makeLanes();
    // One reduced-column vector per channel slot, in m_channels order; both paint paths write into
    // these.
    m_columns.resize(size_t(m_channels.size()));

    if (lanes.isEmpty()) {
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(area, Qt::AlignCenter, tr("Choose signals to plot"));
    } else if (!paintAligned(painter, lanes, area)) {
        m_kept.valid = false;
        painter.fillRect(rect(), palette().base());
        for (int i = 0; i < lanes.size(); ++i)
            drawLane(painter, lanes[i], laneRect(area, i, lanes.size()));
    }
    // The time axis and cursor are drawn the same way on either path.
    drawTimeAxis(painter, area);

    if (m_hasCursor && m_cursor >= m_t0 && m_cursor < m_t1) {
        const double x = area.left() + (m_cursor - m_t0) * area.width() / (m_t1 - m_t0);
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
}

bool ScopePlot::paintAligned(QPainter &painter, const QVector<Lane> &lanes, const QRect &area)
{
    const double span = m_t1 - m_t0;
    const int width = area.width();
    // Aligned columns need a ring with samples and a span that is a whole number of milliseconds
    // between 1 and 1e9.
    if (!m_ring || m_ring->isEmpty() || span < 1 || span != std::floor(span) || span > 1e9)
        return false;
    // As the other path: many samples (reduced) only.
    if (m_ring->lowerBound(m_t1) - m_ring->lowerBound(m_t0) <= 2 * width)
        return false;
    const qint64 spanMs = qint64(span);
    // The last column is the one holding the last whole millisecond before m_t1. Columns are
    // worked out from time and span, so the same millisecond falls in the same column from frame
    // to frame.
    const qint64 lastColumn
        = TelemetryRing::alignedColumn(qint64(std::ceil(m_t1)) - 1, spanMs, width);
    const qint64 firstColumn = lastColumn - width; // the one before the view, for joining
    const QRgb base = palette().color(QPalette::Base).rgb();
    const QRgb grid = palette().color(QPalette::Mid).lighter(150).rgb();
    // Counts the samples the ring has discarded so far. A change between frames means old columns
    // may have lost samples.
    const qint64 dropped = m_ring->appendedCount() - m_ring->size();

    Kept &k = m_kept;
    // Kept pixels are reused only when the same ring, generation, span, channels, size and colours
    // drew them, and the view moved forward by no more than the image width. Moving back, or
    // further forward, needs a full redraw.
    bool full = !m_incremental || !k.valid || k.ring != m_ring
        || k.generation != m_ring->generation() || k.span != spanMs || k.channels != m_channels
        || k.size != area.size() || k.base != base || k.grid != grid || lastColumn < k.lastColumn
        || lastColumn - k.lastColumn > width;
    // Samples the ring let go of since the last frame change the columns they were in.
    if (!full && dropped != k.dropped
        && m_ring->firstTime() > TelemetryRing::alignedColumnStart(firstColumn, spanMs, width))
        full = true;

    // cols index 0 is firstColumn, just left of the view, and index c is firstColumn + c. Image
    // pixel x shows cols index x + 1, and index x supplies its joining value.
    const int count = width + 1;
    // A full redraw re-reduces everything from the join column onward.
    qint64 redoFrom = firstColumn;
    if (!full) {
        // Columns up to the one that held the newest sample are complete: move them, and
        // reduce the rest.
        const int shift = int(lastColumn - k.lastColumn);
        const qint64 newestColumn = TelemetryRing::alignedColumn(k.newest, spanMs, width);
        // Re-reduction starts at whichever comes first: the column that held last frame's newest
        // sample, which may have gained samples since, or the first new column. Example: the last
        // column moves from 100 to 103 and the newest sample was in 100, so columns 100 to 103 are
        // recomputed and the rest move left by 3.
        redoFrom = std::max(firstColumn, std::min(k.lastColumn + 1, newestColumn));
        for (size_t slot = 0; slot < m_columns.size(); ++slot) {
            std::vector<MinMaxColumn> &cols = m_columns[slot];
            // Columns move left by the number of new columns. The outdated entries left at the end
            // lie at or after redoFrom, so the reduction below overwrites them.
            if (shift > 0)
                std::move(cols.begin() + shift, cols.end(), cols.begin());
        }
    }
    for (int slot = 0; slot < m_channels.size(); ++slot) {
        std::vector<MinMaxColumn> &cols = m_columns[size_t(slot)];
        cols.resize(size_t(count));
        const int from = int(redoFrom - firstColumn);
        // Each channel gets count - from columns starting at column redoFrom, written from index
        // from onward.
        m_ring->reduceAligned(
            m_channels[slot], spanMs, width, redoFrom, cols.data() + from, count - from);
    }

    // Each lane's scale from its visible columns.
    QVector<LaneScale> scales;
    for (const Lane &lane : lanes) {
        double lo = std::numeric_limits<double>::max();
        double hi = std::numeric_limits<double>::lowest();
        for (int slot : lane.members) {
            const int channel = m_channels[slot];
            const std::vector<MinMaxColumn> &cols = m_columns[size_t(slot)];
            int32_t rawLo = std::numeric_limits<int32_t>::max();
            int32_t rawHi = std::numeric_limits<int32_t>::min();
            // Index 0 is skipped: it only joins the trace and is not on screen.
            for (int c = 1; c < count; ++c) {
                if (cols[size_t(c)].count) {
                    rawLo = std::min(rawLo, cols[size_t(c)].min);
                    rawHi = std::max(rawHi, cols[size_t(c)].max);
                }
            }
            // rawLo <= rawHi holds only if some visible column had samples. A channel with none
            // leaves the lane range untouched.
            if (rawLo <= rawHi) {
                // Scales are positive, so the raw order is the physical order.
                const double a = TelemetryRecorder::physical(channel, rawLo);
                const double b = TelemetryRecorder::physical(channel, rawHi);
                lo = std::min(lo, std::min(a, b));
                hi = std::max(hi, std::max(a, b));
            }
        }
        scales.append(scaleFor(lo, hi));
    }
    // A changed scale moves every pixel, so the kept image cannot be reused.
    if (scales != k.scales)
        full = true;

    if (full) {
        // A fresh image the size of the plot area, with every column drawn anew.
        k.image = QImage(area.size(), QImage::Format_RGB32);
        k.scales = scales;
        k.base = base;
        k.grid = grid;
        drawImageColumns(lanes, area, 0, width - 1);
    } else {
        const int shift = int(lastColumn - k.lastColumn);
        if (shift > 0) {
            // Each row scrolls left by the number of new columns. Redrawing then starts at pixel
            // from - 1, which shows column redoFrom because pixel x draws cols index x + 1.
            for (int y = 0; y < k.image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(k.image.scanLine(y));
                std::memmove(line, line + shift, size_t(width - shift) * sizeof(QRgb));
            }
        }
        drawImageColumns(lanes, area, int(redoFrom - firstColumn) - 1, width - 1);
    }
    // Records what the image now shows, for the next frame's reuse test.
    k.valid = true;
    k.ring = m_ring;
    k.generation = m_ring->generation();
    k.dropped = dropped;
    // Next frame, this newest sample time decides which column must be re-reduced.
    k.newest = m_ring->lastTime();
    k.span = spanMs;
    k.lastColumn = lastColumn;
    k.channels = m_channels;
    k.size = area.size();

    // The margins, the kept traces, then what is drawn over them.
    const QBrush background = palette().base();
    // Only the margins are filled here. The image covers the plot area, so no pixel is left
    // unpainted.
    painter.fillRect(QRect(0, 0, this->width(), area.top()), background);
    painter.fillRect(QRect(0, area.top(), area.left(), area.height()), background);
    painter.fillRect(
        QRect(area.right() + 1, area.top(), this->width() - area.right() - 1, area.height()),
        background);
    painter.fillRect(
        QRect(0, area.bottom() + 1, this->width(), height() - area.bottom() - 1), background);
    painter.drawImage(area.topLeft(), k.image);
    for (int i = 0; i < lanes.size(); ++i) {
        const QRect rect = laneRect(area, i, lanes.size());
        // Scales and legends are drawn over the image on every frame. The image holds only grid
        // and traces, so its shifted pixels stay valid.
        drawScale(painter, lanes[i], scales[i], rect);
        drawLegend(painter, lanes[i], rect);
    }
    return true;
}

void ScopePlot::drawImageColumns(const QVector<Lane> &lanes, const QRect &area, int from, int to)
{
    QImage &image = m_kept.image;
    // from and to are image pixel columns, clamped to the image; an empty range draws nothing.
    from = std::max(from, 0);
    to = std::min(to, image.width() - 1);
    if (from > to)
        return;
    m_columnsDrawn += to - from + 1;
    const int rows = image.height();
    auto fill = [&](int x0, int x1, int y, QRgb color) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line + x0, line + x1 + 1, color);
    };
    // The redrawn columns are cleared to the background colour before the grid and traces go on.
    for (int y = 0; y < rows; ++y)
        fill(from, to, y, m_kept.base);

    for (int i = 0; i < lanes.size(); ++i) {
        const Lane &lane = lanes[i];
        const LaneScale &scale = m_kept.scales[i];
        // Lane rectangles are moved into image coordinates. top and bottom are clamped to the
        // image because lanes kept at the 20-pixel minimum can extend past it.
        const QRect lr = laneRect(area, i, lanes.size()).translated(-area.topLeft());
        const int top = std::max(0, lr.top());
        const int bottom = std::min(rows - 1, lr.bottom());
        const double pxPerUnit = lr.height() / (scale.hi - scale.lo);
        // scale.lo maps to just below the lane (bottom + 1) and scale.hi to its top. row floors
        // and clamps, so values outside the scale sit on the lane edge.
        auto yOf = [&](double v) { return lr.bottom() + 1 - (v - scale.lo) * pxPerUnit; };
        auto row = [&](double y) { return std::clamp(int(std::floor(y)), top, bottom); };
        // Grid lines.
        for (double v = scale.lo; v <= scale.hi + scale.step * 0.5; v += scale.step)
            fill(from, to, row(yOf(v)), m_kept.grid);
        // Traces, one pixel column per reduced column, reaching back to the previous column's
        // last value so the trace is joined.
        for (int slot : lane.members) {
            const int channel = m_channels[slot];
            const QRgb color = channelColor(channel).rgb();
            const std::vector<MinMaxColumn> &cols = m_columns[size_t(slot)];
            for (int x = from; x <= to; ++x) {
                // Pixel x shows cols index x + 1. Index x is the column to its left, and its last
                // value joins the trace.
                const MinMaxColumn &col = cols[size_t(x) + 1];
                if (!col.count)
                    continue;
                const MinMaxColumn &previous = cols[size_t(x)];
                double hi = TelemetryRecorder::physical(channel, col.max);
                double lo = TelemetryRecorder::physical(channel, col.min);
                if (previous.count) {
                    const double joined = TelemetryRecorder::physical(channel, previous.last);
                    hi = std::max(hi, joined);
                    lo = std::min(lo, joined);
                }
                // y0 is the top row, for the highest value. Subtracting 1e-9 keeps a value exactly
                // on a pixel boundary in the pixel above, so scale.lo, which maps to bottom + 1,
                // fills row bottom.
                const int y0 = row(yOf(hi));
                // A flat column still shows as one pixel.
                const int y1 = std::max(y0, row(yOf(lo) - 1e-9));
                for (int y = y0; y <= y1; ++y)
                    reinterpret_cast<QRgb *>(image.scanLine(y))[x] = color;
            }
        }
    }
}

void ScopePlot::drawText(QPainter &painter, const QRectF &box, int alignment, const QString &text)
{
    // Laid out once and kept: the same few texts are drawn at every frame.
    auto it = m_texts.find(text);
    if (it == m_texts.end()) {
        // The cache is keyed by text alone and emptied all at once past 256 entries, which bounds
        // it while labels such as time-axis values keep changing.
        if (m_texts.size() > 256)
            m_texts.clear();
        QStaticText layout(text);
        layout.setTextFormat(Qt::PlainText);
        // The layout uses the painter's current font, which each caller sets before drawing.
        layout.prepare(QTransform(), painter.font());
        it = m_texts.insert(text, layout);
    }
    const QSizeF size = it->size();
    // QStaticText is drawn at a point, so alignment is applied by hand. Horizontally the text is
    // right-aligned or centred, else left; vertically it is centred or bottom-aligned, else top.
    double x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - size.width();
    else if (alignment & Qt::AlignHCenter)
        x = box.center().x() - size.width() / 2;
    double y = box.top();
    if (alignment & Qt::AlignVCenter)
        y = box.center().y() - size.height() / 2;
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - size.height();
    painter.drawStaticText(QPointF(x, y), *it);
}

void ScopePlot::drawScale(
    QPainter &painter, const Lane &lane, const LaneScale &scale, const QRect &area)
{
    Q_UNUSED(lane)
    const double pxPerUnit = area.height() / (scale.hi - scale.lo);
    // Uses the same value-to-y mapping as the image columns, here in widget coordinates.
    auto yOf = [&](double v) { return area.bottom() + 1 - (v - scale.lo) * pxPerUnit; };
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::Text));
    const int decimals = decimalsFor(scale.step);
    // One label per grid line, right-aligned in the left margin within a 16-pixel-high box centred
    // on the line. The half-step tolerance keeps scale.hi despite accumulated rounding.
    for (double v = scale.lo; v <= scale.hi + scale.step * 0.5; v += scale.step)
        drawText(painter, QRectF(0, yOf(v) - 8, kLeftMargin - 4, 16),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', decimals));
    painter.setPen(palette().color(QPalette::Mid));
    // The frame is shrunk by one pixel so its right and bottom edges stay inside the lane.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void ScopePlot::drawLegend(QPainter &painter, const Lane &lane, const QRect &area)
{
    // Lane title and legend in the channels' colours.
    QFont bold = font();
    bold.setPointSizeF(bold.pointSizeF() * 0.85);
    bold.setBold(true);
    painter.setFont(bold);
    const QFontMetrics metrics(bold);
    int x = area.left() + 6;
    const int y = area.top() + 2;
    QString title = lane.title;
    if (!lane.unit.isEmpty())
        title += QStringLiteral(" (") + lane.unit + QLatin1Char(')');
    painter.setPen(palette().color(QPalette::Text));
    // The 1000-pixel-wide box only gives the text room; its position comes from x.
    drawText(painter, QRectF(x, y, 1000, metrics.height()), Qt::AlignLeft | Qt::AlignTop, title);
    // Each following name starts after the measured width of the text before it, plus a gap.
    x += metrics.horizontalAdvance(title) + 12;
    for (int slot : lane.members) {
        const int channel = m_channels[slot];
        const QString name = QString::fromLatin1(TelemetryRecorder::channel(channel).name);
        painter.setPen(channelColor(channel));
        drawText(painter, QRectF(x, y, 1000, metrics.height()), Qt::AlignLeft | Qt::AlignTop, name);
        x += metrics.horizontalAdvance(name) + 10;
    }
}

void ScopePlot::drawLane(QPainter &painter, const Lane &lane, const QRect &area)
{
    const int columns = area.width();
    const double span = m_t1 - m_t0;
    const bool haveData = m_ring && !m_ring->isEmpty();
    const int begin = haveData ? m_ring->lowerBound(m_t0) : 0;
    const int end = haveData ? m_ring->lowerBound(m_t1) : 0;
    // Few samples: draw them as a line through each; many: min/max per pixel column.
    const bool reduced = end - begin > 2 * columns;

    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (int slot : lane.members) {
        const int channel = m_channels[slot];
        if (!haveData)
            continue;
        if (reduced) {
            std::vector<MinMaxColumn> &cols = m_columns[size_t(slot)];
            // This path sizes the columns to the lane width, not width + 1 as the aligned path
            // does. paintEvent has already marked the kept image invalid.
            cols.resize(size_t(columns));
            m_ring->reduce(channel, m_t0, m_t1, cols.data(), columns);
            for (const MinMaxColumn &c : cols) {
                if (c.count) {
                    lo = std::min(lo, TelemetryRecorder::physical(channel, c.min));
                    hi = std::max(hi, TelemetryRecorder::physical(channel, c.max));
                }
            }
        } else {
            // One sample on each side of the range is included, so the line reaches the plot edges
            // and the scale also covers those neighbours.
            for (int i = qMax(0, begin - 1); i < qMin(m_ring->size(), end + 1); ++i) {
                const double v = TelemetryRecorder::physical(channel, m_ring->valueAt(channel, i));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
    const LaneScale scale = scaleFor(lo, hi);
    lo = scale.lo;
    hi = scale.hi;
    const double pxPerUnit = area.height() / (hi - lo);
    auto yOf = [&](double v) { return area.bottom() + 1 - (v - lo) * pxPerUnit; };

    // Grid.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette().color(QPalette::Mid).lighter(150));
    for (double v = lo; v <= hi + scale.step * 0.5; v += scale.step) {
        const double y = yOf(v);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // Traces.
    painter.setClipRect(area);
    // Traces are clipped to the lane, so neighbour samples and overshoots do not draw into other
    // lanes or margins.
    for (int slot : lane.members) {
        if (!haveData)
            break;
        const int channel = m_channels[slot];
        painter.setPen(QPen(channelColor(channel), 1));
        if (reduced) {
            const std::vector<MinMaxColumn> &cols = m_columns[size_t(slot)];
            QVector<QLineF> lines;
            lines.reserve(columns);
            bool previous = false;
            double previousLast = 0;
            for (int c = 0; c < columns; ++c) {
                const MinMaxColumn &col = cols[size_t(c)];
                if (!col.count) {
                    previous = false;
                    continue;
                }
                double top = TelemetryRecorder::physical(channel, col.max);
                double bottom = TelemetryRecorder::physical(channel, col.min);
                // Reach back to the previous column's last value, so the trace is joined.
                if (previous) {
                    top = std::max(top, previousLast);
                    bottom = std::min(bottom, previousLast);
                }
                // The half-pixel offset centres the one-pixel line on its pixel column.
                const double x = area.left() + c + 0.5;
                const double yTop = yOf(top);
                // A flat column still shows as one pixel.
                const double yBottom = std::max(yOf(bottom), yTop + 1);
                lines.append(QLineF(x, yTop, x, yBottom));
                previous = true;
                // The column's last sample is kept to join the next column.
                previousLast = TelemetryRecorder::physical(channel, col.last);
            }
            painter.drawLines(lines);
        } else {
            QPolygonF points;
            for (int i = qMax(0, begin - 1); i < qMin(m_ring->size(), end + 1); ++i) {
                // Unreduced samples are placed by their own time rather than by a column, with
                // columns pixels across the span.
                const double x = area.left() + (double(m_ring->timeAt(i)) - m_t0) / span * columns;
                points.append(QPointF(
                    x, yOf(TelemetryRecorder::physical(channel, m_ring->valueAt(channel, i)))));
            }
            // A single sample makes a one-point polyline, so it is drawn as a point.
            if (points.size() == 1)
                painter.drawPoint(points.first());
            else
                painter.drawPolyline(points);
        }
    }
    // Clipping is switched off again so the scale labels in the margin are not cut off.
    painter.setClipping(false);

    drawScale(painter, lane, scale, area);
    drawLegend(painter, lane, area);
}

void ScopePlot::drawTimeAxis(QPainter &painter, const QRect &area)
{
    const double span = m_t1 - m_t0;
    // Gives at most about eight ticks, since niceStep never rounds down. Example: a 10000 ms span
    // gives niceStep(1250) = 2000 ms, labelled with decimalsFor(2) = 0 places.
    const double step = niceStep(span / 8);
    const int decimals = decimalsFor(step / 1000.0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::Text));
    // Ticks at whole steps from the reference time, so they move with the data.
    const double first = m_reference + std::ceil((m_t0 - m_reference) / step) * step;
    // Example: reference 12345, m_t0 2345, m_t1 12345 and step 2000 give ticks from 2345 and
    // labels -10 s to -2 s. The tick at the reference itself is excluded because the range is
    // half-open.
    for (double t = first; t < m_t1; t += step) {
        const double x = area.left() + (t - m_t0) * area.width() / span;
        painter.drawLine(QPointF(x, area.bottom() + 1), QPointF(x, area.bottom() + 4));
        const QString text
            = QString::number((t - m_reference) / 1000.0, 'f', decimals) + QStringLiteral(" s");
        // Each label sits in an 80-pixel box centred on its tick, just below the tick mark.
        drawText(painter, QRectF(x - 40, area.bottom() + 4, 80, kBottomMargin - 4),
            Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

void ScopePlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A left click places the cursor and reports it. A right or middle press starts a pan drag
        // from this x.
        setCursorTime(timeAtX(mousePosition(event).x()));
        Q_EMIT cursorMoved(m_cursor);
    } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        m_dragX = mousePosition(event).x();
    }
    event->accept();
}

void ScopePlot::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        setCursorTime(timeAtX(mousePosition(event).x()));
        Q_EMIT cursorMoved(m_cursor);
    } else if (m_dragX >= 0) {
        const int dx = mousePosition(event).x() - m_dragX;
        m_dragX = mousePosition(event).x();
        if (dx)
            Q_EMIT panRequested(-dx * (m_t1 - m_t0) / plotRect().width());
    }
    event->accept();
}

void ScopePlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton)
        m_dragX = -1;
    event->accept();
}

void ScopePlot::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const double span = m_t1 - m_t0;
    // A horizontal wheel, or a vertical one with Shift, pans a tenth of the span per 120-unit
    // notch; otherwise a vertical turn zooms.
    if (delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier)) {
        const int d = delta.x() != 0 ? delta.x() : delta.y();
        Q_EMIT panRequested(-d / 120.0 * span / 10.0);
    } else if (delta.y() != 0) {
        // Each notch scales the span by 0.8 around the time under the pointer. Example: 240 units
        // up give 0.64, a narrower range, and 120 units down give 1.25.
        const double factor = std::pow(0.8, delta.y() / 120.0);
        Q_EMIT zoomRequested(factor, timeAtX(event->position().x()));
    }
    event->accept();
}
