/*
 * Keeps a mirror of the record and compares it, parameter by parameter, with what the base runs,
 * then publishes whether anything is unsent and whether applied values are unstored. The record's
 * parameterChanged signal updates the mirror and one flag per change, and changesFinished closes a
 * batch. By its origin, the batch becomes what the base runs or what it stored, or it is only
 * republished. markSent, markStored and markLinkLost come from the link. A per-index flag vector
 * with a running count answers differs() and the unsent question without rescanning, and compare()
 * alone keeps the count equal to the number of true flags.
 */
#include "basestate.h"

#include "configlog.h"
#include "deviceconfig.h"
#include "parametercatalogue.h"

// Starting m_active as a copy of m_record makes every flag correctly false, matching
// m_differingCount's initial zero.
BaseState::BaseState(DeviceConfig *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_record(ConfigSnapshot::fromConfig(*config))
    , m_active(m_record)
    , m_differing(size_t(kConfigParameterCount), false)
{
    connect(m_config, &BaseConfig::parameterChanged, this, &BaseState::onParameterChanged);
    connect(m_config, &BaseConfig::changesFinished, this,
        [this](BaseConfig::ChangeOrigin origin, int) { onChangesFinished(origin); });
    // The firmware version goes into the mirror without a comparison or a publish.
    connect(m_config, &BaseConfig::firmwareChanged, this,
        [this](const QString &version) { m_record.firmwareVersion = version; });
}

QVector<int> BaseState::differingParameters() const
{
    QVector<int> list;
    // m_differingCount equals the number of true flags, so the reservation fits the result
    // exactly.
    list.reserve(m_differingCount);
    for (int i = 0; i < kConfigParameterCount; ++i)
        if (m_differing[size_t(i)])
            list.append(i);
    return list;
}

bool BaseState::differs(int index) const
{
    // Indices outside the catalogue answer false instead of reading past the vector.
    return index >= 0 && index < kConfigParameterCount && m_differing[size_t(index)];
}

void BaseState::onParameterChanged(int index, BaseConfig::ChangeOrigin origin)
{
    if (index < 0 || index >= kConfigParameterCount)
        return;
    // Only the first change of a batch takes the snapshot; m_batchSeen stays true until
    // onChangesFinished, so later changes cannot overwrite the before-state with half-taken
    // values.
    if (m_config->isInBatch() && !m_batchSeen) {
        m_batchSeen = true;
        if (origin == BaseConfig::ChangeOrigin::ActiveConfig && m_linkNew) {
            m_beforeBatch = m_record;
            // This runs before take() and compare() below, so it lists what was unsent before the
            // reported configuration touched anything.
            m_unsentBeforeBatch = differingParameters();
        }
    }
    m_record.take(*m_config, index);
    compare(index);
    // Values of a batch are judged together when it ends.
    if (!m_config->isInBatch())
        publish();
}

void BaseState::onChangesFinished(BaseConfig::ChangeOrigin origin)
{
    // Read and cleared before the switch, so every origin ends the batch, including the
    // ActiveConfig case that returns early.
    const bool seen = m_batchSeen;
    m_batchSeen = false;
    switch (origin) {
    case BaseConfig::ChangeOrigin::ActiveConfig: {
        // Edits that were never sent and that this configuration replaced are kept aside, so
        // that the window can ask instead of dropping them; a configuration read back while the
        // link stays up (Revert, Reset) replaces them as asked.
        if (m_linkNew && seen) {
            m_displaced.clear();
            // Example: parameter 5 was unsent at 10 and the base reports 7; m_beforeBatch gives
            // "10", the record now "7", so (5, "10") is kept. Had the base reported 10, nothing
            // would be kept.
            for (int index : qAsConst(m_unsentBeforeBatch)) {
                const QByteArray edit = m_beforeBatch.json(index);
                if (edit != m_record.json(index))
                    m_displaced.append({index, edit});
            }
        }
        // Later reported configurations (Revert, Reset) replace edits without keeping them, until
        // markLinkLost sets this again.
        m_linkNew = false;
        m_unsentBeforeBatch.clear();
        m_beforeBatch = ConfigSnapshot();
        // setActive recompares every parameter and publishes, which is why this case returns
        // instead of reaching the publish below.
        setActive(m_record);
        // Emitted after setActive, so listeners already see the new flags and answers.
        if (!m_displaced.isEmpty())
            Q_EMIT editsDisplaced(m_displaced.size());
        return;
    }
    case BaseConfig::ChangeOrigin::StoredConfig:
        // The window shows what the base stored; it runs something else, maybe.
        m_stored = m_record;
        m_haveStored = true;
        break;
    case BaseConfig::ChangeOrigin::User:
    case BaseConfig::ChangeOrigin::File:
        break;
    }
    publish();
}

void BaseState::setActive(const ConfigSnapshot &values)
{
    m_active = values;
    m_haveActive = true;
    compareAll();
    Q_EMIT activeChanged();
    publish();
}

void BaseState::markSent()
{
    // The record becomes both what was sent and what runs; setActive's full comparison then clears
    // every flag.
    m_sent = m_record;
    m_haveSent = true;
    setActive(m_record);
}

void BaseState::markStored()
{
    // With no known running configuration, nothing can be marked as stored.
    if (!m_haveActive)
        return;
    m_stored = m_active;
    m_haveStored = true;
    publish();
}

void BaseState::markLinkLost()
{
    m_linkNew = true;
}

int BaseState::restoreDisplacedEdits()
{
    Edits edits;
    // Swapping empties m_displaced before writing, so a second call returns 0 and the changes
    // these writes cause see no pending edits.
    edits.swap(m_displaced);
    if (edits.isEmpty())
        return 0;
    int written = 0;
    {
        // One batch: one undo step, judged once.
        const BaseConfig::OriginScope scope(*m_config, BaseConfig::ChangeOrigin::User);
        for (const auto &edit : qAsConst(edits))
            written += ConfigSnapshot::applyValue(*m_config, edit.first, edit.second) ? 1 : 0;
    }
    return written;
}

void BaseState::compareAll()
{
    for (int i = 0; i < kConfigParameterCount; ++i)
        compare(i);
}

void BaseState::compare(int index)
{
    const bool differs = m_record.json(index) != m_active.json(index);
    // Adjusting the count only when a flag flips keeps it equal to the number of true flags.
    if (m_differing[size_t(index)] == differs)
        return;
    m_differing[size_t(index)] = differs;
    m_differingCount += differs ? 1 : -1;
}

void BaseState::publish()
{
    // True only while the base runs exactly what was last sent and that is not known to be stored;
    // a stored copy equal to active clears it.
    const bool applied = m_haveSent && m_haveActive && m_active == m_sent
        && !(m_haveStored && m_stored == m_active);
    const bool unsent = m_differingCount > 0;
    // Every answer is current before anyone hears of it.
    const bool unsentChanged = unsent != m_shownUnsent;
    const bool appliedChanged = applied != m_appliedNotStored;
    m_shownUnsent = unsent;
    m_appliedNotStored = applied;
    // The log line is built only on the change to unsent and only with debug output on, since it
    // formats every differing parameter.
    if (unsentChanged && unsent && lcConfig().isDebugEnabled())
        logDiffering();
    // changed() goes out on every publish; the two specific signals only when their answer flips.
    Q_EMIT changed();
    if (unsentChanged)
        Q_EMIT unsentChangesChanged(unsent);
    if (appliedChanged)
        Q_EMIT appliedNotStoredChanged(applied);
}

void BaseState::logDiffering() const
{
    QStringList names;
    for (int index : differingParameters())
        names << QStringLiteral("%1 %2 (base %3)")
                     .arg(QString::fromLatin1(parameterInfo(index).name),
                         QString::fromUtf8(m_record.json(index)),
                         QString::fromUtf8(m_active.json(index)));
    qCDebug(lcConfig).noquote() << "Differs from what the base runs:"
                                << names.join(QLatin1String(", "));
}
