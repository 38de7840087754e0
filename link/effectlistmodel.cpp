/*
 * Keeps the latest raw effect report for each effect id and serves it to views as a flat list
 * model ordered by id, decoding each role from the stored bytes when asked. EffectPacket decodes a
 * single report into properties whose signals fire only on a change. updateEffect inserts or
 * replaces the row for the report's id and stamps when that id was last seen. Each expiry tick,
 * from either timer, drops at most one effect that has gone unseen for longer than kExpiryMs.
 */
#include "effectlistmodel.h"

#include "linklog.h"

#include <QDebug>
#include <QTimerEvent>

#include <algorithm>
#include <cstring>

namespace {

// Indexed by the report's type byte; entry 0 is also the name for any type outside the table.
const char *const kTypeNames[] = {"Invalid", "Constant", "Ramp", "Square", "Sine", "Triangle",
    "SawtoothUp", "SawtoothDown", "Spring", "Damper", "Inertia", "Friction", "Custom", "External"};
constexpr int kTypeNameCount = int(sizeof(kTypeNames) / sizeof(kTypeNames[0]));

// Little-endian 16-bit reads; s16 reinterprets the bits as signed, so bytes 0x00, 0x80 give
// -32768.
inline int16_t s16(const uint8_t *r, int offset)
{
    return int16_t(uint16_t(r[offset] | (r[offset + 1] << 8)));
}
inline uint16_t u16(const uint8_t *r, int offset)
{
    return uint16_t(r[offset] | (r[offset + 1] << 8));
}

} // namespace

EffectPacket::EffectPacket(QObject *parent)
    : QObject(parent)
{
}

// Null or short reports are refused and leave every property as it was. Several byte pairs feed
// two properties each (bytes 6..7 are both cpX and directionX, 10..11 both positiveCoefficientX
// and magnitude), so a view reads whichever names suit the effect's type. Byte 5 carries the
// flags: bit 0 enabled, bit 1 override.
bool EffectPacket::setReport(const uint8_t *r, int length)
{
    if (!r || length < EffectListModel::kReportSize)
        return false;
    set_enabled(r[5] & 1);
    set_override((r[5] >> 1) & 1);
    set_type(r[2]);
    set_effectId(r[1]);
    set_cpX(s16(r, 6));
    set_cpY(s16(r, 8));
    set_positiveCoefficientX(s16(r, 10));
    set_negativeCoefficientX(s16(r, 12));
    set_positiveCoefficientY(s16(r, 14));
    set_negativeCoefficientY(s16(r, 16));
    set_positiveSaturationX(s16(r, 18));
    set_positiveSaturationY(s16(r, 20));
    set_negativeSaturationX(s16(r, 22));
    set_negativeSaturationY(s16(r, 24));
    set_deadbandX(s16(r, 26));
    set_deadbandY(s16(r, 28));
    set_gain(s16(r, 3));
    set_magnitude(s16(r, 10));
    set_directionX(s16(r, 6));
    set_directionY(s16(r, 8));
    set_phase(s16(r, 12));
    set_period_ms(u16(r, 16));
    set_duration(u16(r, 18));
    set_loop_count(r[20]);
    set_offset(s16(r, 14));
    return true;
}

// Each setter signals only on a real change, so a repeated identical report emits nothing.
#define TAVIK_EFFECT_SETTER(type, name)                                                            \
    void EffectPacket::set_##name(type value)                                                      \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        Q_EMIT name##Changed(value);                                                               \
    }
TAVIK_EFFECT_PACKET_FIELDS(TAVIK_EFFECT_SETTER)
#undef TAVIK_EFFECT_SETTER

EffectListModel::EffectListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    m_clock.start();
}

int EffectListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_effects.size());
}

QString EffectListModel::effectTypeName(int type)
{
    if (type < 0 || type >= kTypeNameCount)
        return QString::fromLatin1(kTypeNames[0]);
    return QString::fromLatin1(kTypeNames[type]);
}

