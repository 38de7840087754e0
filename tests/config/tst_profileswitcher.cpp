// The automatic switching's decisions: a process list given by the test (what runs, under which
// names), the real watcher and switcher, real profile files in a temporary folder, and an
// applier that records what it was asked to apply (and may postpone or fail, as the window
// with pending edits or a missing base would).
#include "processwatcher.h"
#include "profileswitcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the automatic profile switching with a process table the test controls. GivenProcessList
// stands in for the system's process list, a real ProcessWatcher scans it and reports started and
// ended programs to a real ProfileSwitcher, and the switcher reads profile files written into a
// temporary folder. build() wires these together and must follow writeProfile, since it hands the
// switcher's program list to the watcher. run() and end() change the table and scan at once, so
// each step sees the switcher's reaction before it returns. The applier lambda records what went
// through in m_applied and returns m_outcome, which a test changes to imitate a postponed or
// failed apply.
class GivenProcessList : public ProcessList
{
public:
    // Process id to the names it runs under (command, then executable); tests insert and remove
    // entries between scans.
    QMap<qint64, Names> processes;
    // Counts every names() call, found or not, so readsOnlyNewProcesses can check that names are
    // read only for ids not seen before.
    int namesRead = 0;

    // QMap keeps its keys sorted, so ids reach the watcher in ascending order, which the same-scan
    // case of twoGamesLastStartedWins depends on.
    QVector<qint64> ids() override { return processes.keys().toVector(); }
    // Returns false for an id no longer in the map, as for a process that ended between listing
    // and reading.
    bool names(qint64 id, Names *out) override
    {
        ++namesRead;
        if (!processes.contains(id))
            return false;
        *out = processes.value(id);
        return true;
    }
};

// One applier call that went through: the profile's name and the reason text the switcher passed
// along.
struct Applied
{
    QString profile;
    QString reason;
};

} // namespace

// Each test builds its own store in a fresh temporary folder, and init and cleanup reset every
// member a test may change, so tests do not depend on each other's order.
class TestProfileSwitcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void matchesProgramNames_data();
    void matchesProgramNames();
    void readsOnlyNewProcesses();
    void startAndEnd();
    void endWithoutDefaultReturnsToThePrevious();
    void twoGamesLastStartedWins();
    void pause();
    void pendingEdits();
    void brokenAndFailingProfiles();
    void watchedProgramsFollowTheFolder();

private:
    void writeProfile(const QString &name, const QByteArray &programs, int gain = 10);
    void run(qint64 id, const QString &command, const QString &executable = QString());
    void end(qint64 id);
    void build();

    // Reset last in cleanup, after everything that holds paths inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The switcher is given a raw pointer to this store, so the store must outlive the switcher.
    std::unique_ptr<ProfileStore> m_store;
    std::unique_ptr<ProfileSwitcher> m_switcher;
    std::unique_ptr<ProcessWatcher> m_watcher;
    // Owned by m_watcher through the unique_ptr handed over in build(); kept raw so tests can edit
    // the table, and valid only while m_watcher lives.
    GivenProcessList *m_list = nullptr;
    QVector<Applied> m_applied;
    // What the applier returns next: Applied records the call, Failed sets the message and records
    // nothing, Postponed records nothing.
    ProfileSwitcher::Outcome m_outcome = ProfileSwitcher::Outcome::Applied;
    // Each notification as "title: text", newest last.
    QStringList m_notifications;
};

// Resets the recorded calls and the outcome too, so a test that set Postponed or Failed cannot
// leak into the next one.
void TestProfileSwitcher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<ProfileStore>(m_dir->filePath(QStringLiteral("profiles")));
    m_applied.clear();
    m_notifications.clear();
    m_outcome = ProfileSwitcher::Outcome::Applied;
}

// The switcher holds a raw pointer to the store, so it is destroyed before the store, and the
// directory goes last.
void TestProfileSwitcher::cleanup()
{
    m_watcher.reset();
    m_switcher.reset();
    m_store.reset();
    m_dir.reset();
}

