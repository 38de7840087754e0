// Automatic switching for real: the process list of this machine (/proc), a child process
// started under a game's name, and the base on an emulated USB bus reached through the real
// libusb. The base holds the game's profile while the game runs and "Default" after it ends.
#include "usbbasefixture.h"

#include "backupstore.h"
#include "processwatcher.h"
#include "profileswitcher.h"
#include "usbprofileapply.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kMasterGain = 17; // byte offset of master_gain in the image
// The switch takes a second or two; a loaded machine gets far more.
constexpr int kSwitchMs = 20000;

void writeProfile(const QString &folder, const QString &name, const QByteArray &content)
{
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name + QStringLiteral(".tavconf"));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qWarning("cannot write the profile %s", qPrintable(name));
}

} // namespace

class TestProfileSwitching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gameStartAndEnd();
};

void TestProfileSwitching::gameStartAndEnd()
{
    UsbBaseFixture bus;
    const int base = bus.addBase(0x2010, QStringLiteral("TVK-0042"));
    QVERIFY(base >= 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A name no other process on the machine has; the kernel keeps 15 characters.
    const QString game
        = QStringLiteral("tvkgame%1").arg(QCoreApplication::applicationPid() % 100000);
    const QString gamePath = dir.filePath(game);
    QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), gamePath));

    const QString folder = dir.filePath(QStringLiteral("profiles"));
    writeProfile(folder, QStringLiteral("Default"), R"({"config": {"master_gain": 11}})");
    writeProfile(folder, QStringLiteral("Jet"),
        QStringLiteral(R"({"config": {"master_gain": 44}, "programs": ["%1.exe"]})")
            .arg(game.toUpper())
            .toUtf8());

    ProfileStore store(folder);
    BackupStore backups(dir.filePath(QStringLiteral("backups")));
    ProfileSwitcher switcher(&store);
    switcher.setApplier(
        [&backups](const ProfileStore::Profile &p, const QString &, QString *message) {
            return UsbProfileApply::apply(p.path, QString(), message, &backups)
                ? ProfileSwitcher::Outcome::Applied
                : ProfileSwitcher::Outcome::Failed;
        });
    QStringList notifications;
    connect(&switcher, &ProfileSwitcher::notification, this,
        [&notifications](const QString &title, const QString &text) {
            notifications << title + QStringLiteral(": ") + text;
        });
    ProcessWatcher watcher(ProcessList::create());
    connect(&watcher, &ProcessWatcher::started, &switcher, &ProfileSwitcher::programStarted);
    connect(&watcher, &ProcessWatcher::ended, &switcher, &ProfileSwitcher::programEnded);
    watcher.setPrograms(switcher.programs());
    watcher.start();

    QProcess gameProcess;
    gameProcess.start(gamePath, {QStringLiteral("60")});
    QVERIFY(gameProcess.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(int(uint8_t(bus.activeImage(base).at(kMasterGain))), 44, kSwitchMs);
    QCOMPARE(switcher.activeProfile(), QStringLiteral("Jet"));
    QVERIFY2(notifications.value(0).contains(QStringLiteral("\"Jet\" applied"))
            && notifications.value(0).contains(game),
        qPrintable(notifications.join('\n')));
    // Backed up before it was written.
    QCOMPARE(backups.list(QStringLiteral("TVK-0042")).size(), 1);

    gameProcess.kill();
    QVERIFY(gameProcess.waitForFinished(5000));
    QTRY_COMPARE_WITH_TIMEOUT(int(uint8_t(bus.activeImage(base).at(kMasterGain))), 11, kSwitchMs);
    QCOMPARE(switcher.activeProfile(), QStringLiteral("Default"));
    watcher.stop();
}

QTEST_GUILESS_MAIN(TestProfileSwitching)
#include "tst_profileswitching.moc"
