/*
 * Reads and writes button maps as JSON: a list, or an object whose values are taken in sorted key
 * order, of entries [logical, physical, inverted, toggle], with both flags optional. Parsing
 * checks every entry's types and ranges and fills the caller's vector only when all pass;
 * otherwise it returns the first problem, naming the entry by position or key. Writing emits all
 * four elements, with absent flags written as false, and saves atomically. A document holding only
 * null reads as an empty map, and an empty map is written as null, so the two round-trip.
 */
#include "buttonmapfile.h"

#include "configlog.h"
#include "fileaccess.h"
#include "savefile.h"

#include <QFile>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// A button map of 48 entries is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Prefix of most messages here, so the user can tell a wrong file from a damaged one.
const QString kNotAButtonMap = QStringLiteral("not a button map");

QString typeName(const json &j)
{
    return QString::fromLatin1(j.type_name());
}

// An integer element within lo..hi (booleans and fractions are not integers here).
bool readInteger(const json &j, int lo, int hi, int *out)
{
    // The unsigned test must come first, because is_number_integer is true for unsigned values as
    // well; booleans and floating values pass neither test.
    if (j.is_number_unsigned()) {
        const uint64_t v = j.get<uint64_t>();
        // Comparing with hi before converting keeps a huge value such as 2^40 from wrapping into
        // range; since v is then at most hi, the cast for the lo test is exact.
        if (v > uint64_t(hi) || int64_t(v) < lo)
            return false;
        *out = int(v);
        return true;
    }
    if (j.is_number_integer()) {
        const int64_t v = j.get<int64_t>();
        if (v < lo || v > hi)
            return false;
        *out = int(v);
        return true;
    }
    return false;
}

QString describe(const json &j)
{
    return QString::fromStdString(j.dump());
}

// Checks one entry; where names it in messages ("entry 3", "entry \"a\"").
bool readEntry(const json &j, const QString &where, ButtonMapEntry *entry, QString *error)
{
    if (!j.is_array()) {
        *error = QStringLiteral("%1: %2 is a %3, not [logical, physical, inverted, toggle]")
                     .arg(kNotAButtonMap, where, typeName(j));
        return false;
    }
    // Two elements are the minimum; elements after the fourth are never looked at.
    if (j.size() < 2) {
        *error = QStringLiteral("%1: %2 has no physical button").arg(kNotAButtonMap, where);
        return false;
    }
    if (!readInteger(
            j[0], ButtonMapEntry::kMinLogical, ButtonMapEntry::kMaxLogical, &entry->logical)) {
        *error = QStringLiteral("%1: the logical button %2 is not a number from %3 to %4")
                     .arg(where, describe(j[0]))
                     .arg(ButtonMapEntry::kMinLogical)
                     .arg(ButtonMapEntry::kMaxLogical);
        return false;
    }
    if (!readInteger(j[1], 0, ButtonMapEntry::kMaxPhysical, &entry->physical)) {
        *error = QStringLiteral("%1: the physical button %2 is not a number from 0 to %3")
                     .arg(where, describe(j[1]))
                     .arg(ButtonMapEntry::kMaxPhysical);
        return false;
    }
    const char *const flagNames[] = {"inverted", "toggle"};
    // A flag the entry omits leaves its optional empty, which operator== treats as different from
    // an explicit false.
    std::optional<bool> *flags[] = {&entry->inverted, &entry->toggle};
    for (size_t i = 0; i < 2; ++i) {
        // Example: [3, 7] stops at once, and [3, 7, true] sets inverted and leaves toggle empty.
        if (j.size() <= 2 + i)
            break;
        const json &flag = j[2 + i];
        if (!flag.is_boolean()) {
            *error = QStringLiteral("%1: %2 is %3, not true or false")
                         .arg(where, QLatin1String(flagNames[i]), describe(flag));
            return false;
        }
        *flags[i] = flag.get<bool>();
    }
    return true;
}

} // namespace

bool operator==(const ButtonMapEntry &a, const ButtonMapEntry &b)
{
    return a.logical == b.logical && a.physical == b.physical && a.inverted == b.inverted
        && a.toggle == b.toggle;
}

std::string buttonMapToJson(const QVector<ButtonMapEntry> &entries)
{
    // push_back on a null value turns it into an array, so an empty map stays null and dumps as
    // "null".
    json doc; // null
    for (const ButtonMapEntry &e : entries)
        doc.push_back(json::array(
            {e.logical, e.physical, e.inverted.value_or(false), e.toggle.value_or(false)}));
    // Four-space indentation with a trailing newline.
    return doc.dump(4) + '\n';
}

ConfigFileResult writeButtonMapFile(const QString &path, const QVector<ButtonMapEntry> &entries)
{
    const std::string text = buttonMapToJson(entries);
    QString reason;
    if (!saveFileAtomically(path, QByteArray::fromStdString(text), &reason))
        return ConfigFileResult::failure(QStringLiteral("cannot write %1: %2").arg(path, reason));
    qCInfo(lcConfig) << "exported button map to" << path;
    return ConfigFileResult::success();
}

ConfigFileResult parseButtonMap(const QByteArray &document, QVector<ButtonMapEntry> *entries)
{
    // Cleared first so that every failure leaves the caller with an empty map.
    entries->clear();
    json doc;
    try {
        doc = json::parse(document.constBegin(), document.constEnd());
    } catch (const json::exception &e) {
        return ConfigFileResult::failure(QStringLiteral("%1 (not valid JSON: %2)")
                                             .arg(kNotAButtonMap, QString::fromUtf8(e.what())));
    }
    // A null document is an empty map, not an error.
    if (doc.is_null())
        return ConfigFileResult::success();
    if (!doc.is_array() && !doc.is_object()) {
        return ConfigFileResult::failure(
            QStringLiteral("%1: the file holds a %2, not a list of bindings")
                .arg(kNotAButtonMap, typeName(doc)));
    }

    // Entries collect here and reach the caller only after the whole document has passed.
    QVector<ButtonMapEntry> read;
    QString error;
    int index = 0;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        ++index;
        // Object entries are named by key, list entries by position counting from 1.
        const QString where = doc.is_object()
            ? QStringLiteral("entry \"%1\"").arg(QString::fromStdString(it.key()))
            : QStringLiteral("entry %1").arg(index);
        ButtonMapEntry entry;
        if (!readEntry(*it, where, &entry, &error))
            return ConfigFileResult::failure(error);
        read.append(entry);
    }
    *entries = read;
    return ConfigFileResult::success();
}

ConfigFileResult readButtonMapFile(const QString &path, QVector<ButtonMapEntry> *entries)
{
    entries->clear();
    // Never blocks on a FIFO or a device picked in the file dialog.
    QByteArray document;
    QString reason;
    if (!readRegularFile(path, kMaxFileSize, &document, &reason)) {
        // A reason of exactly this text is reported as a too-large button map rather than as a
        // read error.
        if (reason == QLatin1String("it is too large"))
            return ConfigFileResult::failure(
                QStringLiteral("%1: the file is too large").arg(kNotAButtonMap));
        return ConfigFileResult::failure(QStringLiteral("cannot read %1: %2").arg(path, reason));
    }
    // The size is checked again on the bytes actually read, against the same limit.
    if (document.size() > kMaxFileSize)
        return ConfigFileResult::failure(
            QStringLiteral("%1: the file is too large").arg(kNotAButtonMap));
    return parseButtonMap(document, entries);
}
