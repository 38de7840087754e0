/*
 * Describes the telemetry fields the live grid shows, records each received telemetry packet into
 * a ring buffer as one row of raw values, and writes chosen channels over a time range as CSV. A
 * static table pairs each field's unit, scale and decimals with a function that reads its raw
 * value from the data packet. The table's order defines the channel index used by the ring, the
 * converters and the CSV writer. Values are stored raw and scaled only when they are shown or
 * written.
 */
#include "telemetryrecorder.h"

#include "datapacket.h"
#include "savefile.h"
#include "tavikcomm.h"
#include "telemetryunits.h"

#include <QBuffer>
#include <QIODevice>
#include <QVector>

#include <cstring>

namespace {

using Reader = int32_t (*)(const DataPacket &);

// One table row: what a channel is, and how to read its raw value from a packet.
struct ChannelEntry
{
    TelemetryChannel channel;
    Reader read;
};

// The unit, scale and decimals of a field, as telemetryfields.def gives them.
TelemetryChannel channelOf(const char *name, const char *group)
{
    // A name without a unit entry asserts in debug builds; release builds fall back to no unit, a
    // scale of 1 and no decimals.
    const wire::TelemetryUnit *unit = wire::telemetryUnit(name);
    Q_ASSERT(unit);
    return {
        name, group, unit ? unit->unit : "", unit ? unit->scale : 1.0, unit ? unit->decimals : 0};
}

// The macro turns the field name into a string for the unit lookup and calls the DataPacket
// accessor of the same name, widened to int32_t.
#define TAVIK_CHANNEL(field, group)                                                                \
    {                                                                                              \
        channelOf(#field, group), [](const DataPacket &p) -> int32_t { return p.field(); }         \
    }

// The fields the live grid shows, in its order.
const ChannelEntry kChannels[] = {
    TAVIK_CHANNEL(x, "Position and force"),
    TAVIK_CHANNEL(y, "Position and force"),
    TAVIK_CHANNEL(dx, "Velocity"),
    TAVIK_CHANNEL(dy, "Velocity"),
    TAVIK_CHANNEL(d2x, "Acceleration"),
    TAVIK_CHANNEL(d2y, "Acceleration"),
    TAVIK_CHANNEL(fxout, "Position and force"),
    TAVIK_CHANNEL(fyout, "Position and force"),
    TAVIK_CHANNEL(raw_x, "Raw position"),
    TAVIK_CHANNEL(raw_y, "Raw position"),
    TAVIK_CHANNEL(cycle_time, "Cycle time"),
    TAVIK_CHANNEL(pot_1, "Potentiometers"),
    TAVIK_CHANNEL(pot_2, "Potentiometers"),
    TAVIK_CHANNEL(curr_x, "Current"),
    TAVIK_CHANNEL(curr_y, "Current"),
    TAVIK_CHANNEL(temp_x, "Temperature"),
    TAVIK_CHANNEL(temp_y, "Temperature"),
    TAVIK_CHANNEL(Ibus, "Current"),
    TAVIK_CHANNEL(Vbus, "Voltage"),
};
#undef TAVIK_CHANNEL

// Every row appended to the ring holds exactly this many values, one per table entry.
constexpr int kChannelCount = int(sizeof(kChannels) / sizeof(kChannels[0]));

} // namespace

int TelemetryRecorder::channelCount()
{
    return kChannelCount;
}

const TelemetryChannel &TelemetryRecorder::channel(int index)
{
    return kChannels[index].channel;
}

int TelemetryRecorder::channelIndex(const QString &name)
{
    for (int i = 0; i < kChannelCount; ++i) {
        if (name == QLatin1String(kChannels[i].channel.name))
            return i;
    }
    // The result is -1 when no channel has that name; names must match exactly.
    return -1;
}

double TelemetryRecorder::physical(int channel, int32_t raw)
{
    const TelemetryChannel &c = kChannels[channel].channel;
    // Fields with a scale of 1 and no decimals come back unchanged; otherwise a raw 250 at a scale
    // of 0.1 gives 25.0.
    return c.decimals == 0 && c.scale == 1.0 ? double(raw) : raw * c.scale;
}

QString TelemetryRecorder::formatValue(int channel, int32_t raw)
{
    const TelemetryChannel &c = kChannels[channel].channel;
    if (c.scale == 1.0 && c.decimals == 0)
        return QString::number(raw);
    // With a scale of 0.01 and 2 decimals, a raw 1234 prints as "12.34"; unscaled fields print as
    // plain integers.
    return QString::number(raw * c.scale, 'f', c.decimals);
}

QString TelemetryRecorder::label(int channel)
{
    const TelemetryChannel &c = kChannels[channel].channel;
    const QString name = QString::fromLatin1(c.name);
    // An empty unit gives the bare name; otherwise the unit follows the name in parentheses.
    if (!*c.unit)
        return name;
    return name + QStringLiteral(" (") + QString::fromUtf8(c.unit) + QLatin1Char(')');
}

TelemetryRecorder::TelemetryRecorder(TavikComm *comm, int capacity, QObject *parent)
    : QObject(parent)
    , m_ring(kChannelCount, capacity)
{
    if (comm) {
        // Each telemetry packet the comm object applies becomes one recorded row; without a comm
        // object, record() has to be called directly.
        connect(comm, &TavikComm::dataPacketReceived, this, [this, comm] {
            if (const DataPacket *packet = comm->dataPacket())
                record(*packet);
        });
    }
}

void TelemetryRecorder::record(const DataPacket &packet)
{
    int32_t values[kChannelCount];
    for (int i = 0; i < kChannelCount; ++i)
        values[i] = kChannels[i].read(packet);
    // m_clock extends the packet's time stamp before it becomes the row's time.
    m_ring.append(qint64(m_clock.extend(packet.timestamp())), values);
    Q_EMIT recorded();
}

bool TelemetryRecorder::writeCsv(QIODevice *device, const TelemetryRing &ring,
    const QVector<int> &channels, double t0, double t1)
{
    if (!device)
        return false;
    QVector<int> shown;
    // Out-of-range channel indexes are dropped silently, while duplicates are kept and give
    // repeated columns.
    for (int c : channels) {
        if (c >= 0 && c < kChannelCount)
            shown.append(c);
    }
    QByteArray line = QByteArrayLiteral("time_ms");
    for (int c : shown)
        line += ',' + label(c).toUtf8();
    line += "\r\n";
    if (device->write(line) != line.size())
        return false;
    // Rows start at the index lowerBound gives for t0 and stop before the first time that is not
    // below t1.
    for (int i = ring.lowerBound(t0); i < ring.size() && double(ring.timeAt(i)) < t1; ++i) {
        line = QByteArray::number(ring.timeAt(i));
        for (int c : shown)
            line += ',' + formatValue(c, ring.valueAt(c, i)).toLatin1();
        line += "\r\n";
        // A short write of any line ends the export with false.
        if (device->write(line) != line.size())
            return false;
    }
    return true;
}

bool TelemetryRecorder::saveCsv(const QString &fileName, const TelemetryRing &ring,
    const QVector<int> &channels, double t0, double t1, QString *error)
{
    // Built in memory first (a minute of samples is a few megabytes), then saved whole.
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    if (!writeCsv(&buffer, ring, channels, t0, t1)) {
        if (error)
            *error = QStringLiteral("cannot format the samples");
        return false;
    }
    // The file is written only after formatting succeeded, so a failed format leaves any existing
    // file untouched.
    return saveFileAtomically(fileName, text, error);
}
