#pragma once
// The automatic switching of profiles: decides which profile the base should run from the
// programs that run (as ProcessWatcher reports them), and has it applied.
//
// - A program a profile lists starts: that profile is applied.
// - Programs of several profiles run: the one started last wins, and the notification says so.
// - The last such program ends: "Default" is applied if there is such a profile, otherwise the
//   profile that was active before the first automatic switch.
// - Paused: nothing is applied; resuming applies what the running programs ask for.
// - The applier may postpone (the window has edits not applied): the switch is kept pending
//   and tried again by retryPending().
// Broken profiles are never applied.

#include "profilestore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ProfileSwitcher : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Applied,
        Postponed, // not now: retryPending() tries again
        Failed, // with a message; tried again when the running programs change
    };
    // Applies the profile (named as the store lists it); reason says why, for the user.
    // Fills *message on failure.
    using Applier = std::function<Outcome(
        const ProfileStore::Profile &profile, const QString &reason, QString *message)>;

    explicit ProfileSwitcher(ProfileStore *store, QObject *parent = nullptr);

    void setApplier(Applier applier) { m_applier = std::move(applier); }

    // Reads the profiles again (after a change in the folder); returns the programs to watch.
    QStringList reload();
    QStringList programs() const;

    // The profile the base runs as far as this program knows (empty: unknown).
    QString activeProfile() const { return m_active; }
    // A switch made by hand (the tray's menu, the window): recorded as the active profile.
    void setActiveProfile(const QString &name);

    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);

    // The profile waiting to be applied (empty: none).
    QString pendingProfile() const { return m_pending; }
    void retryPending();

public Q_SLOTS:
    // From ProcessWatcher: program is the normalised name.
    void programStarted(const QString &program, qint64 id);
    void programEnded(const QString &program, qint64 id);

Q_SIGNALS:
    void activeProfileChanged(const QString &name);
    void pausedChanged(bool paused);
    void pendingChanged(const QString &name);
    // A short text for the user: which profile and why.
    void notification(const QString &title, const QString &text);

private:
    struct Running
    {
        qint64 id = 0;
        QString program;
        quint64 order = 0; // larger: started later
    };
    struct Rule
    {
        ProfileStore::Profile profile;
        QStringList programs; // normalised
    };

    // The profile whose program started last, or empty; *program receives that program.
    const Rule *ruleForRunning(const Running **running) const;
    const ProfileStore::Profile *profileNamed(const QString &name) const;
    void evaluate(const QString &why);

    ProfileStore *m_store;
    Applier m_applier;
    QVector<Rule> m_rules;
    QVector<ProfileStore::Profile> m_profiles;
    QVector<Running> m_running;
    quint64 m_order = 0;
    QString m_active;
    // Set by the first automatic switch: the profile to return to when no program runs.
    bool m_switchedAutomatically = false;
    QString m_before;
    bool m_paused = false;
    QString m_pending;
    QString m_pendingReason;
    // The last target that failed: not tried again until the running programs change.
    QString m_failed;
};
