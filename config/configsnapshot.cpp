/*
 * Keeps each parameter value of a configuration as compact canonical JSON text, where an empty
 * string means the parameter is not named. kCodecs holds a reader, a writer and a canoniser for
 * each parameter, generated from parameters.def in the same order as the parameter table, so index
 * i means the same parameter in both. fromConfig fills every value from a record, while
 * fromDocument and fromFile canonise the members of a .tavconf "config" object. applyTo,
 * applyValue and applyAllTo turn stored text back into setter calls. Display, range checks and
 * comparisons parse the stored text again each time they need it.
 */
#include "configsnapshot.h"

#include "configjson_p.h"
#include "configlog.h"
#include "deviceconfig.h"
#include "fileaccess.h"
#include "parametercatalogue.h"

using nlohmann::json;

namespace {

using Reader = std::string (*)(const DeviceConfig &config);
// Converts a canonical value back and hands it to the setter; false if it does not convert.
using Writer = bool (*)(DeviceConfig &config, const json &value);
// Checks a document member and gives its canonical form; false with error on a bad member.
using Canoniser = bool (*)(const json &member, std::string &canonical, std::string &error);

std::string dumpCompact(const json &j)
{
    // An indent of -1 gives compact output, and invalid UTF-8 is replaced instead of throwing, so
    // equal values always dump to the same bytes and compare as plain strings.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Codec
{
    Reader read;
    Writer write;
    Canoniser canonise;
};

// The entries are expanded from the same parameters.def as kParameters, so kCodecs[i] and
// configParameter(i) describe one parameter.
const Codec kCodecs[kConfigParameterCount] = {
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    {[](const DeviceConfig &c) {                                                                   \
         return dumpCompact(configjson::toJson<ConfigKind::kind>(c.name()));                       \
     },                                                                                            \
        [](DeviceConfig &c, const json &j) {                                                       \
            TAVIK_PARAM_TYPE(kind) v {};                                                           \
            std::string e;                                                                         \
            if (!configjson::fromJson<ConfigKind::kind>(j, v, e))                                  \
                return false;                                                                      \
            c.set_##name(v);                                                                       \
            return true;                                                                           \
        },                                                                                         \
        [](const json &j, std::string &out, std::string &e) {                                      \
            TAVIK_PARAM_TYPE(kind) v {};                                                           \
            if (!configjson::fromJson<ConfigKind::kind>(j, v, e))                                  \
                return false;                                                                      \
            out = dumpCompact(configjson::toJson<ConfigKind::kind>(v));                            \
            return true;                                                                           \
        }},
#include "parameters.def"
};

// A missing key or a value that is not a string gives an empty QString, so optional header members
// never fail a read.
QString jsonString(const json &doc, const char *key)
{
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

QString displayInteger(const ConfigParameter &p, qint64 v)
{
    // A Mask48 value is shown as 0x followed by 12 zero-padded hex digits; for example, 255
    // becomes "0x0000000000ff".
    if (p.kind == ConfigKind::Mask48)
        return QStringLiteral("0x%1").arg(quint64(v), 12, 16, QLatin1Char('0'));
    // The control's own text, from the catalogue.
    return parameterInfo(p.index).displayText(v);
}

QString displayCurve(const json &j)
{
    // [[x...],[y...]]; trailing unused (0, 0) points after the fifth are left out.
    if (!j.is_array() || j.size() != 2 || !j[0].is_array() || !j[1].is_array())
        return QString::fromStdString(dumpCompact(j));
    const json &x = j[0], &y = j[1];
    size_t n = std::min(x.size(), y.size());
    // Trailing (0, 0) points are dropped, but never below five; for example, with 8 points whose
    // last two are (0, 0), n goes from 8 to 6.
    while (n > 5 && x[n - 1] == 0 && y[n - 1] == 0)
        --n;
    QStringList points;
    for (size_t i = 0; i < n; ++i)
        points << QStringLiteral("(%1, %2)")
                      .arg(x[i].get<int>() / 127.0, 0, 'f', 2)
                      .arg(y[i].get<int>() / 127.0, 0, 'f', 2);
    return points.join(QLatin1Char(' '));
}

} // namespace

ConfigSnapshot ConfigSnapshot::fromConfig(const DeviceConfig &config)
{
    ConfigSnapshot s;
    // Every parameter is read, so the result is complete; the serial number and export date stay
    // empty.
    for (int i = 0; i < kConfigParameterCount; ++i)
        s.m_values[size_t(i)] = kCodecs[i].read(config);
    s.firmwareVersion = config.firmware();
    return s;
}

ConfigFileResult ConfigSnapshot::fromDocument(const QByteArray &document, ConfigSnapshot *out)
{
    nlohmann::json doc;
    try {
        // A parse error is caught and reported with the library's own message rather than
        // propagating.
        doc = nlohmann::json::parse(document.constBegin(), document.constEnd());
    } catch (const nlohmann::json::exception &e) {
        return ConfigFileResult::failure(
            QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    // find is called only on an object, and any other top-level value or a non-object "config" is
    // refused.
    const auto configIt = doc.is_object() ? doc.find("config") : doc.end();
    if (!doc.is_object() || configIt == doc.end() || !configIt->is_object())
        return ConfigFileResult::failure(
            QStringLiteral("Not a configuration file: no \"config\" object"));

    ConfigSnapshot s;
    // Only known parameter names are looked up, so unknown members of "config" are ignored, and
    // absent ones stay empty (not named).
    for (int i = 0; i < kConfigParameterCount; ++i) {
        const char *name = configParameter(i).name;
        const auto it = configIt->find(name);
        if (it == configIt->end())
            continue;
        std::string error;
        // The first bad member aborts the whole read. Because s is local, *out is untouched on any
        // failure, which gives the all-or-nothing rule.
        if (!kCodecs[i].canonise(*it, s.m_values[size_t(i)], error))
            return ConfigFileResult::failure(
                QStringLiteral("\"%1\": %2")
                    .arg(QString::fromUtf8(name), QString::fromStdString(error)));
    }
    s.firmwareVersion = jsonString(doc, "firmware_ver");
    s.serialNumber = jsonString(doc, "serial_number");
    s.exportDate = jsonString(doc, "export_date");
    // A null out only validates the document.
    if (out)
        *out = std::move(s);
    return ConfigFileResult::success();
}

ConfigFileResult ConfigSnapshot::fromFile(const QString &path, ConfigSnapshot *out)
{
    // Never blocks: a FIFO or a device under the name is refused, not waited for.
    QByteArray data;
    QString reason;
    // The read is capped at kMaxConfigFileSize and refuses anything that is not a regular file.
    if (!readRegularFile(path, kMaxConfigFileSize, &data, &reason))
        return ConfigFileResult::failure(QStringLiteral("Cannot read %1: %2").arg(path, reason));
    return fromDocument(data, out);
}

bool ConfigSnapshot::has(int index) const
{
    // Out-of-range indices give false rather than asserting, and the other accessors rely on this
    // as their bounds check.
    return index >= 0 && index < kConfigParameterCount && !m_values[size_t(index)].empty();
}

int ConfigSnapshot::count() const
{
    int n = 0;
    for (const std::string &v : m_values)
        n += v.empty() ? 0 : 1;
    return n;
}

QByteArray ConfigSnapshot::json(int index) const
{
    if (!has(index))
        return QByteArray();
    const std::string &v = m_values[size_t(index)];
    return QByteArray(v.data(), int(v.size()));
}

QString ConfigSnapshot::displayValue(int index) const
{
    if (!has(index))
        return QString();
    const ConfigParameter &p = configParameter(index);
    // Stored text only ever comes from dumpCompact through kCodecs, so this throwing parse is
    // expected to succeed.
    const nlohmann::json j = nlohmann::json::parse(m_values[size_t(index)]);
    switch (p.kind) {
    case ConfigKind::Curve:
        return displayCurve(j);
    case ConfigKind::Name:
        return QStringLiteral("\"%1\"").arg(QString::fromStdString(j.get<std::string>()));
    case ConfigKind::ButtonMap: {
        QStringList buttons;
        for (const auto &b : j)
            buttons << QString::number(b.get<int>());
        return buttons.join(QLatin1Char(' '));
    }
    default:
        // An unsigned value has its top bit cleared so that it fits qint64 before the catalogue
        // formats it.
        if (j.is_number_unsigned())
            return displayInteger(p, qint64(j.get<uint64_t>() & 0x7fffffffffffffffULL));
        return displayInteger(p, j.get<int64_t>());
    }
}

namespace {

// The value as an integer when it is one (not a curve, name or button map).
bool integerValue(const std::string &canonical, qint64 *out)
{
    // A no-throw parse is used here, so text that cannot parse becomes a discarded value and falls
    // through to false.
    const json j = json::parse(canonical, nullptr, false);
    // nlohmann reports unsigned numbers as integers too, so the signed case excludes them and the
    // next branch handles them.
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        *out = j.get<int64_t>();
        return true;
    }
    if (j.is_number_unsigned()) {
        *out = qint64(j.get<uint64_t>() & 0x7fffffffffffffffULL);
        return true;
    }
    return false;
}

} // namespace

QVector<int> ConfigSnapshot::outOfRange() const
{
    QVector<int> indices;
    for (int i = 0; i < kConfigParameterCount; ++i) {
        qint64 v = 0;
        // Curves, names and button maps are not integers and are skipped here, never reported.
        if (has(i) && integerValue(m_values[size_t(i)], &v) && !parameterInfo(i).isValid(v))
            indices.append(i);
    }
    return indices;
}

QStringList ConfigSnapshot::rangeProblems() const
{
    QStringList problems;
    // Reusing outOfRange keeps the same set and order. integerValue already succeeded for these
    // indices, so v is always set.
    for (int i : outOfRange()) {
        qint64 v = 0;
        integerValue(m_values[size_t(i)], &v);
        problems.append(parameterInfo(i).problem(v));
    }
    return problems;
}

QString ConfigSnapshot::configName() const
{
    // The index is computed once; ParamId::config_name always maps to the same slot.
    static const int index = paramIndex(ParamId::config_name);
    if (!has(index))
        return QString();
    return QString::fromStdString(
        nlohmann::json::parse(m_values[size_t(index)]).get<std::string>());
}

namespace {

// A stored canonical value read back as kind K; false (out untouched) when absent or of
// another kind.
template<ConfigKind K>
bool readCanonical(
    const std::string &canonical, const ConfigParameter &p, typename ConfigKindTraits<K>::Type *out)
{
    // A kind mismatch or a null out returns false before any parsing, leaving *out unchanged.
    if (canonical.empty() || p.kind != K || !out)
        return false;
    const json j = json::parse(canonical, nullptr, false);
    typename ConfigKindTraits<K>::Type value {};
    std::string error;
    // The value is decoded again with fromJson, so only a value valid for kind K reaches *out.
    if (j.is_discarded() || !configjson::fromJson<K>(j, value, error))
        return false;
    *out = value;
    return true;
}

} // namespace

bool ConfigSnapshot::buttonMapping(int index, ButtonMapping *out) const
{
    return has(index)
        && readCanonical<ConfigKind::ButtonMap>(
            m_values[size_t(index)], configParameter(index), out);
}

bool ConfigSnapshot::mask48(int index, uint64_t *out) const
{
    return has(index)
        && readCanonical<ConfigKind::Mask48>(m_values[size_t(index)], configParameter(index), out);
}

bool ConfigSnapshot::applyTo(DeviceConfig &config, int index) const
{
    if (!has(index))
        return false;
    // This goes through the setter, so writing a value the record already holds changes nothing
    // and emits nothing.
    return kCodecs[index].write(config, nlohmann::json::parse(m_values[size_t(index)]));
}

bool ConfigSnapshot::applyValue(DeviceConfig &config, int index, const QByteArray &json)
{
    if (index < 0 || index >= kConfigParameterCount || json.isEmpty())
        return false;
    // The input may be any JSON that fromJson accepts for the kind, not only canonical text; a
    // malformed input is discarded rather than thrown.
    const nlohmann::json j
        = nlohmann::json::parse(json.constBegin(), json.constEnd(), nullptr, false);
    if (j.is_discarded())
        return false;
    return kCodecs[index].write(config, j);
}

void ConfigSnapshot::take(const DeviceConfig &config, int index)
{
    // An out-of-range index is ignored silently; an in-range one is overwritten, which names the
    // parameter even if it was absent.
    if (index >= 0 && index < kConfigParameterCount)
        m_values[size_t(index)] = kCodecs[index].read(config);
}

void ConfigSnapshot::applyAllTo(DeviceConfig &config) const
{
    // Return values are ignored: parameters that are not named are simply skipped, and each
    // applied value emits its own change signal.
    for (int i = 0; i < kConfigParameterCount; ++i)
        applyTo(config, i);
}

std::string ConfigSnapshot::toDocument(const QString &serial, const QDateTime &date) const
{
    nlohmann::json doc = nlohmann::json::object();
    // nlohmann::json orders object keys alphabetically on output, so insertion order here does not
    // affect the bytes written.
    doc["firmware_ver"] = firmwareVersion.toStdString();
    doc["software_ver"] = kConfiguratorVersion;
    doc["serial_number"] = serial.toStdString();
    // The date is written as year.month.day hour:minute:second on a 24-hour clock.
    doc["export_date"] = date.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")).toStdString();
    nlohmann::json &params = doc["config"] = nlohmann::json::object();
    for (int i = 0; i < kConfigParameterCount; ++i) {
        if (has(i))
            params[configParameter(i).name] = nlohmann::json::parse(m_values[size_t(i)]);
    }
    // The output uses an indent of two spaces and ends with one newline.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

QVector<int> configDifferences(const ConfigSnapshot &a, const ConfigSnapshot &b)
{
    QVector<int> differing;
    for (int i = 0; i < kConfigParameterCount; ++i) {
        // A parameter named by only one snapshot is not counted as a difference; values compare
        // byte for byte in canonical form.
        if (a.has(i) && b.has(i) && a.json(i) != b.json(i))
            differing.append(i);
    }
    return differing;
}
