#pragma once
// The profiles of one running configurator: the folder, the automatic switching (in the tray)
// and the one way a profile reaches the base. With the window connected to the base the
// profile goes through the window (its backup and Apply, so the window shows it at once);
// otherwise over USB as "-config" does. Edits not applied are never discarded without asking:
// with the window open the user is asked, otherwise the switch waits and says so.

#include "profileswitcher.h"

#include <QObject>
#include <QPointer>

#include <memory>

class MainWindow;
class ProcessWatcher;
class QFileSystemWatcher;
class QWidget;

class ProfileController : public QObject
{
    Q_OBJECT

public:
    // folder: the profiles' folder; empty for the user's.
    explicit ProfileController(const QString &folder = QString(), QObject *parent = nullptr);
    ~ProfileController() override;

    ProfileStore *store() { return &m_store; }
    ProfileSwitcher *switcher() { return m_switcher; }
    QVector<ProfileStore::Profile> profiles() const { return m_profiles; }
    QString activeProfile() const { return m_switcher->activeProfile(); }

    void setWindow(MainWindow *window);
    MainWindow *window() const;

    // Starts the automatic switching (the process watcher).
    void startWatching();
    bool isWatching() const;
    // The object name of the question asked when a switch meets edits not applied.
    static constexpr const char *kPendingQuestionName = "box_profile_pending_edits";

    // A switch by hand (the tray's menu, the window's). False with the reason in *message
    // (empty when the user chose to keep the window's changes).
    bool switchTo(const QString &name, QString *message);

public Q_SLOTS:
    // Reads the folder again (it changed, or the manage dialog changed it).
    void reload();

Q_SIGNALS:
    void profilesChanged();
    void activeProfileChanged(const QString &name);
    void notification(const QString &title, const QString &text);

private:
    ProfileSwitcher::Outcome apply(
        const ProfileStore::Profile &profile, const QString &reason, bool byHand, QString *message);
    void watchFolder();

    ProfileStore m_store;
    ProfileSwitcher *m_switcher;
    ProcessWatcher *m_watcher = nullptr;
    QFileSystemWatcher *m_folderWatcher;
    QVector<ProfileStore::Profile> m_profiles;
    QPointer<MainWindow> m_window;
};
