#include "framepacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <algorithm>

// One timer for every pacer: frames due at the same time are emitted in one pass of the event
// loop, so what they draw is painted and flushed to the screen together.
class FrameClock : public QObject
{
public:
    // Lives as long as the application object.
    static FrameClock &instance()
    {
        if (!s_clock)
            s_clock = new FrameClock(QCoreApplication::instance());
        return *s_clock;
    }
    static FrameClock *existing() { return s_clock; }

    qint64 nowMs() const { return m_clock.elapsed(); }

    void enlist(FramePacer *pacer, qint64 dueMs)
    {
        m_due.insert(pacer, dueMs);
        pacer->m_enlisted = true;
        arm();
    }
    void withdraw(FramePacer *pacer)
    {
        pacer->m_enlisted = false;
        if (m_due.remove(pacer) && m_due.isEmpty())
            m_timer.stop();
    }

private:
    explicit FrameClock(QObject *parent)
        : QObject(parent)
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        // A coarse timer may move by a few milliseconds, off the frame times.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &FrameClock::tick);
    }

    void arm()
    {
        if (m_due.isEmpty()) {
            m_timer.stop();
            return;
        }
        const qint64 next = *std::min_element(m_due.cbegin(), m_due.cend());
        const int wait = int(std::max<qint64>(0, next - nowMs()));
        if (!m_timer.isActive() || m_timer.remainingTime() > wait)
            m_timer.start(wait);
    }

    void tick()
    {
        // Everything due by now, in one pass; a frame may book its pacer again.
        const qint64 now = nowMs();
        QVector<FramePacer *> due;
        for (auto it = m_due.begin(); it != m_due.end();) {
            if (it.value() <= now) {
                it.key()->m_enlisted = false;
                due.append(it.key());
                it = m_due.erase(it);
            } else {
                ++it;
            }
        }
        // A frame's slot may delete another pacer: each is looked up again before it runs.
        m_running = due;
        for (int i = 0; i < m_running.size(); ++i) {
            if (FramePacer *pacer = m_running.at(i))
                pacer->onTimeout();
        }
        m_running.clear();
        arm();
    }

    friend class FramePacer;
    void forget(FramePacer *pacer)
    {
        withdraw(pacer);
        std::replace(m_running.begin(), m_running.end(), pacer, static_cast<FramePacer *>(nullptr));
    }

    static QPointer<FrameClock> s_clock;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QHash<FramePacer *, qint64> m_due;
    QVector<FramePacer *> m_running;
};

QPointer<FrameClock> FrameClock::s_clock;

FramePacer::FramePacer(QWidget *watched, QObject *parent)
    : QObject(parent ? parent : watched)
    , m_watched(watched)
{
    if (m_watched) {
        m_watched->installEventFilter(this);
        m_window = m_watched->window();
        if (m_window && m_window != m_watched)
            m_window->installEventFilter(this);
    }
}

FramePacer::~FramePacer()
{
    if (FrameClock *clock = FrameClock::existing())
        clock->forget(this);
}

bool FramePacer::canDraw() const
{
    if (!m_watched || !m_watched->isVisible())
        return false;
    const QWidget *window = m_watched->window();
    return !(window->windowState() & Qt::WindowMinimized);
}

bool FramePacer::isScheduled() const
{
    return m_enlisted;
}

void FramePacer::request()
{
    m_pending = true;
    // Called per message: a frame already booked needs nothing more, and a hidden view waits
    // for its show event (see eventFilter) without asking about its visibility every time.
    if (!m_enlisted && !m_waitingForShow)
        schedule();
}

void FramePacer::schedule()
{
    // A frame is booked only while something waits to be drawn and can be seen, so an idle
    // or hidden view costs no wake-ups.
    FrameClock &clock = FrameClock::instance();
    if (!m_pending || m_enlisted)
        return;
    if (!canDraw()) {
        m_waitingForShow = true;
        return;
    }
    // The next multiple of the interval after the last frame's, and not in the past: pacers
    // whose intervals are multiples of each other then draw in the same pass.
    const qint64 tick = std::max(m_lastFrameTick + 1, clock.nowMs() / m_intervalMs);
    clock.enlist(this, tick * m_intervalMs);
}

void FramePacer::onTimeout()
{
    if (!m_pending || !canDraw())
        return;
    m_pending = false;
    m_lastFrameTick = FrameClock::instance().nowMs() / m_intervalMs;
    ++m_frames;
    Q_EMIT frame();
}

bool FramePacer::eventFilter(QObject *object, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowStateChange:
        // Shown again (tab made current, window restored): draw what arrived meanwhile, at
        // once rather than at the next shared frame time.
        m_waitingForShow = false;
        if (m_pending)
            QTimer::singleShot(0, this, [this] {
                m_lastFrameTick = -1;
                schedule();
            });
        break;
    case QEvent::ParentChange:
        m_waitingForShow = false;
        if (object == m_watched) {
            if (m_window && m_window != m_watched)
                m_window->removeEventFilter(this);
            m_window = m_watched->window();
            if (m_window && m_window != m_watched)
                m_window->installEventFilter(this);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}
