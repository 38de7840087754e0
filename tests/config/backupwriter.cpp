// Another process backing up the same base: writes count backups at one fixed time, with the
// master gain first, first + 2, ...; each waits for a line on standard input (so that two
// processes write together). Prints "<gain> <path>" per backup and exits 1 on any failure.
//
// backupwriter ROOT SERIAL FIRST-GAIN COUNT UTC-TIME

#include "backupstore.h"
#include "configsnapshot.h"
#include "deviceconfig.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    registerConfigMetaTypes();
    BackupStore store(args.at(1));
    const int first = args.at(3).toInt();
    const int count = args.at(4).toInt();
    const QDateTime now = QDateTime::fromString(args.at(5), Qt::ISODate);
    QVector<ConfigSnapshot> snapshots;
    for (int i = 0; i < count; ++i) {
        DeviceConfig config;
        config.set_master_gain(uint8_t(first + 2 * i));
        snapshots.append(ConfigSnapshot::fromConfig(config));
    }
    int status = 0;
    for (int i = 0; i < count; ++i) {
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        const BackupStore::Result r = store.write(snapshots.at(i), args.at(2), now);
        if (r.status != BackupStore::Result::Written)
            status = 1;
        std::printf("%d %s\n", first + 2 * i, qPrintable(r.path));
        std::fflush(stdout);
    }
    return status;
}
