#include "backupstore.h"

#include "configlog.h"
#include "fileaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char *kTimeFormat = "yyyy-MM-dd_hhmmss";
constexpr int kMaxFolderNameLength = 64;
// Names tried after the first one is taken, before giving up: only other writers racing for
// the same second (or files in the way) take names.
constexpr int kNameAttempts = 1000;
// Names of files we may write, so no other file is ever taken for one of ours: the time, "Z"
// for UTC (older names are local time), then the sequence within the second.
const QRegularExpression &backupName()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})_(\\d{6})(Z?)(?:_(\\d{1,9}))?\\.tavconf$"));
    return re;
}

QString fileName(const QDateTime &utc, int sequence)
{
    const QString stamp = utc.toString(QLatin1String(kTimeFormat)) + QLatin1Char('Z');
    if (sequence <= 1)
        return stamp + QStringLiteral(".tavconf");
    return QStringLiteral("%1_%2.tavconf").arg(stamp).arg(sequence);
}

// The time a backup's name gives; invalid when it names no time.
QDateTime nameTime(const QString &dateText, const QString &timeText, bool utc)
{
    const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(timeText, QStringLiteral("hhmmss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    if (utc)
        return QDateTime(date, time, Qt::UTC);
    QDateTime local(date, time, Qt::LocalTime);
    if (local.isValid())
        return local;
    // A local time the clocks skipped (written before a change of zone): counted from the
    // start of its day, it still sorts among its neighbours.
    local = QDateTime(date, QTime(0, 0), Qt::LocalTime).addSecs(QTime(0, 0).secsTo(time));
    return local.isValid() ? local : QDateTime(date, time, Qt::UTC);
}

bool newerFirst(const BackupStore::Entry &a, const BackupStore::Entry &b)
{
    if (a.time != b.time)
        return a.time > b.time;
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    return a.path > b.path;
}

qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

BackupStore::BackupStore(const QString &root)
    : m_root(root.isEmpty() ? defaultRoot() : root)
{
}

QString BackupStore::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/backups");
}

QString BackupStore::folderName(const QString &serialNumber)
{
    if (serialNumber.isEmpty())
        return QStringLiteral("no-serial-number");
    QString name = serialNumber.left(kMaxFolderNameLength);
    for (QChar &c : name) {
        const ushort u = c.unicode();
        const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z')
            || (u >= 'a' && u <= 'z') || u == '-' || u == '_' || u == '.';
        if (!plain)
            c = QLatin1Char('_');
    }
    // "." and ".." (or any name of dots only) would name another folder.
    if (name.count(QLatin1Char('.')) == name.size())
        name.prepend(QLatin1Char('_'));
    return name;
}

const BackupStore::Cached &BackupStore::read(
    const QString &file, qint64 size, qint64 modified) const
{
    auto it = m_cache.find(file);
    if (it != m_cache.end() && it->size == size && it->modifiedNs == modified)
        return *it;
    Cached cached;
    cached.size = size;
    cached.modifiedNs = modified;
    QByteArray data;
    QString reason;
    if (!readRegularFile(file, kMaxConfigFileSize, &data, &reason, false)) {
        cached.problem = QStringLiteral("cannot be read (%1)").arg(reason);
    } else {
        const ConfigFileResult r = ConfigSnapshot::fromDocument(data, &cached.snapshot);
        if (!r)
            cached.problem = QStringLiteral("cannot be read (%1)").arg(r.error);
        else if (!cached.snapshot.isComplete())
            cached.problem = QStringLiteral("holds only %1 of %2 parameters")
                                 .arg(cached.snapshot.count())
                                 .arg(kConfigParameterCount);
    }
    return *m_cache.insert(file, std::move(cached));
}

QString BackupStore::folder(const QString &serialNumber) const
{
    return m_root + QLatin1Char('/') + folderName(serialNumber);
}

QVector<BackupStore::Entry> BackupStore::list(
    const QString &serialNumber, QStringList *problems) const
{
    QVector<Entry> entries;
    const QDir dir(folder(serialNumber));
    if (!dir.exists())
        return entries;
    auto report = [problems](const QString &line) {
        qCWarning(lcConfig).noquote() << "backups:" << line;
        if (problems)
            problems->append(line);
    };
    // A link is followed only to a regular file inside the backups root.
    const QString root = QFileInfo(m_root).canonicalFilePath() + QLatin1Char('/');
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = backupName().match(name);
        Entry entry;
        entry.path = dir.absoluteFilePath(name);
        if (m.hasMatch())
            entry.time = nameTime(m.captured(1), m.captured(2), !m.captured(3).isEmpty());
        if (!entry.time.isValid()) {
            report(QStringLiteral("%1 is not a backup; skipped").arg(name));
            continue;
        }
        entry.sequence = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();

        // Only looked at, never opened, until known to be a regular file.
        QString file = entry.path;
        struct stat st;
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0) {
            report(QStringLiteral("%1 cannot be read (%2); skipped")
                       .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            file = QFileInfo(entry.path).canonicalFilePath();
            if (file.isEmpty()) {
                report(QStringLiteral("%1 is a link to nothing; skipped").arg(name));
                continue;
            }
            if (!file.startsWith(root)) {
                report(QStringLiteral("%1 is a link to %2, outside the backups folder; skipped")
                           .arg(name, file));
                continue;
            }
            if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
                st.st_mode = S_IFLNK;
        }
        if (S_ISDIR(st.st_mode)) {
            report(QStringLiteral("%1 is a folder, not a backup; skipped").arg(name));
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            const QString kind = S_ISFIFO(st.st_mode) ? QStringLiteral("a FIFO")
                : S_ISLNK(st.st_mode)                 ? QStringLiteral("a changing link")
                                                      : QStringLiteral("a device or a socket");
            report(QStringLiteral("%1 is %2, not a backup; skipped").arg(name, kind));
            continue;
        }

        const Cached &cached = read(file, qint64(st.st_size), modifiedNs(st));
        if (!cached.problem.isEmpty()) {
            report(QStringLiteral("%1 %2; skipped").arg(name, cached.problem));
            continue;
        }
        if (cached.snapshot.serialNumber != serialNumber) {
            report(QStringLiteral("%1 belongs to the base with serial number \"%2\"; skipped")
                       .arg(name, cached.snapshot.serialNumber));
            continue;
        }
        entry.snapshot = cached.snapshot;
        entries.append(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), newerFirst);
    return entries;
}