// Builds the file by hand; programs is raw JSON text added under "programs" only when non-empty,
// e.g. ("Jet", "[\"dcs\"]", 2) writes {"config": {"master_gain": 2}, "programs": ["dcs"]}.
void TestProfileSwitcher::writeProfile(const QString &name, const QByteArray &programs, int gain)
{
    // The store's folder is made here, as a fresh temporary directory holds nothing yet.
    QDir().mkpath(m_store->folder());
    // The path comes from the store, so the name-to-file mapping is the store's own.
    QFile f(m_store->path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray text = "{\"config\": {\"master_gain\": " + QByteArray::number(gain) + "}";
    if (!programs.isEmpty())
        text += ", \"programs\": " + programs;
    f.write(text + "}\n");
}

// May be called again within a test: it replaces the list, watcher and switcher, so the active
// profile starts empty, while the store, the files and m_applied stay.
void TestProfileSwitcher::build()
{
    auto list = std::make_unique<GivenProcessList>();
    m_list = list.get();
    // Something that always runs.
    m_list->processes.insert(1, {QStringLiteral("systemd"), QStringLiteral("/sbin/init")});
    // The watcher takes ownership of the list; m_list reaches it through that.
    m_watcher = std::make_unique<ProcessWatcher>(std::move(list));
    m_switcher = std::make_unique<ProfileSwitcher>(m_store.get());
    // The applier is the only place a switch takes effect in these tests; the message is set only
    // on Failed, and brokenAndFailingProfiles looks for its text in the notification.
    m_switcher->setApplier(
        [this](const ProfileStore::Profile &p, const QString &reason, QString *message) {
            if (m_outcome == ProfileSwitcher::Outcome::Failed)
                *message = QStringLiteral("No base found");
            else if (m_outcome == ProfileSwitcher::Outcome::Applied)
                m_applied.append({p.name, reason});
            return m_outcome;
        });
    connect(m_switcher.get(), &ProfileSwitcher::notification, this,
        [this](
            const QString &title, const QString &text) { m_notifications << title + ": " + text; });
    connect(m_watcher.get(), &ProcessWatcher::started, m_switcher.get(),
        &ProfileSwitcher::programStarted);
    connect(
        m_watcher.get(), &ProcessWatcher::ended, m_switcher.get(), &ProfileSwitcher::programEnded);
    // The watcher looks only for the programs the switcher's profiles list, so this needs the
    // profiles loaded first; new files need reload() and setPrograms again, as in
    // watchedProgramsFollowTheFolder.
    m_watcher->setPrograms(m_switcher->programs());
    // A first scan takes in what already runs, so later scans report only changes.
    m_watcher->scan();
}

// Adds or replaces the entry and scans once; the signal connections are direct, so the switcher
// has reacted when run returns.
void TestProfileSwitcher::run(qint64 id, const QString &command, const QString &executable)
{
    m_list->processes.insert(id, {command, executable});
    m_watcher->scan();
}

void TestProfileSwitcher::end(qint64 id)
{
    m_list->processes.remove(id);
    m_watcher->scan();
}

// Each row lists one program name in a profile and the names a running process shows; matches says
// whether the watcher must find it.
void TestProfileSwitcher::matchesProgramNames_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<bool>("matches");

    QTest::newRow("same name") << "xplane"
                               << "xplane"
                               << "/opt/xp/xplane" << true;
    QTest::newRow("case") << "XPlane"
                          << "xplane"
                          << "" << true;
    QTest::newRow("listed with .exe, native") << "xplane.exe"
                                              << "xplane"
                                              << "" << true;
    QTest::newRow("wine, listed without .exe") << "DCS"
                                               << "DCS.exe"
                                               << "C:\\Games\\DCS\\bin\\DCS.exe" << true;
    QTest::newRow("proton path") << "il2.exe"
                                 << "wine64-preload"
                                 << "Z:\\home\\u\\IL2.EXE" << true;
    // The command is cut to 15 characters, the Linux kernel's limit for a process name;
    // "FlightSimulator" is exactly those 15, and ".exe" is dropped from the listed name.
    QTest::newRow("kernel name cut at 15") << "FlightSimulator.exe"
                                           << "FlightSimulator"
                                           << "" << true;
    // Cut to 15, "VeryLongGameName2024" becomes "VeryLongGameNam", the command shown.
    QTest::newRow("kernel name cut, longer") << "VeryLongGameName2024"
                                             << "VeryLongGameNam"
                                             << "" << true;
    // "xplane" is well under 15 characters, so it is no cut name, and being a prefix of the listed
    // name is not enough.
    QTest::newRow("prefix only, not cut") << "xplane12"
                                          << "xplane"
                                          << "" << false;
    QTest::newRow("other program") << "dcs"
                                   << "bash"
                                   << "/bin/bash" << false;
    QTest::newRow("listed as a path") << "C:\\Games\\Sim.exe"
                                      << "sim.exe"
                                      << "" << true;
}

