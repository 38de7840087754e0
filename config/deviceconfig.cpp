/*
 * Implements DeviceConfig's generated setters, image loading and one-time meta-type registration.
 * Every setter from parameters.def goes through assign, which ignores equal values, logs the
 * change, stores a normalised copy, emits the change signal, records the parameter index and marks
 * the record modified. loadImage checks a raw configuration image before any of it is applied.
 * registerConfigMetaTypes makes the fixed-width integer names and the value types known to Qt, so
 * properties, signals and variants typed by those names resolve.
 */
#include "deviceconfig.h"

#include "configimage.h"
#include "configkind.h"
#include "configlogvalue_p.h"
#include "configparameters.h"

#include <QDebug>
#include <algorithm>
#include <type_traits>

namespace {

// Most kinds are stored exactly as given; the overloads below adjust names and curves.
template<typename T> T stored(const T &v)
{
    return v;
}

DeviceName stored(const DeviceName &v)
{
    return v.normalised();
}

// A curve never claims more points than it has room for.
DeviceMappingData stored(const DeviceMappingData &v)
{
    DeviceMappingData c = v;
    // A count above kMaxPoints is clamped to kMaxPoints; a count at or below the limit is kept.
    c.count = std::min<uint8_t>(c.count, DeviceMappingData::kMaxPoints);
    return c;
}

} // namespace

DeviceConfig::DeviceConfig(QObject *parent)
    : BaseConfig(parent)
{
}

template<typename T>
void DeviceConfig::assign(
    T &member, const T &val, const char *name, void (DeviceConfig::*changed)(T))
{
    // The comparison uses T's operator== against the incoming value, and an equal value causes no
    // log, no signal and no modified flag.
    if (member == val)
        return;
    qDebug() << "set " << name << " = " << loggableConfigValue(val);
    member = stored(val);
    // The signal carries the stored value after normalising or clamping, which is not necessarily
    // val.
    Q_EMIT(this->*changed)(member);
    // name is the stringised parameter name from the macro, so the linear lookup finds its own
    // entry.
    if (const ConfigParameter *parameter = findConfigParameter(name))
        noteParameterChanged(parameter->index);
    setParametersModified(true);
}

// One setter is generated per parameters.def entry, each passing its member, name and change
// signal to assign.
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    void DeviceConfig::set_##name(TAVIK_PARAM_TYPE(kind) val)                                      \
    {                                                                                              \
        assign(m_##name, val, #name, &DeviceConfig::name##Changed);                                \
    }
#include "parameters.def"

void DeviceConfig::loadImage(const QByteArray &image)
{
    const auto *data = reinterpret_cast<const uint8_t *>(image.constData());
    const size_t len = size_t(image.size());
    // The whole image is checked before any byte is applied, so a bad image throws and leaves the
    // record unchanged.
    const ImageCheck check = checkConfigImage(data, len);
    if (check != ImageCheck::Ok)
        throw configImageError(check, len);
    applyConfigImage(*this, data, len);
}

void registerConfigMetaTypes()
{
    // The static flag makes repeated calls return at once; only the first call registers.
    static bool done = false;
    if (done)
        return;
    done = true;
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 needs these names registered as aliases of the built-in types that the properties and
    // signals spell them as.
    qRegisterMetaType<short>("int16_t");
    qRegisterMetaType<unsigned short>("uint16_t");
    qRegisterMetaType<unsigned int>("uint32_t");
    qRegisterMetaType<unsigned long long>("uint64_t");
    qRegisterMetaType<long long>("int64_t");
    qRegisterMetaType<int>("int32_t");
    qRegisterMetaType<unsigned char>("uint8_t");
    qRegisterMetaType<signed char>("int8_t");
#else
    // Qt 6 types properties and signals by the C++ type moc sees, where uint64_t is unsigned
    // long here, not unsigned long long: the names must stand for the very same types.
    qRegisterMetaType<int16_t>("int16_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint64_t>("uint64_t");
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<int8_t>("int8_t");
#endif

    // The enum and value types are registered so that they can travel in QVariant and in signals
    // declared with these names.
    qRegisterMetaType<BaseConfig::ChangeOrigin>("BaseConfig::ChangeOrigin");
    qRegisterMetaType<DeviceMappingData>("DeviceMappingData");
    qRegisterMetaType<DeviceName>("DeviceName");
    qRegisterMetaType<ButtonMapping>("ButtonMapping");
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 finds a type's operator== and operator<< by itself; Qt 5 compares and prints
    // variants of these types only when told.
    QMetaType::registerEqualsComparator<DeviceMappingData>();
    QMetaType::registerEqualsComparator<DeviceName>();
    QMetaType::registerEqualsComparator<ButtonMapping>();
    QMetaType::registerDebugStreamOperator<DeviceMappingData>();
    QMetaType::registerDebugStreamOperator<DeviceName>();
    QMetaType::registerDebugStreamOperator<ButtonMapping>();
#endif
}
