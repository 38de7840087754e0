/*
 * Exports a DeviceConfig as a JSON document holding firmware, configurator version, serial number,
 * export date and a "config" object with every parameter, and imports such a document back. The
 * parameter list comes from parameters.def through TAVIK_PARAM, expanded once for the staging
 * struct, once for export and twice for import: first convert and check, then apply. Import is all
 * or nothing: a member that fails conversion, or any integer outside its parameter's range,
 * refuses the file before anything is set. Members missing from "config" leave their parameters
 * unchanged, and unknown members are ignored.
 */
#include "configfile.h"

#include "configjson_p.h"
#include "configkind.h"
#include "configlog.h"
#include "deviceconfig.h"
#include "fileaccess.h"
#include "parametercatalogue.h"
#include "savefile.h"

#include <QFile>
#include <QStringList>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

using nlohmann::json;

namespace {

using configjson::fromJson;
using configjson::toJson;

// Every parameter the document gives, converted and checked, before any is applied.
struct StagedConfig
{
// One optional per parameter; it stays empty when the document does not give that member, and the
// apply pass then skips it.
#define TAVIK_PARAM(name, kind, offset, bit) std::optional<TAVIK_PARAM_TYPE(kind)> name;
#include "parameters.def"
};

template<typename T> QString rangeProblem(ParamId id, const T &value)
{
    // Only integral values are range-checked; other kinds never produce a range problem here.
    if constexpr (std::is_integral_v<T>)
        return parameterInfo(id).problem(qint64(value));
    else
        return QString();
}

QString memberError(const char *name, const std::string &what)
{
    return QStringLiteral("\"%1\": %2").arg(QString::fromUtf8(name), QString::fromStdString(what));
}

} // namespace

std::string configToJson(
    const DeviceConfig &config, const QString &serialNumber, const QDateTime &exportDate)
{
    json doc = json::object();
    doc["firmware_ver"] = config.firmware().toStdString();
    doc["software_ver"] = kConfiguratorVersion;
    doc["serial_number"] = serialNumber.toStdString();
    // The date is written as exportDate holds it, with no time-zone marker.
    doc["export_date"] = exportDate.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")).toStdString();
    json &params = doc["config"] = json::object();
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    params[#name] = toJson<ConfigKind::kind>(config.name());
#include "parameters.def"
    // Two-space indentation, non-ASCII text kept as UTF-8, and invalid UTF-8 replaced instead of
    // making dump throw.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

ConfigFileResult exportConfig(const DeviceConfig &config, const QString &path,
    const QString &serialNumber, const QDateTime &exportDate)
{
    const std::string text = configToJson(config, serialNumber, exportDate);
    QString reason;
    // Written atomically, so a failed export leaves no partial file at path.
    if (!saveFileAtomically(path, QByteArray::fromStdString(text), &reason))
        return ConfigFileResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    qCInfo(lcConfig) << "exported configuration to" << path;
    return ConfigFileResult::success();
}

ConfigFileResult importConfig(DeviceConfig &config, const QString &path)
{
    // A file dialog lets a user pick a FIFO or a device: reading one must not hang the window.
    QByteArray data;
    QString reason;
    if (!readRegularFile(path, kMaxConfigFileSize, &data, &reason)) {
        // A reason of exactly this text becomes a shorter too-large message.
        if (reason == QLatin1String("it is too large"))
            return ConfigFileResult::failure(QStringLiteral("%1 is too large").arg(path));
        return ConfigFileResult::failure(QStringLiteral("Cannot read %1: %2").arg(path, reason));
    }
    const ConfigFileResult result = importConfigData(config, data);
    if (result)
        qCInfo(lcConfig) << "imported configuration from" << path;
    else
        qCWarning(lcConfig) << "import of" << path << "failed:" << result.error;
    return result;
}

ConfigFileResult importConfigData(DeviceConfig &config, const QByteArray &document)
{
    json doc;
    try {
        doc = json::parse(document.constBegin(), document.constEnd());
    } catch (const json::exception &e) {
        return ConfigFileResult::failure(
            QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(e.what())));
    }
    // find is used only on an object, so a top-level array or number falls through to the same "no
    // config object" failure.
    const auto configIt = doc.is_object() ? doc.find("config") : doc.end();
    if (!doc.is_object() || configIt == doc.end() || !configIt->is_object()) {
        return ConfigFileResult::failure(
            QStringLiteral("Not a configuration file: no \"config\" object"));
    }
    const json &members = *configIt;

    StagedConfig staged;
    std::string error;
    // A value the window's control cannot hold would go to the motors unseen: such a file is
    // refused as a whole.
    QStringList outOfRange;
// A conversion error stops at the first bad member with its name; range problems are collected
// instead, so a file with two out-of-range values reports both at once.
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    if (const auto it = members.find(#name); it != members.end()) {                                \
        TAVIK_PARAM_TYPE(kind) value {};                                                           \
        if (!fromJson<ConfigKind::kind>(*it, value, error))                                        \
            return ConfigFileResult::failure(memberError(#name, error));                           \
        if (const QString problem = rangeProblem(ParamId::name, value); !problem.isEmpty())        \
            outOfRange.append(problem);                                                            \
        staged.name = value;                                                                       \
    }
#include "parameters.def"
    if (!outOfRange.isEmpty())
        return ConfigFileResult::failure(describeRangeProblems(outOfRange));

    // One batch: listeners see a file's values as such, and judge the result once.
    const BaseConfig::OriginScope scope(config, BaseConfig::ChangeOrigin::File);
// Setters run only for members the document gave, in parameters.def order, all inside the File
// batch opened above.
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    if (staged.name)                                                                               \
        config.set_##name(*staged.name);
#include "parameters.def"
    // The scope ends here, closing the batch after every staged value is set.
    return ConfigFileResult::success();
}
