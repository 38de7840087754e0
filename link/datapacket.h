#pragma once
// The latest telemetry of the base: one property per field of the type-1 message, each with
// a change signal that fires only on a change, plus press/release edges of the physical and
// logical buttons and of the four hats, and telemetryUpdated() once per message that changed
// anything: views that draw at their own pace listen to that one signal and read the values
// they show, instead of one signal per field and message.

#include "wireformat.h"

#include <QObject>

#include <cstdint>

class DataPacket : public QObject
{
    Q_OBJECT
// Every field: the property, its getter, setter slot, change signal and member (0 before the
// first message, except mot_fault: see the constructor). One expansion for all of it, because
// moc reads an included file only once.
#define TAVIK_TELEMETRY_FIELD(type, name, offset, unit, scale, decimals)                           \
    Q_PROPERTY(type name READ name WRITE set_##name NOTIFY name##Changed)                          \
public:                                                                                            \
    type name() const                                                                              \
    {                                                                                              \
        return m_##name;                                                                           \
    }                                                                                              \
public Q_SLOTS:                                                                                    \
    void set_##name(type value);                                                                   \
Q_SIGNALS:                                                                                         \
    void name##Changed(type name);                                                                 \
                                                                                                   \
private:                                                                                           \
    type m_##name = 0;
#include "telemetryfields.def"
#undef TAVIK_TELEMETRY_FIELD

public:
    // Size of a full telemetry message, type byte included; shorter ones are zero-padded.
    static constexpr int kMessageSize = wire::kTelemetrySize;
    // Hat events use the physical button signals with identifiers 0x80 + 16 * hat + direction.
    static constexpr int kHatButtonBase = 0x80;
    // Direction of hat (0..3) in a hat word: 0 = up, then 45° steps clockwise; -1 when the
    // hat is centred. One rule for the indicators and the edge events: a field with bit 3 set
    // (8..15) is centred, since 8..14 name no direction.
    static constexpr int hatDirection(uint32_t hats, int hat)
    {
        const uint32_t field = (hats >> (4 * (hat & 7))) & 0xFu;
        return (field & 0x8u) ? -1 : int(field);
    }

    explicit DataPacket(QObject *parent = nullptr);

    // Decodes one telemetry payload (type byte first) field by field through the setters, so
    // only changed fields signal. Reads at most 76 bytes and never past length; missing
    // fields are 0. No allocation, no meta-object lookups.
    void applyTelemetry(const uint8_t *data, int length);
    // The base went away: every field back to what it was before the first message (0, the
    // motor state unknown) with the hats centred, through the setters, so held buttons and hats
    // are released and the views follow.
    void clear();

Q_SIGNALS:
    // Some field changed: once per decoded message, after the fields' own change signals, or
    // after a setter called on its own.
    void telemetryUpdated();
    void buttonPressed(int buttonId);
    void buttonReleased(int buttonId);
    void logicalButtonPressed(int buttonId);
    void logicalButtonReleased(int buttonId);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    // The field whose change signal this is, or -1.
    static int fieldOfSignal(const QMetaMethod &signal);
    // True when field n's change signal is the class's signal n (checked once).
    static bool fieldsInOrder();
    // One bit per field whose change signal has a listener now.
    uint64_t listenedFields() const;
    void onButtonsChanged(uint64_t value);
    void onLogicalButtonsChanged(uint64_t value);
    void onHatsChanged(uint32_t value);

    uint64_t m_lastButtons = 0;
    uint64_t m_lastLogicalButtons = 0;
    uint32_t m_lastHats = 0;
    // Bit n: field n's change signal has a listener. Set at every connection, counted again
    // after a disconnection. A listener destroyed without disconnecting leaves its bit set,
    // which only costs an emission nobody receives.
    uint64_t m_listened = 0;
    bool m_recountListeners = false;
    // Some field changed in the message being decoded; telemetryUpdated follows it.
    bool m_changed = false;
    bool m_decoding = false;
};
