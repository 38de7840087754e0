#pragma once
// The one owner of what the window knows about the base's configuration: what the base last
// reported as active (or was last sent to it, so what it runs), what this window last sent, and
// what is known to be stored. It keeps a mirror of the record, updated per change, and answers
// which parameters differ from what the base runs, whether anything is unsent, and whether the
// base runs applied values it has not stored (it loses them at its next power cycle).
//
// Fed by the record's own change signals (a reported active or stored configuration is a batch
// of that origin) and, through its slots, by the link: values sent, values stored, link lost.
// Before any configuration is known the window's starting values stand in for the base's, so
// an edit or an import made before a base connects still counts as unsent.

#include "baseconfig.h"
#include "configsnapshot.h"

#include <QObject>
#include <QPair>
#include <QVector>

#include <vector>

class DeviceConfig;

class BaseState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool unsent READ hasUnsentChanges NOTIFY unsentChangesChanged)
    Q_PROPERTY(bool appliedNotStored READ isAppliedNotStored NOTIFY appliedNotStoredChanged)

public:
    explicit BaseState(DeviceConfig *config, QObject *parent = nullptr);

    // A configuration the base runs is known (it reported one, or values were sent to it).
    bool hasActive() const { return m_haveActive; }
    // What the base runs; before hasActive(), the values the window started with.
    const ConfigSnapshot &active() const { return m_active; }
    bool hasStored() const { return m_haveStored; }
    const ConfigSnapshot &stored() const { return m_stored; }
    bool hasSent() const { return m_haveSent; }
    const ConfigSnapshot &sent() const { return m_sent; }
    // The record's values, kept current with every change.
    const ConfigSnapshot &record() const { return m_record; }

    // Parameter indices, in declaration order, whose window value differs from active().
    QVector<int> differingParameters() const;
    bool differs(int index) const;
    // As last published: while a reported configuration is being taken in, its values differ
    // from the base's old ones until the batch ends, and whoever redraws meanwhile (the title
    // follows the name) must not show that as unsent.
    bool hasUnsentChanges() const { return m_shownUnsent; }
    // The base runs values this window applied and they are not known to be stored.
    bool isAppliedNotStored() const { return m_appliedNotStored; }

    // Edits the window held when a base's configuration replaced them after the link came
    // (back): (parameter index, the window's value as ConfigSnapshot::json gives it).
    using Edits = QVector<QPair<int, QByteArray>>;
    const Edits &displacedEdits() const { return m_displaced; }
    // Writes the displaced edits back into the record as one user's edit; they then differ from
    // the base's values. Returns the number written.
    int restoreDisplacedEdits();
    void dropDisplacedEdits() { m_displaced.clear(); }

public Q_SLOTS:
    // The record's values reached the base (Apply, Store, a dialog): it runs them now.
    void markSent();
    // The base stored what it runs.
    void markStored();
    // The link went: the next configuration reported is judged against the window's edits.
    void markLinkLost();

Q_SIGNALS:
    // Any answer may have changed (coalesced: once per edit or per batch).
    void changed();
    // What the base runs changed (the markers re-read the base's values).
    void activeChanged();
    void unsentChangesChanged(bool unsent);
    void appliedNotStoredChanged(bool appliedNotStored);
    // A configuration reported after the link came (back) replaced edits that were never sent;
    // displacedEdits() holds them until restored or dropped.
    void editsDisplaced(int count);

private:
    void onParameterChanged(int index, BaseConfig::ChangeOrigin origin);
    void onChangesFinished(BaseConfig::ChangeOrigin origin);
    void setActive(const ConfigSnapshot &values);
    void compareAll();
    void compare(int index);
    void publish();
    void logDiffering() const;

    DeviceConfig *m_config;
    ConfigSnapshot m_record;
    ConfigSnapshot m_active;
    ConfigSnapshot m_sent;
    ConfigSnapshot m_stored;
    bool m_haveActive = false;
    bool m_haveSent = false;
    bool m_haveStored = false;

    std::vector<bool> m_differing;
    int m_differingCount = 0;
    bool m_appliedNotStored = false;
    bool m_shownUnsent = false;

    // The next reported configuration is the first since the link came (back).
    bool m_linkNew = true;
    // The record and its unsent parameters as they were before the batch now running.
    bool m_batchSeen = false;
    ConfigSnapshot m_beforeBatch;
    QVector<int> m_unsentBeforeBatch;
    Edits m_displaced;
};
