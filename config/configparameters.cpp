/*
 * Builds the one table of firmware parameters from parameters.def, with one entry per TAVIK_PARAM
 * line. Each entry holds the parameter's image position, size and type name, plus a pair of
 * QVariant read and write functions bound to the matching DeviceConfig getter and setter. Index
 * numbers are filled in once, on first use, by indexedParameters. Every lookup, whether by index,
 * id or name, goes through that indexed copy. A compile-time count keeps parameters.def and
 * kConfigParameterCount in step.
 */
#include "configparameters.h"

#include "deviceconfig.h"

#include <cstring>
#include <type_traits>

namespace {

// Variants carry the meta-type the property is declared with (Qt 5 registers "uint64_t" as
// unsigned long long).
template<typename T> QVariant toVariant(const T &v)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    if constexpr (std::is_same_v<T, uint64_t>)
        return QVariant::fromValue(qulonglong(v));
    else
#endif
        return QVariant::fromValue(v);
}

template<typename T>
bool writeVariant(DeviceConfig &config, const QVariant &value, void (DeviceConfig::*setter)(T))
{
    QVariant v = value;
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // A variant that QVariant cannot convert to T returns false before the setter is called, so
    // the record is left as it was.
    if (!v.convert(qMetaTypeId<T>()))
#else
    if (!v.convert(QMetaType::fromType<T>()))
#endif
        return false;
    (config.*setter)(v.value<T>());
    return true;
}

// Each entry's index starts at 0 here; the real positions are written by indexedParameters, so
// this array is read only through that copy.
const std::array<ConfigParameter, kConfigParameterCount> kParameters = {{
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    {0, ParamId::name, #name, ConfigKind::kind, offset, bit,                                       \
        ConfigKindTraits<ConfigKind::kind>::kSize, ConfigKindTraits<ConfigKind::kind>::kTypeName,  \
        [](const DeviceConfig &c) { return toVariant(c.name()); },                                 \
        [](DeviceConfig &c, const QVariant &v) {                                                   \
            return writeVariant<TAVIK_PARAM_TYPE(kind)>(c, v, &DeviceConfig::set_##name);          \
        }},
#include "parameters.def"
}};

const std::array<ConfigParameter, kConfigParameterCount> &indexedParameters()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe; later calls return the same table.
    static const std::array<ConfigParameter, kConfigParameterCount> table = [] {
        auto t = kParameters;
        for (int i = 0; i < kConfigParameterCount; ++i)
            t[size_t(i)].index = i;
        return t;
    }();
    return table;
}

} // namespace

const std::array<ConfigParameter, kConfigParameterCount> &configParameters()
{
    return indexedParameters();
}

const ConfigParameter &configParameter(int index)
{
    // The range is checked only by Q_ASSERT, which is compiled out in release builds, so callers
    // keep index within 0..kConfigParameterCount-1 themselves.
    Q_ASSERT(index >= 0 && index < kConfigParameterCount);
    return indexedParameters()[size_t(index)];
}

const ConfigParameter &configParameter(ParamId id)
{
    return configParameter(paramIndex(id));
}

const ConfigParameter *findConfigParameter(const char *name)
{
    if (!name)
        return nullptr;
    // This is a linear, case-sensitive strcmp over all entries, and it returns the first exact
    // match.
    for (const ConfigParameter &p : indexedParameters())
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}

const ConfigParameter *findConfigParameter(const QString &name)
{
    // The UTF-8 temporary lives until the end of the full expression, so its pointer stays valid
    // for the whole search.
    return findConfigParameter(name.toUtf8().constData());
}

QMetaMethod configParameterSignal(const ConfigParameter &parameter)
{
    const QMetaObject &mo = DeviceConfig::staticMetaObject;
    // The property is looked up by the parameter's name; when DeviceConfig declares no such
    // property, an invalid QMetaMethod is returned.
    const int property = mo.indexOfProperty(parameter.name);
    return property < 0 ? QMetaMethod() : mo.property(property).notifySignal();
}

// parameters.def must list exactly kConfigParameterCount entries.
constexpr int kListedParameters = 0
#define TAVIK_PARAM(name, kind, offset, bit) +1
#include "parameters.def"
    ;
// Each TAVIK_PARAM line above expands to "+1", so a missing or extra entry stops the build here.
static_assert(kListedParameters == kConfigParameterCount, "parameters.def is incomplete");
