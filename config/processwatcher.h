#pragma once
// Watches the process list for the programs the profiles name. Once a second it lists the
// process ids (one directory read on Linux) and reads the names of new ids only, so at rest
// it costs next to nothing; a program that starts or ends is seen within the second.

#include "processlist.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class ProcessWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 1000;

    explicit ProcessWatcher(std::unique_ptr<ProcessList> list, QObject *parent = nullptr);
    ~ProcessWatcher() override;

    // The program names to look for, in any form a profile lists them (see
    // ProfileStore::normalisedProgram). Processes already running that now match are reported
    // as started at the next scan; matches no longer wanted as ended.
    void setPrograms(const QStringList &programs);
    QStringList programs() const { return m_programs; }

    // Scans every kIntervalMs while running (the first scan at once).
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    // One scan now.
    void scan();

    // The wanted (normalised) program that a process with these names runs, or empty.
    // Matches the command line's first word or the kernel's name, ignoring case and ".exe";
    // a kernel name cut at 15 characters matches the beginning of a longer program name.
    static QString match(const QStringList &normalisedPrograms, const ProcessList::Names &names);

Q_SIGNALS:
    // program: the normalised name from the wanted list.
    void started(const QString &program, qint64 id);
    void ended(const QString &program, qint64 id);

private:
    std::unique_ptr<ProcessList> m_list;
    QStringList m_programs; // normalised
    QTimer m_timer;
    // Every id seen at the last scan, with the program it runs (empty: none wanted).
    QHash<qint64, QString> m_known;
};