QVariant EffectListModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 of top-level rows within the current count holds data.
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0
        || index.row() >= int(m_effects.size()))
        return QVariant();
    // Row n is the nth id in ascending order, reached by walking the map, so the cost grows with
    // the row.
    auto it = m_effects.begin();
    std::advance(it, index.row());
    const uint8_t *r = it->second.data();
    switch (role) {
    case EnabledRole:
        return int(r[5] & 1);
    case OverrideRole:
        return int((r[5] >> 1) & 1);
    case TypeRole:
        return int(r[2]);
    case EffectIdRole:
        return int(r[1]);
    case CpXRole:
    case DirectionXRole:
        return int(s16(r, 6));
    case CpYRole:
    case DirectionYRole:
        return int(s16(r, 8));
    case PositiveCoefficientXRole:
    case MagnitudeRole:
        return int(s16(r, 10));
    case NegativeCoefficientXRole:
    case PhaseRole:
        return int(s16(r, 12));
    case PositiveCoefficientYRole:
    case OffsetRole:
        return int(s16(r, 14));
    case NegativeCoefficientYRole:
        return int(s16(r, 16));
    case PositiveSaturationXRole:
        return int(s16(r, 18));
    case PositiveSaturationYRole:
        return int(s16(r, 20));
    case NegativeSaturationXRole:
        return int(s16(r, 22));
    case NegativeSaturationYRole:
        return int(s16(r, 24));
    case DeadbandXRole:
        return int(s16(r, 26));
    case DeadbandYRole:
        return int(s16(r, 28));
    case GainRole:
        return int(s16(r, 3));
    case PeriodMsRole:
        return int(u16(r, 16));
    case DurationRole:
        return int(u16(r, 18));
    case LoopCountRole:
        return int(r[20]);
    case EffectNameRole:
        return effectTypeName(r[2]);
    // Gain is read as a fraction of 4096, so a raw 2048 reads "50 percent" and 4096 reads "100
    // percent".
    case Qt::AccessibleTextRole:
        // The row is painted by a delegate: a screen reader gets its title line in words.
        return QStringLiteral("Effect %1, %2, gain %3 percent, %4")
            .arg(int(r[1]))
            .arg(effectTypeName(r[2]))
            .arg(int(s16(r, 3)) * 100 / 4096)
            .arg((r[5] & 1) ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> EffectListModel::roleNames() const
{
    return {
        {EnabledRole, "enabled"},
        {OverrideRole, "override"},
        {TypeRole, "type"},
        {EffectIdRole, "effectId"},
        {CpXRole, "cpX"},
        {CpYRole, "cpY"},
        {PositiveCoefficientXRole, "positiveCoefficientX"},
        {NegativeCoefficientXRole, "negativeCoefficientX"},
        {PositiveCoefficientYRole, "positiveCoefficientY"},
        {NegativeCoefficientYRole, "negativeCoefficientY"},
        {PositiveSaturationXRole, "positiveSaturationX"},
        {PositiveSaturationYRole, "positiveSaturationY"},
        {NegativeSaturationXRole, "negativeSaturationX"},
        {NegativeSaturationYRole, "negativeSaturationY"},
        {DeadbandXRole, "deadbandX"},
        {DeadbandYRole, "deadbandY"},
        {GainRole, "gain"},
        {MagnitudeRole, "magnitude"},
        {DirectionXRole, "directionX"},
        {DirectionYRole, "directionY"},
        {PhaseRole, "phase"},
        {PeriodMsRole, "period_ms"},
        {DurationRole, "duration"},
        {LoopCountRole, "loop_count"},
        {OffsetRole, "offset"},
        {EffectNameRole, "effectName"},
    };
}

bool EffectListModel::updateEffect(const QByteArray &report)
{
    return updateEffect(reinterpret_cast<const uint8_t *>(report.constData()), report.size());
}

bool EffectListModel::updateEffect(const uint8_t *report, int length)
{
    // A refused report leaves the model and its timestamps unchanged.
    if (!report || length < kReportSize) {
        qCWarning(lcLink) << "effect report of" << length << "bytes refused, expected"
                          << kReportSize;
        return false;
    }
    Report r;
    std::memcpy(r.data(), report, kReportSize);
    // Byte 1 is the key: a newer report for an id replaces the older one instead of adding a row.
    const int id = r[1];
    auto it = m_effects.find(id);
    if (it != m_effects.end()) {
        // An identical report changes no row and emits nothing, yet still refreshes the timestamp
        // further down, which keeps the effect from expiring.
        if (it->second != r) {
            qDebug() << "update effect id" << id << (r[5] & 1);
            it->second = r;
            const int row = int(std::distance(m_effects.begin(), it));
            const QModelIndex idx = index(row, 0);
            Q_EMIT dataChanged(idx, idx);
        }
    } else {
        // The row is taken from the id's place before inserting, as beginInsertRows needs it up
        // front: with ids 2, 5 and 9 present, id 7 goes in at row 2.
        const int row = int(std::distance(m_effects.begin(), m_effects.lower_bound(id)));
        beginInsertRows(QModelIndex(), row, row);
        m_effects.emplace(id, r);
        endInsertRows();
    }
    // Emitted for every enabled report of type 8 ("Spring" in the name table), even when its
    // centre bytes have not changed.
    if (r[2] == 8 && (r[5] & 1))
        Q_EMIT centerPositionChanged(int(s16(r.data(), 6)), int(s16(r.data(), 8)));
    // Timestamps come from m_clock, started in the constructor, so they share its time base with
    // expireOne.
    m_lastSeen[id] = m_clock.elapsed();
    return true;
}

void EffectListModel::startExpiryTimer()
{
    m_expiryTimer.start(kExpiryMs, Qt::CoarseTimer, this);
}

int EffectListModel::expireOne()
{
    // An effect expires once it has gone unseen for more than kExpiryMs. Only the first stale
    // entry found is removed, so three stale effects need three ticks. Returns the removed id, or
    // -1 when nothing is stale.
    const qint64 now = m_clock.elapsed();
    for (auto it = m_lastSeen.begin(); it != m_lastSeen.end(); ++it) {
        if (now - it->second <= kExpiryMs)
            continue;
        const int id = it->first;
        auto e = m_effects.find(id);
        if (e != m_effects.end()) {
            // The row is computed before the erase, because beginRemoveRows must name it while it
            // still exists.
            const int row = int(std::distance(m_effects.begin(), e));
            beginRemoveRows(QModelIndex(), row, row);
            m_effects.erase(e);
            endRemoveRows();
        }
        // The timestamp entry goes even when no row exists for that id. Returning at once means
        // the erased iterator is never advanced.
        m_lastSeen.erase(it);
        return id;
    }
    return -1;
}

void EffectListModel::timerEvent(QTimerEvent *event)
{
    // Start-up may run the expiry on a timer of its own (QObject::startTimer) or through
    // startExpiryTimer(); either tick expires at most one effect.
    Q_UNUSED(event);
    // The removed id is not used here; only the model's row signals tell views about the removal.
    expireOne();
}
