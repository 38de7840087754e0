/*
 * Picks the profile that the running programs call for and asks an applier callback to apply it,
 * reporting the result through signals. reload builds one rule per usable profile from the store.
 * programStarted and programEnded keep the running list and call evaluate. evaluate prefers the
 * most recently started program that has a rule; when none runs, it returns from an automatic
 * switch to "Default" or to the profile that was active before. m_pending holds a postponed target
 * and m_failed a target not to try again until the next event.
 */
#include "profileswitcher.h"

#include "configlog.h"

ProfileSwitcher::ProfileSwitcher(ProfileStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Builds the rules at once, so events that arrive before any explicit reload are matched.
    reload();
}

// Only profiles that are not broken and list programs get a rule. Their names are normalised, with
// empties and duplicates dropped. Clearing m_failed lets a profile that failed before be tried
// again. The return value is the union to hand to the process watcher. Nothing is evaluated here.
QStringList ProfileSwitcher::reload()
{
    m_profiles = m_store->list();
    m_rules.clear();
    for (const ProfileStore::Profile &p : qAsConst(m_profiles)) {
        if (p.broken || p.programs.isEmpty())
            continue;
        Rule rule;
        rule.profile = p;
        for (const QString &program : p.programs) {
            const QString n = ProfileStore::normalisedProgram(program);
            if (!n.isEmpty() && !rule.programs.contains(n))
                rule.programs << n;
        }
        m_rules.append(rule);
    }
    m_failed.clear();
    return programs();
}

// Union in rule order; the first occurrence of each name is kept.
QStringList ProfileSwitcher::programs() const
{
    QStringList all;
    for (const Rule &rule : m_rules)
        for (const QString &p : rule.programs)
            if (!all.contains(p))
                all << p;
    return all;
}

// A manual choice drops any postponed target and the failure memo. The change signal fires only
// when the name differs.
void ProfileSwitcher::setActiveProfile(const QString &name)
{
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        Q_EMIT pendingChanged(QString());
    }
    m_failed.clear();
    if (name == m_active)
        return;
    m_active = name;
    Q_EMIT activeProfileChanged(name);
}

// Pausing drops the postponed target; resuming clears the failure memo and decides again from what
// runs now.
void ProfileSwitcher::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged(paused);
    if (paused) {
        if (!m_pending.isEmpty()) {
            m_pending.clear();
            Q_EMIT pendingChanged(QString());
        }
        return;
    }
    m_failed.clear();
    evaluate(QStringLiteral("automatic switching resumed"));
}

// Passes the reason recorded when the switch was postponed; evaluate builds the rest of the
// message again.
void ProfileSwitcher::retryPending()
{
    if (!m_pending.isEmpty())
        evaluate(m_pendingReason);
}

// An id already known is ignored, so a repeated report does not move the program to "started
// last". m_order only grows, so a later start always has a higher order.
void ProfileSwitcher::programStarted(const QString &program, qint64 id)
{
    for (const Running &r : qAsConst(m_running))
        if (r.id == id)
            return;
    Running r;
    r.id = id;
    r.program = program;
    r.order = ++m_order;
    m_running.append(r);
    m_failed.clear();
    qCInfo(lcConfig).noquote() << "Program started:" << program << id;
    evaluate(QStringLiteral("%1 started").arg(program));
}

// Ids never reported as started are ignored and trigger no decision.
void ProfileSwitcher::programEnded(const QString &program, qint64 id)
{
    bool known = false;
    for (int i = 0; i < m_running.size(); ++i) {
        if (m_running.at(i).id == id) {
            m_running.remove(i);
            known = true;
            break;
        }
    }
    if (!known)
        return;
    m_failed.clear();
    qCInfo(lcConfig).noquote() << "Program ended:" << program << id;
    // Another instance of the same program still running keeps its profile.
    evaluate(QStringLiteral("%1 ended").arg(program));
}

// Keeps the running program with the highest order that some rule lists; among rules the first in
// store order wins. Example: A (order 1, profile "Alpha"), C (order 2, no rule) and B (order 3,
// profile "Beta") give "Beta" with B.
const ProfileSwitcher::Rule *ProfileSwitcher::ruleForRunning(const Running **running) const
{
    const Rule *best = nullptr;
    const Running *bestRunning = nullptr;
    for (const Running &r : m_running) {
        if (bestRunning && r.order < bestRunning->order)
            continue;
        for (const Rule &rule : m_rules) {
            if (rule.programs.contains(r.program)) {
                best = &rule;
                bestRunning = &r;
                break;
            }
        }
    }
    if (running)
        *running = bestRunning;
    return best;
}

