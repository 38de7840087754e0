/*
 * Keeps named configuration profiles as files in one folder, and moves deleted ones into dated
 * subfolders of a trash folder. Listing reads each file with a size cap and checks its name, its
 * configuration and its "programs" member; the first failure marks the profile broken instead of
 * hiding it. Each operation on an existing profile goes through find, which lists the folder
 * again, so it acts on what is on disk at that moment. New files go through writeDocument, which
 * creates the folder and saves atomically; "programs" is read by parsePrograms and rewritten by
 * withPrograms, both with nlohmann::json.
 */
#include "profilestore.h"

#include "configlog.h"
#include "deviceconfig.h"
#include "fileaccess.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const QLatin1String kProgramsMember("programs");
// Names each dated trash subfolder; trash() parses back only the first qstrlen(kTrashStampFormat)
// characters of a folder name, so a suffix such as "_2" added by remove is ignored there.
constexpr const char *kTrashStampFormat = "yyyy-MM-dd_hhmmss";
// Program names longer than this are not names a process list shows.
constexpr int kMaxProgramLength = 260;
// A "programs" array with more entries than this is refused as a whole by parsePrograms, not cut
// short.
constexpr int kMaxPrograms = 256;

// Returns an empty array and sets error on failure, and leaves error untouched on success, so
// callers pass an empty string and test it afterwards. The size cap is kMaxConfigFileSize, passed
// to readRegularFile.
QByteArray readSmallFile(const QString &path, QString *error)
{
    // Files copied in by hand may be anything: a FIFO must not hang the listing.
    QByteArray data;
    QString reason;
    if (!readRegularFile(path, kMaxConfigFileSize, &data, &reason)) {
        *error = QStringLiteral("cannot read it: %1").arg(reason);
        return QByteArray();
    }
    return data;
}

// The document with "programs" replaced (or removed when programs is empty). The other
// members keep their order and values; the text is written as the export writes it.
bool withPrograms(
    const QByteArray &document, const QStringList &programs, QByteArray *out, QString *error)
{
    // Parses and dumps the whole document again: two-space indent, non-ASCII text written as is,
    // invalid UTF-8 replaced rather than thrown on, plus a trailing newline. The input's own
    // spacing is not kept.
    json doc;
    try {
        doc = json::parse(document.constBegin(), document.constEnd());
    } catch (const json::exception &e) {
        *error = QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    // Only an object can carry a "programs" member; a top-level array or scalar is refused.
    if (!doc.is_object()) {
        *error = QStringLiteral("Not a configuration file");
        return false;
    }
    // An empty list removes the member entirely instead of writing an empty array; parsePrograms
    // reads a missing member as no programs.
    if (programs.isEmpty()) {
        doc.erase("programs");
    } else {
        json list = json::array();
        for (const QString &p : programs)
            list.push_back(p.toStdString());
        doc["programs"] = list;
    }
    *out
        = QByteArray::fromStdString(doc.dump(2, ' ', false, json::error_handler_t::replace)) + '\n';
    return true;
}

// Trims each name, drops empty ones, and drops later duplicates that differ only in case, keeping
// the first spelling. Paths and ".exe" are left alone. Example: {" Sim.exe", "sim.EXE", "",
// "C:/x/sim.exe"} gives {"Sim.exe", "C:/x/sim.exe"}.
QStringList cleanPrograms(const QStringList &programs)
{
    QStringList clean;
    for (const QString &p : programs) {
        const QString t = p.trimmed();
        if (!t.isEmpty() && !clean.contains(t, Qt::CaseInsensitive))
            clean << t;
    }
    return clean;
}

// Result's ok defaults to false, so only the error text needs setting.
ProfileStore::Result failure(const QString &error)
{
    ProfileStore::Result r;
    r.error = error;
    return r;
}

ProfileStore::Result success(const QString &path)
{
    ProfileStore::Result r;
    r.ok = true;
    r.path = path;
    return r;
}

// Skips any leading non-digits, then reads at most six digits so the value cannot overflow an int.
// It returns -1 when there are no digits. Examples: "v2.10.3" gives 2, "1234567" gives 123456,
// "beta" gives -1.
int leadingNumber(const QString &version)
{
    int i = 0;
    while (i < version.size() && !version.at(i).isDigit())
        ++i;
    int n = 0;
    int digits = 0;
    while (i < version.size() && version.at(i).isDigit() && digits < 6) {
        n = n * 10 + version.at(i).digitValue();
        ++i;
        ++digits;
    }
    return digits ? n : -1;
}

} // namespace