void TestProfileSwitcher::matchesProgramNames()
{
    QFETCH(QString, listed);
    QFETCH(QString, command);
    QFETCH(QString, executable);
    QFETCH(bool, matches);
    // An unrelated name comes first, so match has to pick the right entry from a list rather than
    // the only one.
    const QStringList wanted {ProfileStore::normalisedProgram(QStringLiteral("other")),
        ProfileStore::normalisedProgram(listed)};
    const QString found = ProcessWatcher::match(wanted, {command, executable});
    // match returns the normalised listed name that matched, or an empty string when none did.
    QCOMPARE(found, matches ? ProfileStore::normalisedProgram(listed) : QString());
}

void TestProfileSwitcher::readsOnlyNewProcesses()
{
    writeProfile(QStringLiteral("Jet"), "[\"dcs\"]");
    build();
    // 300 unrelated processes appear at once; the scan below reads each of them once.
    for (int i = 100; i < 400; ++i)
        m_list->processes.insert(i, {QStringLiteral("worker"), QString()});
    m_watcher->scan();
    const int afterFirst = m_list->namesRead;
    // At rest nothing is read but the list of ids.
    for (int i = 0; i < 10; ++i)
        m_watcher->scan();
    QCOMPARE(m_list->namesRead, afterFirst);
    run(500, QStringLiteral("dcs"));
    // Only the new id 500 has its names read.
    QCOMPARE(m_list->namesRead, afterFirst + 1);
}

void TestProfileSwitcher::startAndEnd()
{
    writeProfile(QStringLiteral("Default"), QByteArray(), 1);
    writeProfile(QStringLiteral("Jet"), "[\"DCS.exe\"]", 2);
    build();
    // Set before the spy, so this call is not counted; it is what the end of the game returns to.
    m_switcher->setActiveProfile(QStringLiteral("Default"));
    QSignalSpy active(m_switcher.get(), &ProfileSwitcher::activeProfileChanged);

    run(42, QStringLiteral("DCS.exe"), QStringLiteral("C:\\DCS\\DCS.exe"));
    QCOMPARE(m_applied.size(), 1);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Jet"));
    QCOMPARE(m_switcher->activeProfile(), QStringLiteral("Jet"));
    QCOMPARE(active.size(), 1);
    // The reason uses the normalised name "dcs", got from "DCS.exe" by dropping ".exe" and the
    // case, as in matchesProgramNames.
    QVERIFY2(m_notifications.last().contains("\"Jet\" applied")
            && m_notifications.last().contains("dcs started"),
        qPrintable(m_notifications.last()));

    // A second instance of the game, then the first ends: nothing changes.
    run(43, QStringLiteral("DCS.exe"));
    end(42);
    QCOMPARE(m_applied.size(), 1);
    end(43);
    // The switch back comes only when the last instance of the game ends.
    QCOMPARE(m_applied.size(), 2);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Default"));
    QVERIFY(m_applied.last().reason.contains("dcs ended"));
    QCOMPARE(m_switcher->activeProfile(), QStringLiteral("Default"));

    // Other programs come and go without a switch.
    run(44, QStringLiteral("bash"));
    end(44);
    QCOMPARE(m_applied.size(), 2);
}

