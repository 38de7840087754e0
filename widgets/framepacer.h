#pragma once
// Paces the drawing of live views: callers say "something changed" as often as data arrives;
// frame() follows at most once per frame interval (about 30 Hz), only while the watched
// widget is visible and its window is not minimised. A change made while hidden is drawn
// once when the widget shows again. Only drawing is paced: edge events stay with the data.
//
// Frames fall on multiples of the interval on one clock shared by every pacer, so pacers with
// intervals that are multiples of each other draw in the same pass of the event loop: one
// paint and one flush to the screen instead of one per pacer.

#include <QObject>
#include <QPointer>

class FrameClock;
class QWidget;

class FramePacer : public QObject
{
    Q_OBJECT

public:
    // Smooth to the eye at half the drawing cost of 60 Hz.
    static constexpr int kFrameIntervalMs = 33;
    // Numbers a person reads: faster than this nobody can read them. A multiple of the frame
    // interval, so numbers change with a frame of the graphics.
    static constexpr int kNumberIntervalMs = 3 * kFrameIntervalMs;

    // watched decides visibility; the pacer is its child unless a parent is given.
    explicit FramePacer(QWidget *watched, QObject *parent = nullptr);
    ~FramePacer() override;

    // Time between frames (default kFrameIntervalMs); numbers a person reads need fewer.
    void setInterval(int ms)
    {
        m_intervalMs = ms > 0 ? ms : kFrameIntervalMs;
        m_lastFrameTick = -1;
    }
    int interval() const { return m_intervalMs; }

    // Something changed: a frame follows once drawing is possible. Cheap, call per message.
    void request();
    // Frames emitted so far (benchmarks and tests count them).
    int frameCount() const { return m_frames; }
    bool isPending() const { return m_pending; }
    // True while a frame is booked on the clock all pacers share.
    bool isScheduled() const;
    // True while the watched widget can be seen.
    bool canDraw() const;
    QWidget *watched() const { return m_watched; }

Q_SIGNALS:
    // Draw the latest values now.
    void frame();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    friend class FrameClock;
    void schedule();
    void onTimeout();

    QPointer<QWidget> m_watched;
    QPointer<QWidget> m_window;
    qint64 m_lastFrameTick = -1;
    bool m_pending = false;
    bool m_enlisted = false; // booked on the shared clock (kept by the clock)
    bool m_waitingForShow = false; // could not draw: the next show or state change schedules
    int m_frames = 0;
    int m_intervalMs = kFrameIntervalMs;
};