// The folder is not created here; writeDocument and restore create it when they first need it.
ProfileStore::ProfileStore(const QString &folder)
    : m_folder(folder.isEmpty() ? defaultFolder() : folder)
{
}

QString ProfileStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/profiles");
}

// Inside the profiles' folder. list() reads only files directly in m_folder, so trashed files are
// never listed as profiles.
QString ProfileStore::trashFolder() const
{
    return m_folder + QStringLiteral("/trash");
}

// Builds the path without checking the name; callers check it first with nameProblem or
// checkNewName.
QString ProfileStore::path(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QLatin1String(kExtension);
}

// Checks run in order and the first that fails gives the message. For example, " Sim" fails on the
// space before its length is looked at. A leading dot is refused because such files are hidden on
// Unix-like systems.
QString ProfileStore::nameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("A profile needs a name.");
    if (name != name.trimmed())
        return QStringLiteral("A profile's name cannot begin or end with a space.");
    // size() counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts
    // as two.
    if (name.size() > kMaxNameLength)
        return QStringLiteral("A profile's name has at most %1 characters.").arg(kMaxNameLength);
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("A profile's name cannot begin with a dot.");
    for (const QChar c : name) {
        // Refuses the C0 control characters and DEL.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("A profile's name cannot hold control characters.");
        // Path separators, and what other systems' file names refuse, so a profile folder
        // can be copied anywhere.
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return QStringLiteral("A profile's name cannot hold any of / \\ : * ? \" < > |.");
    }
    return QString();
}

// Trims first, so trailing spaces cannot hide ".exe", and case-folds before the suffix test, so
// ".EXE" is dropped too. Example: " C:\Games\Sim.EXE " gives "sim". The size check keeps a bare
// ".exe" as it is. A path ending in a separator gives an empty name, which callers skip.
QString ProfileStore::normalisedProgram(const QString &program)
{
    QString name = program.trimmed();
    const int slash
        = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name = name.toCaseFolded();
    if (name.endsWith(QLatin1String(".exe")) && name.size() > 4)
        name.chop(4);
    return name;
}