void TestProfileSwitcher::endWithoutDefaultReturnsToThePrevious()
{
    writeProfile(QStringLiteral("Cruise"), QByteArray(), 1);
    writeProfile(QStringLiteral("Jet"), "[\"dcs\"]", 2);
    build();
    // No file is named Default here, so the return after the game goes to the profile active
    // before it.
    m_switcher->setActiveProfile(QStringLiteral("Cruise"));
    run(42, QStringLiteral("dcs"));
    end(42);
    QCOMPARE(m_applied.size(), 2);
    QCOMPARE(m_applied.at(1).profile, QStringLiteral("Cruise"));

    // Nothing known to return to: the base keeps the game's profile.
    writeProfile(QStringLiteral("Heli"), "[\"heli\"]", 3);
    // A new switcher starts with no active profile, so after the game there is nothing to return
    // to.
    build();
    m_applied.clear();
    run(50, QStringLiteral("heli"));
    end(50);
    // Only the Heli apply; the end of the game triggers no second one.
    QCOMPARE(m_applied.size(), 1);
    QCOMPARE(m_switcher->activeProfile(), QStringLiteral("Heli"));
}

void TestProfileSwitcher::twoGamesLastStartedWins()
{
    writeProfile(QStringLiteral("Default"), QByteArray(), 1);
    writeProfile(QStringLiteral("Heli"), "[\"heli\"]", 2);
    writeProfile(QStringLiteral("Jet"), "[\"jet\"]", 3);
    build();
    m_switcher->setActiveProfile(QStringLiteral("Default"));

    run(10, QStringLiteral("heli"));
    run(11, QStringLiteral("jet"));
    QCOMPARE(m_applied.size(), 2);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Jet"));
    // The notification states the rule.
    QVERIFY2(m_notifications.last().contains("heli (profile \"Heli\")")
            && m_notifications.last().contains("started last wins"),
        qPrintable(m_notifications.last()));

    // The later game ends: the earlier one still runs and gets its profile back.
    end(11);
    // The switch back goes to the profile of the game still running, not to Default.
    QCOMPARE(m_applied.last().profile, QStringLiteral("Heli"));
    QVERIFY(m_applied.last().reason.contains("jet ended"));
    end(10);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Default"));
    // Four applies: Heli, Jet, Heli again and Default.
    QCOMPARE(m_applied.size(), 4);

    // Started in the same scan: the one with the larger list position is not favoured; the
    // later id of one scan is the one reported last.
    m_list->processes.insert(20, {QStringLiteral("jet"), QString()});
    m_list->processes.insert(21, {QStringLiteral("heli"), QString()});
    m_watcher->scan();
    // Ids 20 and 21 appear in one scan; the table reports 21 (heli) last, and its profile wins.
    QCOMPARE(m_switcher->activeProfile(), QStringLiteral("Heli"));
}

void TestProfileSwitcher::pause()
{
    writeProfile(QStringLiteral("Default"), QByteArray(), 1);
    writeProfile(QStringLiteral("Jet"), "[\"jet\"]", 3);
    build();
    m_switcher->setActiveProfile(QStringLiteral("Default"));
    // While paused, starts and ends are noted but nothing is applied.
    m_switcher->setPaused(true);
    run(10, QStringLiteral("jet"));
    QVERIFY(m_applied.isEmpty());
    // Resuming applies what the running programs ask for.
    m_switcher->setPaused(false);
    // Resuming applies once, for what runs now, not once per event missed.
    QCOMPARE(m_applied.size(), 1);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Jet"));
    m_switcher->setPaused(true);
    end(10);
    QCOMPARE(m_applied.size(), 1);
    m_switcher->setPaused(false);
    // The end while paused is honoured at resume: Default returns.
    QCOMPARE(m_applied.last().profile, QStringLiteral("Default"));
}

