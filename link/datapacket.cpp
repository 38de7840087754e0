#include "datapacket.h"

#include "deviceconfig.h"

#include <QMetaMethod>
#include <QMetaType>

#include <cstring>
#include <type_traits>

namespace {

// Field n's change signal is the class's signal n: the fields are expanded first in the class,
// in the list's order. Checked once against the meta-object (fieldSignalsInOrder).
enum Field {
#define TAVIK_TELEMETRY_FIELD(type, name, offset, ...) kField_##name,
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD
    kFieldCount
};
static_assert(kFieldCount <= 64, "one bit per field");

bool fieldSignalsInOrder()
{
    const QMetaObject &meta = DataPacket::staticMetaObject;
    const QMetaMethod fieldSignals[] = {
#define TAVIK_TELEMETRY_FIELD(type, name, offset, ...)                                             \
    QMetaMethod::fromSignal(&DataPacket::name##Changed),
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD
    };
    for (int i = 0; i < kFieldCount; ++i) {
        if (fieldSignals[i].methodIndex() - meta.methodOffset() != i)
            return false;
    }
    return true;
}

constexpr bool sameName(const char *a, const char *b)
{
    return *a == *b && (*a == '\0' || sameName(a + 1, b + 1));
}

// Offset of a telemetry field in the message, or -1.
constexpr int fieldOffset(const char *name)
{
#define TAVIK_TELEMETRY_FIELD(type, field, offset, ...)                                            \
    if (sameName(#field, name))                                                                    \
        return offset;
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD
    return -1;
}

constexpr int kHatsOffset = fieldOffset("hats");
constexpr int kMotorStateOffset = fieldOffset("mot_fault");
static_assert(kHatsOffset > 0 && kHatsOffset + 4 <= DataPacket::kMessageSize, "hats field");
static_assert(kMotorStateOffset > 0 && kMotorStateOffset < DataPacket::kMessageSize, "motor state");

} // namespace

int DataPacket::fieldOfSignal(const QMetaMethod &signal)
{
    if (signal.enclosingMetaObject() != &staticMetaObject)
        return -1;
    const int index = signal.methodIndex() - staticMetaObject.methodOffset();
    return index >= 0 && index < kFieldCount ? index : -1;
}

bool DataPacket::fieldsInOrder()
{
    static const bool inOrder = fieldSignalsInOrder();
    return inOrder;
}

uint64_t DataPacket::listenedFields() const
{
    // Should the order ever differ from the list's, every field counts as listened.
    if (!fieldsInOrder())
        return ~uint64_t(0);
    uint64_t listened = 0;
    const int offset = staticMetaObject.methodOffset();
    for (int i = 0; i < kFieldCount; ++i) {
        if (isSignalConnected(staticMetaObject.method(offset + i)))
            listened |= uint64_t(1) << i;
    }
    return listened;
}

void DataPacket::connectNotify(const QMetaMethod &signal)
{
    // Called with Qt's connection lock held (for disconnections at least): nothing here may ask
    // Qt about connections. A new listener sets its bit; a disconnection has the bits counted
    // again before the next message is decoded.
    const int field = fieldOfSignal(signal);
    if (field >= 0)
        m_listened |= fieldsInOrder() ? uint64_t(1) << field : ~uint64_t(0);
    QObject::connectNotify(signal);
}

void DataPacket::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method stands for every signal (disconnect(this, nullptr, ...)).
    if (!signal.isValid() || fieldOfSignal(signal) >= 0)
        m_recountListeners = true;
    QObject::disconnectNotify(signal);
}

DataPacket::DataPacket(QObject *parent)
    : QObject(parent)
    // The motor state reads "unknown" until the base reports one.
    , m_mot_fault(255)
{
    // Properties and signals use the fixed-width names; tests and tools may not have run
    // start-up, which registers them too.
    registerConfigMetaTypes();
}

void DataPacket::applyTelemetry(const uint8_t *data, int length)
{
    uint8_t record[kMessageSize] = {};
    if (data && length > 0)
        std::memcpy(record, data, size_t(length < kMessageSize ? length : kMessageSize));
    if (m_recountListeners) {
        m_recountListeners = false;
        m_listened = listenedFields();
    }
    m_changed = false;
    m_decoding = true;
#define TAVIK_TELEMETRY_FIELD(type, name, offset, ...)                                             \
    set_##name(wire::readLe<type>(record + (offset)));
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD
    m_decoding = false;
    if (m_changed) {
        m_changed = false;
        Q_EMIT telemetryUpdated();
    }
}

void DataPacket::clear()
{
    uint8_t record[kMessageSize] = {};
    record[kMotorStateOffset] = 255;
    std::memset(record + kHatsOffset, 0xFF, 4);
    applyTelemetry(record, kMessageSize);
}

// The edges of buttons and hats are found before the field's own signal, so they precede any
// other listener of that change (the conditions are constants: each setter keeps its own). A
// setter called on its own notifies the views at once; a decoded message notifies them once.

#define TAVIK_TELEMETRY_FIELD(type, name, offset, ...)                                             \
    void DataPacket::set_##name(type value)                                                        \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        m_changed = true;                                                                          \
        if (kField_##name == kField_buttons64)                                                     \
            onButtonsChanged(uint64_t(value));                                                     \
        else if (kField_##name == kField_buttons_logical64)                                        \
            onLogicalButtonsChanged(uint64_t(value));                                              \
        else if (kField_##name == kField_hats)                                                     \
            onHatsChanged(uint32_t(value));                                                        \
        if ((m_listened >> kField_##name) & 1u)                                                    \
            Q_EMIT name##Changed(value);                                                           \
        if (!m_decoding)                                                                           \
            Q_EMIT telemetryUpdated();                                                             \
    }
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD

void DataPacket::onButtonsChanged(uint64_t value)
{
    const uint64_t old = m_lastButtons;
    if (value == old)
        return;
    m_lastButtons = value;
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t(1) << i;
        if ((value & bit) && !(old & bit))
            Q_EMIT buttonPressed(i + 1);
        else if (!(value & bit) && (old & bit))
            Q_EMIT buttonReleased(i + 1);
    }
}

void DataPacket::onLogicalButtonsChanged(uint64_t value)
{
    const uint64_t old = m_lastLogicalButtons;
    if (value == old)
        return;
    m_lastLogicalButtons = value;
    for (int i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t(1) << i;
        if ((value & bit) && !(old & bit))
            Q_EMIT logicalButtonPressed(i + 1);
        else if (!(value & bit) && (old & bit))
            Q_EMIT logicalButtonReleased(i + 1);
    }
}

void DataPacket::onHatsChanged(uint32_t value)
{
    const uint32_t old = m_lastHats;
    if (value == old)
        return;
    for (int h = 0; h < 4; ++h) {
        const int oldNibble = int((old >> (4 * h)) & 0xF);
        const int newNibble = int((value >> (4 * h)) & 0xF);
        if (oldNibble == newNibble)
            continue;
        Q_EMIT buttonReleased(kHatButtonBase + 16 * h + oldNibble);
        // 8..14 are centred like 15 (see hatDirection): no press for them.
        if (hatDirection(value, h) >= 0)
            Q_EMIT buttonPressed(kHatButtonBase + 16 * h + newNibble);
    }
    m_lastHats = value;
}