// Clears the output first, so it is empty on any failure. A document that is not an object, or has
// no "programs" or a null one, is accepted with no programs; whether it is a valid configuration
// is decided elsewhere. Each entry must be a string of at most kMaxProgramLength characters. The
// result goes through cleanPrograms.
bool ProfileStore::parsePrograms(const QByteArray &document, QStringList *programs, QString *error)
{
    programs->clear();
    json doc;
    try {
        doc = json::parse(document.constBegin(), document.constEnd());
    } catch (const json::exception &e) {
        *error = QStringLiteral("Not valid JSON: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    if (!doc.is_object())
        return true;
    const auto it = doc.find("programs");
    if (it == doc.end() || it->is_null())
        return true;
    QStringList list;
    auto take = [&](const json &entry) {
        if (!entry.is_string()) {
            *error = QStringLiteral(
                "\"programs\": a list of program names is expected, found %1 in it")
                         .arg(QString::fromUtf8(entry.type_name()));
            return false;
        }
        // get<std::string> yields the UTF-8 bytes; the length limit is then checked on the decoded
        // UTF-16 text.
        const QString p = QString::fromStdString(entry.get<std::string>());
        if (p.size() > kMaxProgramLength) {
            *error = QStringLiteral("\"programs\": a name of %1 characters is not a program name")
                         .arg(p.size());
            return false;
        }
        list << p;
        return true;
    };
    if (it->is_string()) {
        if (!take(*it))
            return false;
    } else if (it->is_array()) {
        // The count is checked before any entry is read, so an oversized list is refused even if
        // every entry is a valid name.
        if (it->size() > size_t(kMaxPrograms)) {
            *error = QStringLiteral("\"programs\": more than %1 names").arg(kMaxPrograms);
            return false;
        }
        for (const json &entry : *it)
            if (!take(entry))
                return false;
    } else {
        *error = QStringLiteral("\"programs\": a list of program names is expected, found %1")
                     .arg(QString::fromUtf8(it->type_name()));
        return false;
    }
    *programs = cleanPrograms(list);
    return true;
}

// Compares only the firmware generations. Examples: "2.4" against "3.0" gives 2 against 3 and a
// refusal; "2.4" against "2.9" gives an empty result; an empty or digitless version gives -1 and
// is never refused.
QString ProfileStore::compatibilityProblem(
    const QString &profileFirmware, const QString &baseFirmware)
{
    const int profile = leadingNumber(profileFirmware);
    const int base = leadingNumber(baseFirmware);
    if (profile < 0 || base < 0 || profile == base)
        return QString();
    return QStringLiteral("The profile was saved from a base with firmware %1; this base runs "
                          "firmware %2, whose configuration is not compatible.")
        .arg(profileFirmware, baseFirmware);
}

// Each check runs only while no problem has been found, so the first problem is the one reported.
// Hidden and system files are included, so a hand-copied file with a bad name, such as one
// starting with a dot, is listed as broken rather than silently skipped.
QVector<ProfileStore::Profile> ProfileStore::list() const
{
    QVector<Profile> profiles;
    const QDir dir(m_folder);
    if (!dir.exists())
        return profiles;
    const QString extension = QLatin1String(kExtension);
    const QFileInfoList files = dir.entryInfoList(
        QStringList {QLatin1Char('*') + extension}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : files) {
        // The pattern ignores case; only the exact extension names a profile.
        if (!info.fileName().endsWith(extension))
            continue;
        Profile p;
        p.name = info.fileName().chopped(extension.size());
        p.path = info.filePath();
        QString problem = nameProblem(p.name);
        QByteArray document;
        if (problem.isEmpty())
            document = readSmallFile(p.path, &problem);
        if (problem.isEmpty()) {
            const ConfigFileResult read = ConfigSnapshot::fromDocument(document, &p.snapshot);
            if (!read)
                problem = read.error;
        }
        if (problem.isEmpty())
            parsePrograms(document, &p.programs, &problem);
        // A document that parses but names no parameter is still counted as broken.
        if (problem.isEmpty() && p.snapshot.count() == 0)
            problem = QStringLiteral("it names no parameter");
        // A broken profile keeps no snapshot and no programs, so the switcher's rules and any
        // apply step never see partial data from it.
        if (!problem.isEmpty()) {
            p.broken = true;
            p.problem = problem;
            p.snapshot = ConfigSnapshot();
            p.programs.clear();
        } else {
            p.firmwareVersion = p.snapshot.firmwareVersion;
        }
        profiles.append(p);
    }
    // Sorts ignoring case first, then by exact UTF-16 comparison to give a fixed order to names
    // that differ only in case. Example: "beta", "alpha", "Alpha" become "Alpha", "alpha", "beta".
    std::sort(profiles.begin(), profiles.end(), [](const Profile &a, const Profile &b) {
        const int folded = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return profiles;
}

// Includes broken profiles.
QStringList ProfileStore::names() const
{
    QStringList names;
    for (const Profile &p : list())
        names << p.name;
    return names;
}

// An invalid name is rejected before listing. An exact match wins at once; otherwise the match
// must be the only one equal ignoring case. Example: with both "Sim" and "SIM" on disk, "sim" is
// ambiguous and finds nothing. The match points into the local vector and is copied out before
// that vector is destroyed.
bool ProfileStore::find(const QString &name, Profile *out) const
{
    if (!nameProblem(name).isEmpty())
        return false;
    const QVector<Profile> profiles = list();
    const Profile *match = nullptr;
    int folded = 0;
    for (const Profile &p : profiles) {
        if (p.name == name) {
            match = &p;
            folded = 1;
            break;
        }
        if (QString::compare(p.name, name, Qt::CaseInsensitive) == 0) {
            match = &p;
            ++folded;
        }
    }
    if (!match || folded != 1)
        return false;
    if (out)
        *out = *match;
    return true;
}

// Reads the raw directory listing instead of list(), and compares the extension ignoring case. So
// a file "sim.TAVCONF", which list() does not show, still blocks the name "Sim"; on file systems
// that ignore case the two would be the same file. On success, path holds the file that would be
// written.
ProfileStore::Result ProfileStore::checkNewName(const QString &name) const
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        return failure(problem);
    const QDir dir(m_folder);
    if (dir.exists()) {
        const QString extension = QLatin1String(kExtension);
        for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (file.endsWith(extension, Qt::CaseInsensitive)
                && QString::compare(file.chopped(extension.size()), name, Qt::CaseInsensitive) == 0)
                return failure(QStringLiteral("A profile named \"%1\" exists already.")
                                   .arg(file.chopped(extension.size())));
        }
    }
    return success(path(name));
}

// Overwrites any file already at that name. setPrograms relies on this, while create, importFile
// and duplicate call checkNewName first.
ProfileStore::Result ProfileStore::writeDocument(const QString &name, const QByteArray &document)
{
    if (!QDir().mkpath(m_folder))
        return failure(QStringLiteral("Cannot create the folder %1.").arg(m_folder));
    const QString target = path(name);
    QString reason;
    if (!saveFileAtomically(target, document, &reason))
        return failure(QStringLiteral("Cannot write %1: %2").arg(target, reason));
    qCInfo(lcConfig).noquote() << "Profile written to" << target;
    return success(target);
}

// The name is checked before any document is built, and the programs are cleaned before
// withPrograms adds them; an empty list adds no member.
ProfileStore::Result ProfileStore::create(const QString &name, const DeviceConfig &config,
    const QString &serialNumber, const QStringList &programs)
{
    const Result check = checkNewName(name);
    if (!check)
        return check;
    const std::string text = configToJson(config, serialNumber, QDateTime::currentDateTime());
    QByteArray document;
    QString error;
    if (!withPrograms(QByteArray::fromStdString(text), cleanPrograms(programs), &document, &error))
        return failure(error);
    return writeDocument(name, document);
}

// Records the serial number stored in the snapshot itself.
ProfileStore::Result ProfileStore::create(
    const QString &name, const ConfigSnapshot &snapshot, const QStringList &programs)
{
    const Result check = checkNewName(name);
    if (!check)
        return check;
    const std::string text
        = snapshot.toDocument(snapshot.serialNumber, QDateTime::currentDateTime());
    QByteArray document;
    QString error;
    if (!withPrograms(QByteArray::fromStdString(text), cleanPrograms(programs), &document, &error))
        return failure(error);
    return writeDocument(name, document);
}

// Runs the same checks list() applies (readable, a valid configuration, valid "programs", at least
// one parameter), so an imported profile is not listed as broken. Programs are parsed only to
// check them; the bytes are written exactly as read.
ProfileStore::Result ProfileStore::importFile(const QString &sourcePath, const QString &name)
{
    const Result check = checkNewName(name);
    if (!check)
        return check;
    QString problem;
    const QByteArray document = readSmallFile(sourcePath, &problem);
    if (!problem.isEmpty())
        return failure(QStringLiteral("%1: %2").arg(sourcePath, problem));
    ConfigSnapshot snapshot;
    const ConfigFileResult read = ConfigSnapshot::fromDocument(document, &snapshot);
    if (!read)
        return failure(
            QStringLiteral("%1 is not a valid configuration: %2").arg(sourcePath, read.error));
    QStringList programs;
    if (!parsePrograms(document, &programs, &problem))
        return failure(QStringLiteral("%1: %2").arg(sourcePath, problem));
    if (snapshot.count() == 0)
        return failure(QStringLiteral("%1 names no parameter.").arg(sourcePath));
    return writeDocument(name, document);
}

// find may resolve a name that differs only in case. A broken profile is exported too, as long as
// its file can be read.
ProfileStore::Result ProfileStore::exportTo(const QString &name, const QString &targetPath) const
{
    Profile p;
    if (!find(name, &p))
        return failure(QStringLiteral("There is no profile named \"%1\".").arg(name));
    QString problem;
    const QByteArray document = readSmallFile(p.path, &problem);
    if (!problem.isEmpty())
        return failure(QStringLiteral("%1: %2").arg(p.path, problem));
    QString reason;
    if (!saveFileAtomically(targetPath, document, &reason))
        return failure(QStringLiteral("Cannot write %1: %2").arg(targetPath, reason));
    return success(targetPath);
}

// Renaming a profile to its current exact name succeeds and changes nothing. Example of a
// case-only rename: "sim" to "Sim" skips the clash check, which would otherwise find the profile
// itself, and moves the file through "<path>.renaming".
ProfileStore::Result ProfileStore::rename(const QString &name, const QString &newName)
{
    Profile p;
    if (!find(name, &p))
        return failure(QStringLiteral("There is no profile named \"%1\".").arg(name));
    if (newName == p.name)
        return success(p.path);
    // Validity is checked for every new name; the clash check is added below only when more than
    // the case changes.
    Result check
        = nameProblem(newName).isEmpty() ? success(path(newName)) : failure(nameProblem(newName));
    // Changing only the case of a name is a rename onto itself, not a clash.
    if (check && QString::compare(newName, p.name, Qt::CaseInsensitive) != 0)
        check = checkNewName(newName);
    if (!check)
        return check;
    const QString target = path(newName);
    if (QString::compare(newName, p.name, Qt::CaseInsensitive) == 0) {
        // Through a temporary name, for file systems that ignore case.
        const QString temporary = p.path + QStringLiteral(".renaming");
        if (!QFile::rename(p.path, temporary) || !QFile::rename(temporary, target))
            return failure(QStringLiteral("Cannot rename %1.").arg(p.path));
    } else if (!QFile::rename(p.path, target)) {
        return failure(QStringLiteral("Cannot rename %1 to %2.").arg(p.path, target));
    }
    qCInfo(lcConfig).noquote() << "Profile" << p.name << "renamed to" << newName;
    return success(target);
}

// Copies the file's bytes unchanged under a free name; a broken but readable profile is duplicated
// as it is.
ProfileStore::Result ProfileStore::duplicate(const QString &name, const QString &newName)
{
    Profile p;
    if (!find(name, &p))
        return failure(QStringLiteral("There is no profile named \"%1\".").arg(name));
    const Result check = checkNewName(newName);
    if (!check)
        return check;
    QString problem;
    const QByteArray document = readSmallFile(p.path, &problem);
    if (!problem.isEmpty())
        return failure(QStringLiteral("%1: %2").arg(p.path, problem));
    return writeDocument(newName, document);
}

// A broken profile is refused, so withPrograms only rewrites a document that is valid. The whole
// file is written again in withPrograms' format under the resolved exact name.
ProfileStore::Result ProfileStore::setPrograms(const QString &name, const QStringList &programs)
{
    Profile p;
    if (!find(name, &p))
        return failure(QStringLiteral("There is no profile named \"%1\".").arg(name));
    if (p.broken)
        return failure(QStringLiteral("The profile \"%1\" is broken: %2").arg(p.name, p.problem));
    QString problem;
    const QByteArray document = readSmallFile(p.path, &problem);
    if (!problem.isEmpty())
        return failure(QStringLiteral("%1: %2").arg(p.path, problem));
    QByteArray updated;
    if (!withPrograms(document, cleanPrograms(programs), &updated, &problem))
        return failure(problem);
    return writeDocument(p.name, updated);
}

// The stamp has one-second resolution. If that folder already holds a file of this name (the same
// name removed twice within a second), it tries "<stamp>_2", "<stamp>_3" and so on up to "_999"
// before giving up.
ProfileStore::Result ProfileStore::remove(const QString &name)
{
    Profile p;
    if (!find(name, &p))
        return failure(QStringLiteral("There is no profile named \"%1\".").arg(name));
    const QString stamp = QDateTime::currentDateTime().toString(QLatin1String(kTrashStampFormat));
    QString folder;
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = trashFolder() + QLatin1Char('/')
            + (n == 1 ? stamp : QStringLiteral("%1_%2").arg(stamp).arg(n));
        if (!QFileInfo::exists(candidate + QLatin1Char('/') + QFileInfo(p.path).fileName())) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return failure(QStringLiteral("Cannot create a folder in %1.").arg(trashFolder()));
    const QString target = folder + QLatin1Char('/') + QFileInfo(p.path).fileName();
    if (!QFile::rename(p.path, target))
        return failure(QStringLiteral("Cannot move %1 to %2.").arg(p.path, target));
    qCInfo(lcConfig).noquote() << "Profile" << p.name << "moved to" << target;
    return success(target);
}

// Looks one level deep into the trash folder; a missing trash folder lists nothing. When a
// folder's name does not begin with a parsable stamp, the file's modification time is used
// instead. Ties on time are broken by path, in descending order.
QVector<ProfileStore::TrashEntry> ProfileStore::trash() const
{
    QVector<TrashEntry> entries;
    const QDir dir(trashFolder());
    const QString extension = QLatin1String(kExtension);
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString stamp = sub.fileName().left(int(qstrlen(kTrashStampFormat)));
        const QDateTime deleted = QDateTime::fromString(stamp, QLatin1String(kTrashStampFormat));
        for (const QFileInfo &file :
            QDir(sub.filePath())
                .entryInfoList(QStringList {QLatin1Char('*') + extension}, QDir::Files)) {
            if (!file.fileName().endsWith(extension))
                continue;
            TrashEntry e;
            e.name = file.fileName().chopped(extension.size());
            e.path = file.filePath();
            e.deleted = deleted.isValid() ? deleted : file.lastModified();
            entries.append(e);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const TrashEntry &a, const TrashEntry &b) {
        return a.deleted != b.deleted ? a.deleted > b.deleted : a.path > b.path;
    });
    return entries;
}

ProfileStore::Result ProfileStore::restore(const QString &trashPath)
{
    // Only files of this store's trash are restored.
    const QFileInfo info(trashPath);
    // Comparing absolute paths accepts only a file exactly one subfolder below the trash folder,
    // which is where remove puts it.
    const QString trashRoot = QFileInfo(trashFolder()).absoluteFilePath();
    if (!info.isFile() || QFileInfo(info.absolutePath()).absolutePath() != trashRoot)
        return failure(QStringLiteral("%1 is not in the profiles' trash.").arg(trashPath));
    const QString extension = QLatin1String(kExtension);
    if (!info.fileName().endsWith(extension))
        return failure(QStringLiteral("%1 is not a profile.").arg(trashPath));
    const QString name = info.fileName().chopped(extension.size());
    // Also refuses a file whose name is not a valid profile name, since checkNewName checks it
    // with nameProblem.
    const Result check = checkNewName(name);
    if (!check)
        return check;
    if (!QDir().mkpath(m_folder))
        return failure(QStringLiteral("Cannot create the folder %1.").arg(m_folder));
    const QString target = path(name);
    if (!QFile::rename(info.filePath(), target))
        return failure(QStringLiteral("Cannot move %1 to %2.").arg(info.filePath(), target));
    // The dated folder goes when it is empty.
    QDir().rmdir(info.absolutePath());
    qCInfo(lcConfig).noquote() << "Profile" << name << "restored";
    return success(target);
}