void TestProfileSwitcher::pendingEdits()
{
    writeProfile(QStringLiteral("Default"), QByteArray(), 1);
    writeProfile(QStringLiteral("Jet"), "[\"jet\"]", 3);
    build();
    m_switcher->setActiveProfile(QStringLiteral("Default"));

    // The applier now postpones, as the window with unapplied edits would.
    m_outcome = ProfileSwitcher::Outcome::Postponed;
    run(10, QStringLiteral("jet"));
    QVERIFY(m_applied.isEmpty());
    // The postponed profile is kept as pending while the active one stays unchanged.
    QCOMPARE(m_switcher->pendingProfile(), QStringLiteral("Jet"));
    QCOMPARE(m_switcher->activeProfile(), QStringLiteral("Default"));
    QVERIFY2(m_notifications.last().contains("\"Jet\" waits"), qPrintable(m_notifications.last()));
    // Scans at rest do not ask again.
    const int notified = m_notifications.size();
    m_watcher->scan();
    QCOMPARE(m_notifications.size(), notified);

    // The edits were applied or discarded: the switch happens.
    m_outcome = ProfileSwitcher::Outcome::Applied;
    // retryPending is what the window's side calls once its edits are settled; the pending profile
    // is then applied and cleared.
    m_switcher->retryPending();
    QCOMPARE(m_applied.size(), 1);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Jet"));
    QVERIFY(m_switcher->pendingProfile().isEmpty());

    // The game ends while the return is pending, then starts again: nothing is left to do.
    m_outcome = ProfileSwitcher::Outcome::Postponed;
    end(10);
    // The return to Default is postponed in turn and becomes the pending profile.
    QCOMPARE(m_switcher->pendingProfile(), QStringLiteral("Default"));
    run(11, QStringLiteral("jet"));
    // The game runs again, so Jet, which is still active, is wanted; the pending return is dropped
    // with no apply.
    QVERIFY(m_switcher->pendingProfile().isEmpty());
    QCOMPARE(m_applied.size(), 1);
}

void TestProfileSwitcher::brokenAndFailingProfiles()
{
    writeProfile(QStringLiteral("Default"), QByteArray(), 1);
    QDir().mkpath(m_store->folder());
    QFile broken(m_store->path(QStringLiteral("Broken")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // master_gain as a string makes this profile fail to load, so its "jet" never reaches the
    // watch list.
    broken.write("{\"config\": {\"master_gain\": \"x\"}, \"programs\": [\"jet\"]}");
    broken.close();
    writeProfile(QStringLiteral("Heli"), "[\"heli\"]", 2);
    build();
    // A broken profile is never watched for.
    QCOMPARE(m_switcher->programs(), QStringList {"heli"});
    run(10, QStringLiteral("jet"));
    QVERIFY(m_applied.isEmpty());

    // No base: said once, not retried at every scan.
    m_outcome = ProfileSwitcher::Outcome::Failed;
    run(11, QStringLiteral("heli"));
    // The first and only notification carries the applier's message.
    QCOMPARE(m_notifications.size(), 1);
    QVERIFY(m_notifications.last().contains("No base found"));
    m_watcher->scan();
    m_watcher->scan();
    QCOMPARE(m_notifications.size(), 1);
    // Default was never set active and the failed apply sets nothing, so the active profile stays
    // empty.
    QVERIFY(m_switcher->activeProfile().isEmpty());
}

void TestProfileSwitcher::watchedProgramsFollowTheFolder()
{
    writeProfile(QStringLiteral("Jet"), "[\"jet\"]", 3);
    build();
    // No profile lists heli yet, so its start switches nothing.
    run(10, QStringLiteral("heli"));
    QVERIFY(m_applied.isEmpty());
    // A profile for the running program appears: it is seen at the next scan.
    writeProfile(QStringLiteral("Heli"), "[\"heli\"]", 2);
    // reload() rereads the folder and returns the new program list, which the watcher needs in
    // order to look for heli.
    m_watcher->setPrograms(m_switcher->reload());
    // Process 10 was already running before heli was watched; the test expects this scan to switch
    // to Heli all the same.
    m_watcher->scan();
    QCOMPARE(m_applied.size(), 1);
    QCOMPARE(m_applied.last().profile, QStringLiteral("Heli"));
}

QTEST_GUILESS_MAIN(TestProfileSwitcher)
#include "tst_profileswitcher.moc"
