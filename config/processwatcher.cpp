#include "processwatcher.h"

#include "profilestore.h"

#include <QSet>

#include <utility>

namespace {

// The kernel keeps this many characters of a process's name.
constexpr int kKernelNameLength = 15;

} // namespace

ProcessWatcher::ProcessWatcher(std::unique_ptr<ProcessList> list, QObject *parent)
    : QObject(parent)
    , m_list(std::move(list))
{
    m_timer.setInterval(kIntervalMs);
    // A second's precision is all the switching needs; let the system bundle the wake-ups.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ProcessWatcher::scan);
}

ProcessWatcher::~ProcessWatcher() = default;

void ProcessWatcher::setPrograms(const QStringList &programs)
{
    QStringList normalised;
    for (const QString &p : programs) {
        const QString n = ProfileStore::normalisedProgram(p);
        if (!n.isEmpty() && !normalised.contains(n))
            normalised << n;
    }
    if (normalised == m_programs)
        return;
    m_programs = normalised;
    // Processes that matched a program no longer wanted are ended now; the others keep their
    // match, and every other process is looked at again with the new list at the next scan.
    const QHash<qint64, QString> known = std::exchange(m_known, {});
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        if (m_programs.contains(it.value()))
            m_known.insert(it.key(), it.value());
        else
            Q_EMIT ended(it.value(), it.key());
    }
}

void ProcessWatcher::start()
{
    if (m_timer.isActive())
        return;
    scan();
    m_timer.start();
}

void ProcessWatcher::stop()
{
    m_timer.stop();
}

QString ProcessWatcher::match(
    const QStringList &normalisedPrograms, const ProcessList::Names &names)
{
    if (normalisedPrograms.isEmpty())
        return QString();
    const QString executable = ProfileStore::normalisedProgram(names.executable);
    const QString command = ProfileStore::normalisedProgram(names.command);
    const QString commandFolded = names.command.toCaseFolded();
    for (const QString &wanted : normalisedPrograms) {
        if ((!executable.isEmpty() && wanted == executable) || wanted == command)
            return wanted;
        if (names.command.size() == kKernelNameLength
            && (wanted.startsWith(commandFolded)
                || (wanted + QStringLiteral(".exe")).startsWith(commandFolded)))
            return wanted;
    }
    return QString();
}

void ProcessWatcher::scan()
{
    // With nothing to look for, not even the list is read.
    if (m_programs.isEmpty()) {
        m_known.clear();
        return;
    }
    const QVector<qint64> ids = m_list->ids();
    QSet<qint64> current;
    current.reserve(ids.size());
    for (qint64 id : ids)
        current.insert(id);

    // Gone first, so that a game that ends and another that starts in the same second are
    // reported in that order.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (current.contains(it.key())) {
            ++it;
            continue;
        }
        const QString program = it.value();
        const qint64 id = it.key();
        it = m_known.erase(it);
        if (!program.isEmpty())
            Q_EMIT ended(program, id);
    }
    for (qint64 id : ids) {
        if (m_known.contains(id))
            continue;
        ProcessList::Names names;
        // A process that ended between the two reads is not remembered; it is gone.
        if (!m_list->names(id, &names))
            continue;
        const QString program = match(m_programs, names);
        m_known.insert(id, program);
        if (!program.isEmpty())
            Q_EMIT started(program, id);
    }
}
