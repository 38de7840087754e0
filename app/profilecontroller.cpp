/*
 * Routes every profile switch through one apply step, whether it is made by hand or by the
 * switcher. That step picks the path: through the window while its link to the base is connected,
 * otherwise over USB. The step also guards edits not yet applied: a hidden window postpones the
 * switch, and a visible one asks the user. The controller owns the store and the switcher and
 * keeps a cached profile list that reload() refreshes. Once startWatching() has created the
 * process watcher, reload() also hands it the program names the switcher returns.
 */
#include "profilecontroller.h"

#include "applog.h"
#include "mainwindow.h"
#include "processwatcher.h"
#include "usbprofileapply.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPushButton>

ProfileController::ProfileController(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_store(folder)
    , m_switcher(new ProfileSwitcher(&m_store, this))
    , m_folderWatcher(new QFileSystemWatcher(this))
{
    // Automatic switches go through the same apply step with byHand false, so a kept window
    // answers "apply later" and the switcher receives Postponed.
    m_switcher->setApplier(
        [this](const ProfileStore::Profile &profile, const QString &reason, QString *message) {
            return apply(profile, reason, false, message);
        });
    connect(m_switcher, &ProfileSwitcher::activeProfileChanged, this,
        &ProfileController::activeProfileChanged);
    connect(m_switcher, &ProfileSwitcher::notification, this, &ProfileController::notification);
    // inotify: nothing runs while the folder does not change.
    connect(
        m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &ProfileController::reload);
    // Fills m_profiles and watches the folder at construction, so profiles() is valid before the
    // first directoryChanged.
    reload();
}

ProfileController::~ProfileController() = default;

void ProfileController::watchFolder()
{
    // Nothing is created before the first profile is saved; a folder made later is picked up
    // when the menus open (they read the folder again).
    const QString folder = m_store.folder();
    // The folder is added only once and only when it exists; a missing folder is tried again on
    // every reload.
    if (!m_folderWatcher->directories().contains(folder) && QDir(folder).exists())
        m_folderWatcher->addPath(folder);
}

void ProfileController::reload()
{
    // Watching comes first so a folder created since the last reload is watched from now on.
    watchFolder();
    m_profiles = m_store.list();
    // The switcher rereads its rules and returns the programs they name; a watcher not yet created
    // gets them in startWatching instead.
    const QStringList programs = m_switcher->reload();
    if (m_watcher)
        m_watcher->setPrograms(programs);
    Q_EMIT profilesChanged();
}

void ProfileController::setWindow(MainWindow *window)
{
    m_window = window;
    if (!window)
        return;
    // The window's changes were applied or discarded: a waiting switch goes ahead.
    connect(window, &MainWindow::unappliedChangesChanged, m_switcher, [this](bool unapplied) {
        if (!unapplied)
            m_switcher->retryPending();
    });
}

MainWindow *ProfileController::window() const
{
    return m_window;
}

void ProfileController::startWatching()
{
    // A second call does nothing, so at most one watcher exists.
    if (m_watcher)
        return;
    m_watcher = new ProcessWatcher(ProcessList::create(), this);
    connect(m_watcher, &ProcessWatcher::started, m_switcher, &ProfileSwitcher::programStarted);
    connect(m_watcher, &ProcessWatcher::ended, m_switcher, &ProfileSwitcher::programEnded);
    // The program list is set before start so the first scan already knows what to look for.
    m_watcher->setPrograms(m_switcher->programs());
    m_watcher->start();
}

bool ProfileController::isWatching() const
{
    return m_watcher && m_watcher->isRunning();
}

bool ProfileController::switchTo(const QString &name, QString *message)
{
    ProfileStore::Profile profile;
    if (!m_store.find(name, &profile)) {
        *message = QStringLiteral("There is no profile named \"%1\".").arg(name);
        return false;
    }
    // Broken profiles are refused before any window or USB work is tried.
    if (profile.broken) {
        *message
            = QStringLiteral("The profile \"%1\" is broken: %2").arg(profile.name, profile.problem);
        return false;
    }
    const ProfileSwitcher::Outcome outcome
        = apply(profile, QStringLiteral("chosen by hand"), true, message);
    // Kept by the user's own answer: an empty message, nothing more to say.
    if (outcome != ProfileSwitcher::Outcome::Applied)
        return false;
    // Recorded as active only after Applied; Postponed and Failed leave the active profile as it
    // was.
    m_switcher->setActiveProfile(profile.name);
    return true;
}

ProfileSwitcher::Outcome ProfileController::apply(
    const ProfileStore::Profile &profile, const QString &reason, bool byHand, QString *message)
{
    MainWindow *window = m_window;
    // No window, or a window without a link, sends the profile over USB instead.
    if (window && window->isLinkConnected()) {
        if (window->hasUnappliedChanges()) {
            // A hidden window cannot show the question, so the switch is postponed and the message
            // says why.
            if (!window->isVisible()) {
                *message = QStringLiteral("The profile \"%1\" waits (%2): the configurator has "
                                          "changes that were not applied to the base.")
                               .arg(profile.name, reason);
                return ProfileSwitcher::Outcome::Postponed;
            }
            QMessageBox box(QMessageBox::Question, QStringLiteral("Switch profile"),
                QStringLiteral("The profile \"%1\" is to be applied (%2), but the window has "
                               "changes that were not applied to the base.\n\nDiscard them and "
                               "apply the profile?")
                    .arg(profile.name, reason),
                QMessageBox::NoButton, window);
            box.setObjectName(QLatin1String(kPendingQuestionName));
            QPushButton *discard
                = box.addButton(QStringLiteral("Discard and apply"), QMessageBox::AcceptRole);
            QPushButton *keep
                = box.addButton(byHand ? QStringLiteral("Keep my changes")
                                       : QStringLiteral("Keep my changes, apply later"),
                    QMessageBox::RejectRole);
            // Keep is both the default and the Escape button, so Enter, Escape or closing the box
            // keeps the edits; only the Discard button goes on.
            box.setDefaultButton(keep);
            box.setEscapeButton(keep);
            box.exec();
            if (box.clickedButton() != discard) {
                // By hand, keeping leaves *message as the caller passed it, so an empty message
                // tells the caller the user chose this.
                if (!byHand)
                    *message = QStringLiteral("The profile \"%1\" waits until the window's "
                                              "changes are applied or discarded.")
                                   .arg(profile.name);
                return ProfileSwitcher::Outcome::Postponed;
            }
            // The link may have gone while the question was open.
            if (!window || !window->isLinkConnected())
                return apply(profile, reason, byHand, message);
        }
        // The window fills *message itself; its result maps straight to Applied or Failed.
        return window->applyProfile(profile, message) ? ProfileSwitcher::Outcome::Applied
                                                      : ProfileSwitcher::Outcome::Failed;
    }
    qCInfo(lcApp).noquote() << "Applying the profile" << profile.name << "over USB";
    // Over USB the profile's file path is handed to UsbProfileApply, and its result maps the same
    // way.
    return UsbProfileApply::apply(profile.path, QString(), message)
        ? ProfileSwitcher::Outcome::Applied
        : ProfileSwitcher::Outcome::Failed;
}
