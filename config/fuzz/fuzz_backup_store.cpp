// Fills a base's backups folder with what the input describes (files of any content, backups of
// this base and of others, folders, FIFOs, links inside and out, under names that look like
// backups or not), then lists it and backs up once more. The listing must neither block nor
// crash; it accounts for every entry (listed or reported), lists only regular files inside the
// folder, newest first; the backup is written (or found unchanged), listed first, and leaves
// every other entry as it was.
//
// Input: records of [kind] [name: 0x80 | n then 8 bytes of a backup-like name, or n bytes]
// [content length, 1 byte] [content].

#include "backupstore.h"
#include "configsnapshot.h"
#include "deviceconfig.h"
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace fuzz;

namespace {

const QString kSerial = QStringLiteral("TVK-F");
constexpr int kMaxEntries = 24;

class Reader
{
public:
    Reader(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - std::min(m_at, m_size));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_at), int(n));
        m_at += n;
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

const std::string &document(int gain, const QString &serial)
{
    static std::map<std::pair<int, QString>, std::string> made;
    auto it = made.find({gain, serial});
    if (it == made.end()) {
        DeviceConfig config;
        config.set_master_gain(uint8_t(gain));
        it = made.emplace(std::make_pair(gain, serial),
                     ConfigSnapshot::fromConfig(config).toDocument(
                         serial, QDateTime(QDate(2026, 12, 11), QTime(14, 0))))
                 .first;
    }
    return it->second;
}

QString entryName(Reader &in)
{
    const uint8_t head = in.byte();
    if (head & 0x80) {
        // Like a backup's name: day, hour, minute, second, UTC or not, a sequence or not.
        const QByteArray b = in.bytes(8);
        auto at = [&b](int i) { return i < b.size() ? uint8_t(b[i]) : 0; };
        QString name = QString::asprintf(
            "2026-12-%02d_%02d%02d%02d", 1 + at(0) % 31, at(1) % 25, at(2) % 61, at(3) % 61);
        if (at(4) & 1)
            name += QLatin1Char('Z');
        if (at(4) & 2)
            name += QStringLiteral("_%1").arg((at(5) << 16 | at(6) << 8 | at(7)) % 1000000);
        return name + ((at(4) & 4) ? QStringLiteral(".txt") : QStringLiteral(".tavconf"));
    }
    QString name = QString::fromLatin1(in.bytes(head % 40)).replace(QLatin1Char('/'), '_');
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("x");
    return name;
}

bool isFifo(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initialiseOnce();
    QTemporaryDir dir;
    check(dir.isValid());
    BackupStore store(dir.filePath(QStringLiteral("backups")));
    const QString folder = store.folder(kSerial);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    check(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
    const QString fifo = elsewhere + QStringLiteral("/fifo");
    check(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString otherBase = store.folder(QStringLiteral("other")) + QStringLiteral("/b");
    check(QDir().mkpath(store.folder(QStringLiteral("other"))));
    check(QFile(otherBase).open(QIODevice::WriteOnly));

    Reader in(data, size);
    QHash<QString, QByteArray> files; // regular files made, with their content
    QSet<QString> made;
    for (int i = 0; i < kMaxEntries && !in.atEnd(); ++i) {
        const uint8_t kind = in.byte();
        const QString name = entryName(in);
        const QByteArray content = in.bytes(in.byte());
        const QString path = folder + QLatin1Char('/') + name;
        if (made.contains(name))
            continue;
        const QByteArray native = QFile::encodeName(path);
        bool ok = false;
        QByteArray written;
        switch (kind % 9) {
        case 0: // a file of any content
            written = content;
            break;
        case 1: // a backup of this base
            written = QByteArray::fromStdString(document(content.size(), kSerial));
            break;
        case 2: // a backup of another base
            written = QByteArray::fromStdString(document(1, QStringLiteral("other")));
            break;
        case 3:
            ok = QDir().mkdir(path);
            break;
        case 4:
            ok = ::mkfifo(native.constData(), 0600) == 0;
            break;
        case 5: // links: to the FIFO, out of the root, to another base's file, to nothing
            ok = ::symlink(QFile::encodeName(fifo).constData(), native.constData()) == 0;
            break;
        case 6:
            ok = ::symlink(QFile::encodeName(elsewhere).constData(), native.constData()) == 0;
            break;
        case 7:
            ok = ::symlink(QFile::encodeName(otherBase).constData(), native.constData()) == 0;
            break;
        default:
            ok = ::symlink(content.isEmpty() ? "nowhere" : content.constData(), native.constData())
                == 0;
            break;
        }
        if (kind % 9 <= 2) {
            QFile f(path);
            ok = f.open(QIODevice::WriteOnly) && f.write(written) == written.size();
            if (ok)
                files.insert(path, written);
        }
        if (ok)
            made.insert(name);
    }

    QStringList problems;
    const QVector<BackupStore::Entry> entries = store.list(kSerial, &problems);
    check(entries.size() + problems.size() == made.size());
    for (int i = 0; i < entries.size(); ++i) {
        const BackupStore::Entry &e = entries.at(i);
        check(e.path.startsWith(folder + QLatin1Char('/')));
        check(e.time.isValid());
        check(e.snapshot.isComplete() && e.snapshot.serialNumber == kSerial);
        if (i > 0) {
            const BackupStore::Entry &newer = entries.at(i - 1);
            check(newer.time > e.time || (newer.time == e.time && newer.sequence >= e.sequence));
        }
    }

    DeviceConfig config;
    config.set_master_gain(201);
    const ConfigSnapshot snapshot = ConfigSnapshot::fromConfig(config);
    const BackupStore::Result r
        = store.write(snapshot, kSerial, QDateTime(QDate(2026, 12, 11), QTime(14, 0), Qt::UTC));
    check(r.status != BackupStore::Result::Failed);
    const QVector<BackupStore::Entry> after = store.list(kSerial);
    check(!after.isEmpty() && after.first().path == r.path && after.first().snapshot == snapshot);
    // Nothing else was touched (under the hundred kept, nothing is removed either).
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(it.key());
        check(f.open(QIODevice::ReadOnly) && f.readAll() == it.value());
    }
    check(isFifo(fifo));
    return 0;
}