BackupStore::Result BackupStore::write(
    const ConfigSnapshot &config, const QString &serialNumber, const QDateTime &now)
{
    Result result;
    if (!config.isComplete()) {
        result.error = QStringLiteral("the configuration is incomplete");
        return result;
    }
    const QString dirPath = folder(serialNumber);
    if (!QDir().mkpath(dirPath)) {
        result.error = QStringLiteral("cannot create the folder %1").arg(dirPath);
        qCWarning(lcConfig).noquote() << "backup failed:" << result.error;
        return result;
    }

    const QVector<Entry> existing = list(serialNumber);
    if (!existing.isEmpty() && existing.first().snapshot == config) {
        result.status = Result::Unchanged;
        result.path = existing.first().path;
        qCDebug(lcConfig).noquote() << "backup unchanged:" << result.path;
        return result;
    }

    // A clock set back must not give a name that sorts before the newest backup.
    QDateTime stamp = now.toUTC();
    if (!existing.isEmpty() && existing.first().time > stamp)
        stamp = existing.first().time.toUTC();
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    int sequence = 1;
    if (!existing.isEmpty() && existing.first().time == stamp)
        sequence = existing.first().sequence + 1;

    // The document's date is the local time, as in an export.
    const QByteArray text
        = QByteArray::fromStdString(config.toDocument(serialNumber, stamp.toLocalTime()));
    // Never replace a file, ours or not: a name taken (by another process backing up the same
    // base in the same second, or by a stray file) passes to the next sequence.
    QString path;
    for (int attempt = 0;; ++attempt, ++sequence) {
        path = dirPath + QLatin1Char('/') + fileName(stamp, sequence);
        QString reason;
        const CreateResult created = attempt < kNameAttempts
            ? createFileExclusively(path, text, &reason)
            : CreateResult::Failed;
        if (created == CreateResult::Created)
            break;
        if (created == CreateResult::NameTaken)
            continue;
        if (reason.isEmpty())
            reason = QStringLiteral("%1 names in a row are taken").arg(kNameAttempts);
        result.error = QStringLiteral("cannot write %1: %2").arg(path, reason);
        qCWarning(lcConfig).noquote() << "backup failed:" << result.error;
        return result;
    }
    // Known without reading it back: the next backup finds it in the cache.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        Cached cached;
        cached.size = qint64(st.st_size);
        cached.modifiedNs = modifiedNs(st);
        cached.snapshot = config;
        cached.snapshot.serialNumber = serialNumber;
        m_cache.insert(path, std::move(cached));
    }
    result.status = Result::Written;
    result.path = path;
    qCInfo(lcConfig).noquote() << "backup written:" << path;

    // Keep the newest ones (the new file and the newest existing ones); only files that are
    // this base's backups are ever removed.
    for (int i = kKeepPerBase - 1; i < existing.size(); ++i) {
        if (!QFile::remove(existing.at(i).path))
            qCWarning(lcConfig).noquote()
                << "backups: cannot remove old backup" << existing.at(i).path;
        m_cache.remove(existing.at(i).path);
    }
    return result;
}
