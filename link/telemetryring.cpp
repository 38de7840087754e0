/*
 * Keeps the most recent samples in a circular buffer. A time array and a channel-major value array
 * share one slot index, m_start marks the oldest slot, and physical() maps logical index i (0 =
 * oldest) to a slot. append() fills free slots and then overwrites the oldest one. The lookups
 * binary-search the logical order, so they rely on times never decreasing. reduce() cuts a time
 * range into equal columns and reduceAligned() into columns fixed on the time axis; both collect
 * min, max, first, last and count per column.
 */
#include "telemetryring.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Counts below 1 become 1, so every slot and channel offset used below refers to real storage; all
// times and values start at 0.
TelemetryRing::TelemetryRing(int channelCount, int capacity)
    : m_channels(std::max(channelCount, 1))
    , m_capacity(std::max(capacity, 1))
    , m_time(size_t(m_capacity), 0)
    , m_values(size_t(m_channels) * size_t(m_capacity), 0)
{
}

void TelemetryRing::append(qint64 timeMs, const int32_t *values)
{
    int slot;
    // While the buffer is not full, the sample goes after the newest one; once full, it takes the
    // oldest slot and m_start moves on, wrapping. Example: capacity 3, full, m_start 1: the sample
    // goes to slot 1 and m_start becomes 2.
    if (m_size < m_capacity) {
        slot = int(physical(m_size));
        ++m_size;
    } else {
        slot = m_start;
        m_start = m_start + 1 == m_capacity ? 0 : m_start + 1;
    }
    m_time[size_t(slot)] = timeMs;
    for (int c = 0; c < m_channels; ++c)
        m_values[size_t(c) * size_t(m_capacity) + size_t(slot)] = values[c];
    ++m_appended;
}

void TelemetryRing::clear()
{
    m_start = 0;
    m_size = 0;
    m_appended = 0;
    // Slots are not erased: m_size 0 hides them, and the generation bump tells holders of earlier
    // reductions that the data changed.
    ++m_generation;
}

