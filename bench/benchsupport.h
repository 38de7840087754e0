#pragma once
// Small helpers shared by the benchmark programs.

#include "procstat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace bench {

// This thread's CPU time in nanoseconds: on a shared machine, time spent waiting for a core is
// not counted.
inline double threadCpuNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The wire bytes a packet link channel sent through captureWire(), for feeding back in.
inline std::vector<uint8_t> &capturedWire()
{
    static std::vector<uint8_t> wire;
    return wire;
}

// A packet link write function that keeps what it is given in capturedWire().
inline int64_t captureWire(const uint8_t *data, uint32_t length)
{
    capturedWire().insert(capturedWire().end(), data, data + length);
    return length;
}

// CPU time (user + system) of a process in milliseconds, from /proc; -1 when unknown.
inline double cpuMs(qint64 pid)
{
    const QList<QByteArray> fields = procStatFields(QStringLiteral("/proc/%1/stat").arg(pid));
    if (fields.size() < 13)
        return -1;
    // Fields 14 and 15 (utime, stime) in clock ticks.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
