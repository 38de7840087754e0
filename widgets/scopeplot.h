#pragma once
// The Scope's time plot: the chosen telemetry channels over a time range, one lane per kind
// of quantity (position and force, current, temperature, ...) each with its own vertical
// scale in the channel's unit. Drawn straight with QPainter from the recorded samples: when
// a range holds more samples than the lane has pixel columns, each column shows the min/max
// of its samples, so short spikes stay visible at any zoom. Mouse: the left button places
// the cursor, the wheel zooms, a right or middle drag (or Shift+wheel) scrolls.
//
// A reduced range of a whole number of milliseconds uses columns fixed on the time axis, so
// the traces are kept in an image from frame to frame: a following view scrolls the image and
// reduces and draws only the columns that are new or still filling. The image is drawn again
// whole only when a lane's scale, the size, the channels or the range change. Either way the
// picture is the same as drawing every column afresh (drawIncrementally(false)).

#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QVector>
#include <QWidget>

#include <vector>

class TelemetryRing;
struct MinMaxColumn;

class ScopePlot : public QWidget
{
    Q_OBJECT

public:
    explicit ScopePlot(QWidget *parent = nullptr);
    ~ScopePlot() override;

    static QColor channelColor(int channel);

    // The samples to draw (not owned; may be null).
    void setRing(const TelemetryRing *ring);
    const TelemetryRing *ring() const { return m_ring; }
    // Channel indices of TelemetryRecorder, drawn in this order.
    void setChannels(const QVector<int> &channels);
    QVector<int> channels() const { return m_channels; }
    // Shows the samples with t0 <= time < t1 (milliseconds). Time labels count from the
    // reference time (usually the newest sample), in seconds.
    void setTimeRange(double t0, double t1, double reference);
    double startTime() const { return m_t0; }
    double endTime() const { return m_t1; }

    void setCursorTime(double timeMs);
    void clearCursor();
    bool hasCursor() const { return m_hasCursor; }
    double cursorTime() const { return m_cursor; }

    // The rectangle the traces are drawn in, and the time at a horizontal position in it.
    QRect plotRect() const;
    double timeAtX(double x) const;

    int paintCount() const { return m_paints; }
    // Off: every frame reduces and draws every column (for comparison in tests and benchmarks).
    void setDrawIncrementally(bool on);
    bool drawsIncrementally() const { return m_incremental; }
    // Columns reduced and drawn into the kept image so far (tests count them).
    qint64 columnsDrawn() const { return m_columnsDrawn; }
    QSize sizeHint() const override { return {800, 400}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

Q_SIGNALS:
    void cursorMoved(double timeMs);
    // factor < 1 narrows the range; aroundMs stays where it is.
    void zoomRequested(double factor, double aroundMs);
    void panRequested(double deltaMs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Lane;
    struct LaneScale
    {
        double lo = 0;
        double hi = 0;
        double step = 0;
        bool operator==(const LaneScale &o) const
        {
            return lo == o.lo && hi == o.hi && step == o.step;
        }
    };
    QVector<Lane> makeLanes() const;
    QRect laneRect(const QRect &area, int lane, int laneCount) const;
    static LaneScale scaleFor(double lo, double hi);
    void drawLane(QPainter &painter, const Lane &lane, const QRect &area);
    void drawScale(QPainter &painter, const Lane &lane, const LaneScale &scale, const QRect &area);
    void drawLegend(QPainter &painter, const Lane &lane, const QRect &area);
    void drawTimeAxis(QPainter &painter, const QRect &area);
    void drawText(QPainter &painter, const QRectF &box, int alignment, const QString &text);
    // The kept image (see the top of this file): false when the range does not qualify.
    bool paintAligned(QPainter &painter, const QVector<Lane> &lanes, const QRect &area);
    void drawImageColumns(const QVector<Lane> &lanes, const QRect &area, int from, int to);

    const TelemetryRing *m_ring = nullptr;
    QVector<int> m_channels;
    double m_t0 = 0;
    double m_t1 = 1000;
    double m_reference = 1000;
    double m_cursor = 0;
    bool m_hasCursor = false;
    int m_dragX = -1;
    int m_paints = 0;
    // Reused from frame to frame, one buffer per drawn channel.
    std::vector<std::vector<MinMaxColumn>> m_columns;

    // What the kept image shows: the aligned columns lastColumn - width .. lastColumn (the
    // first one only for joining the trace), reduced per drawn channel, and each lane's scale.
    bool m_incremental = true;
    qint64 m_columnsDrawn = 0;
    struct Kept
    {
        bool valid = false;
        const TelemetryRing *ring = nullptr;
        quint64 generation = 0;
        qint64 dropped = 0;
        qint64 newest = 0;
        qint64 span = 0;
        qint64 lastColumn = 0;
        QVector<int> channels;
        QSize size;
        QRgb base = 0, grid = 0;
        QVector<LaneScale> scales;
        QImage image;
    } m_kept;
    // Texts drawn every frame (scale, legend, time labels), laid out once.
    QHash<QString, QStaticText> m_texts;
};