// Exact-case lookup; the pointer is valid until the next reload replaces m_profiles.
const ProfileStore::Profile *ProfileSwitcher::profileNamed(const QString &name) const
{
    for (const ProfileStore::Profile &p : m_profiles)
        if (p.name == name)
            return &p;
    return nullptr;
}

void ProfileSwitcher::evaluate(const QString &why)
{
    if (m_paused)
        return;
    const Running *running = nullptr;
    const Rule *rule = ruleForRunning(&running);
    QString target;
    QString reason = why;
    if (rule) {
        target = rule->profile.name;
        // Avoids naming the program twice. Example: why "sim started" adds nothing, but "tool
        // ended" gets "; sim runs".
        if (!why.startsWith(running->program + QLatin1Char(' ')))
            reason += QStringLiteral("; %1 runs").arg(running->program);
        // Programs of other profiles that run too: the last started wins, and the user is told.
        QStringList others;
        for (const Running &r : m_running) {
            if (&r == running || rule->programs.contains(r.program))
                continue;
            for (const Rule &o : m_rules) {
                if (o.programs.contains(r.program)) {
                    const QString text
                        = QStringLiteral("%1 (profile \"%2\")").arg(r.program, o.profile.name);
                    if (!others.contains(text))
                        others << text;
                    break;
                }
            }
        }
        if (!others.isEmpty())
            reason += QStringLiteral("; %1 started after %2, and the program started last wins")
                          .arg(running->program, others.join(QStringLiteral(", ")));
    } else {
        // Without an earlier automatic switch, the profile that is active is left alone.
        if (!m_switchedAutomatically)
            return;
        // "Default" is preferred when it exists; otherwise the profile active before the first
        // automatic switch.
        target = profileNamed(QLatin1String(ProfileStore::kDefaultName))
            ? QString::fromLatin1(ProfileStore::kDefaultName)
            : m_before;
        reason += QStringLiteral("; no program of a profile runs");
        if (target.isEmpty()) {
            // Nothing to return to: the base keeps the game's profile.
            m_switchedAutomatically = false;
            return;
        }
    }

    // Already active: no apply is needed. For a return to the profile the user chose, automatic
    // mode ends here.
    if (target == m_active) {
        if (!m_pending.isEmpty()) {
            m_pending.clear();
            Q_EMIT pendingChanged(QString());
        }
        if (!rule)
            m_switchedAutomatically = false;
        return;
    }
    // A target that failed is not tried again until an event clears m_failed: a start, an end, a
    // reload, a manual choice or a resume.
    if (target == m_failed)
        return;

    const ProfileStore::Profile *profile = profileNamed(target);
    QString message;
    Outcome outcome = Outcome::Failed;
    if (!profile)
        message = QStringLiteral("There is no profile named \"%1\" any more.").arg(target);
    else if (profile->broken)
        message = QStringLiteral("The profile \"%1\" is broken: %2").arg(target, profile->problem);
    else if (!m_applier)
        message = QStringLiteral("Nothing can apply profiles here.");
    else
        outcome = m_applier(*profile, reason, &message);

    switch (outcome) {
    case Outcome::Applied:
        // m_before is taken only on the first automatic switch, so going from one game's profile
        // to another still returns to the profile before both.
        if (rule && !m_switchedAutomatically) {
            m_switchedAutomatically = true;
            m_before = m_active;
        } else if (!rule) {
            m_switchedAutomatically = false;
            m_before.clear();
        }
        m_failed.clear();
        if (!m_pending.isEmpty()) {
            m_pending.clear();
            Q_EMIT pendingChanged(QString());
        }
        m_active = target;
        qCInfo(lcConfig).noquote() << "Profile" << target << "applied:" << reason;
        Q_EMIT activeProfileChanged(target);
        Q_EMIT notification(QStringLiteral("Profile \"%1\" applied").arg(target),
            QStringLiteral("Because %1.").arg(reason));
        break;
    case Outcome::Postponed: {
        const bool changed = m_pending != target;
        m_pending = target;
        // Stores why rather than reason, since the rest of the reason is rebuilt when retryPending
        // runs evaluate again. Notifying only when the target changes keeps repeated decisions
        // from sending repeated messages.
        m_pendingReason = why;
        if (changed) {
            Q_EMIT pendingChanged(target);
            Q_EMIT notification(QStringLiteral("Profile \"%1\" waits").arg(target),
                message.isEmpty()
                    ? QStringLiteral("Because %1. It is applied once the window's changes "
                                     "are applied or discarded.")
                          .arg(reason)
                    : message);
        }
        break;
    }
    case Outcome::Failed:
        m_failed = target;
        qCWarning(lcConfig).noquote() << "Profile" << target << "not applied:" << message;
        Q_EMIT notification(QStringLiteral("Profile \"%1\" not applied").arg(target), message);
        break;
    }
}