namespace {

// Division rounding towards minus infinity (times before the first sample may be negative).
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // C++ division truncates towards zero, so when there is a remainder and the signs differ the
    // quotient is one too high. Example: -7 / 2 gives -3 with remainder -1, so the result is -4.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

qint64 TelemetryRing::alignedColumn(qint64 timeMs, qint64 spanMs, int columnsPerSpan)
{
    if (spanMs < 1 || columnsPerSpan < 1)
        return 0;
    // Example: time 250, span 1000, 4 columns per span gives floor(1000 / 1000) = column 1.
    return floorDiv(timeMs * columnsPerSpan, spanMs);
}

// Ceiling of column * span / columnsPerSpan, written as the negated floor of the negated quotient.
// Example: column 1, span 1000, 3 columns: floorDiv(-1000, 3) = -334, so 334; 334 * 3 >= 1000
// while 333 * 3 < 1000.
qint64 TelemetryRing::alignedColumnStart(qint64 column, qint64 spanMs, int columnsPerSpan)
{
    if (spanMs < 1 || columnsPerSpan < 1)
        return 0;
    // The least t with t * columns >= column * span.
    return -floorDiv(-column * spanMs, columnsPerSpan);
}

void TelemetryRing::reduceAligned(int channel, qint64 spanMs, int columnsPerSpan,
    qint64 firstColumn, MinMaxColumn *out, int count) const
{
    if (!out || count < 1)
        return;
    std::fill(out, out + count, MinMaxColumn());
    if (channel < 0 || channel >= m_channels || spanMs < 1 || columnsPerSpan < 1 || m_size == 0)
        return;
    // Reading runs from the first time of firstColumn up to, not including, the first time after
    // the last column, so every sample read lands in out[0] to out[count - 1].
    const qint64 endTime = alignedColumnStart(firstColumn + count, spanMs, columnsPerSpan);
    int i = lowerBound(double(alignedColumnStart(firstColumn, spanMs, columnsPerSpan)));
    const int32_t *values = m_values.data() + size_t(channel) * size_t(m_capacity);
    int column = -1;
    qint64 next = std::numeric_limits<qint64>::min(); // start of the column after `column`
    for (; i < m_size; ++i) {
        const size_t p = physical(i);
        const qint64 t = m_time[p];
        if (t >= endTime)
            break;
        // The column is worked out again only when a sample passes the current column's end. next
        // starts at the minimum, so the first sample always sets it; columns skipped in between
        // keep count 0.
        if (t >= next) {
            column = int(alignedColumn(t, spanMs, columnsPerSpan) - firstColumn);
            next = alignedColumnStart(firstColumn + column + 1, spanMs, columnsPerSpan);
        }
        MinMaxColumn &c = out[column];
        const int32_t v = values[p];
        if (c.count == 0) {
            c.min = c.max = c.first = v;
        } else {
            c.min = std::min(c.min, v);
            c.max = std::max(c.max, v);
        }
        c.last = v;
        ++c.count;
    }
}

int TelemetryRing::lowerBound(double timeMs) const
{
    int lo = 0;
    int hi = m_size;
    // Binary search over logical indices; timeAt() hides the wrap. It finds the first index whose
    // time is not below timeMs.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (double(timeAt(mid)) < timeMs)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TelemetryRing::nearest(double timeMs) const
{
    if (m_size == 0)
        return -1;
    const int after = lowerBound(timeMs);
    // Before the first sample or after the last, the end sample is nearest. Otherwise the two
    // neighbours are compared, and on equal distances later < before is false, so the earlier one
    // wins.
    if (after == 0)
        return 0;
    if (after == m_size)
        return m_size - 1;
    const double before = timeMs - double(timeAt(after - 1));
    const double later = double(timeAt(after)) - timeMs;
    return later < before ? after : after - 1;
}

void TelemetryRing::reduce(int channel, double t0, double t1, MinMaxColumn *out, int columns) const
{
    if (!out || columns < 1)
        return;
    std::fill(out, out + columns, MinMaxColumn());
    if (channel < 0 || channel >= m_channels || !(t1 > t0) || m_size == 0)
        return;
    // begin and end bound the samples with t0 <= time < t1; begin >= end means none.
    const int begin = lowerBound(t0);
    const int end = lowerBound(t1);
    if (begin >= end)
        return;
    const double span = t1 - t0;
    // The column of a time: multiplied before dividing, so whole-millisecond ranges give
    // exact column borders.
    auto columnOf = [&](qint64 t) {
        const int c = int((double(t) - t0) * columns / span);
        return c < 0 ? 0 : (c >= columns ? columns - 1 : c);
    };
    // Sample times are whole milliseconds: the first time that falls in column c or later,
    // found once per column so that the loop below only compares.
    auto startOf = [&](int c) -> qint64 {
        if (c >= columns)
            return std::numeric_limits<qint64>::max();
        auto rawColumn = [&](qint64 t) { return (double(t) - t0) * columns / span; };
        // Starts from the ceiling of the exact border and steps until the time before lies in an
        // earlier column and the time itself in column c. Example: t0 0, t1 10, 4 columns: the
        // border of column 1 is 2.5, so t starts at 3; 2 maps to 0.8 and 3 maps to 1.2, so 3 is
        // returned.
        qint64 t = qint64(std::ceil(t0 + double(c) * span / columns));
        while (rawColumn(t - 1) >= c)
            --t;
        while (rawColumn(t) < c)
            ++t;
        return t;
    };
    const int32_t *values = m_values.data() + size_t(channel) * size_t(m_capacity);
    int column = columnOf(timeAt(begin));
    qint64 next = startOf(column + 1);
    MinMaxColumn current;
    auto run = [&](size_t from, size_t to) {
        for (size_t p = from; p < to; ++p) {
            const qint64 t = m_time[p];
            // When a sample reaches the next column, the finished column is copied out if it holds
            // samples, and collecting restarts.
            if (t >= next) {
                if (current.count)
                    out[column] = current;
                current.count = 0;
                column = columnOf(t);
                next = startOf(column + 1);
            }
            const int32_t v = values[p];
            if (current.count == 0) {
                current.min = current.max = current.first = v;
            } else {
                current.min = std::min(current.min, v);
                current.max = std::max(current.max, v);
            }
            current.last = v;
            ++current.count;
        }
    };
    // The kept samples are at most two contiguous stretches of the arrays.
    const size_t first = physical(begin);
    // When the range wraps, the last slot lies at or before the first. Example: capacity 5,
    // m_start 3, all five in range: first 3, lastExclusive 3, so slots 3..4 run, then 0..2.
    const size_t lastExclusive = physical(end - 1) + 1;
    if (first < lastExclusive) {
        run(first, lastExclusive);
    } else {
        run(first, size_t(m_capacity));
        run(0, lastExclusive);
    }
    if (current.count)
        out[column] = current;
}
