#pragma once
// The running processes, as far as the automatic switching of profiles needs them: their ids,
// and for one id the names it runs under. Behind a small interface with a Linux
// implementation (/proc); a test can give its own list.

#include <QString>
#include <QVector>

#include <memory>

class ProcessList
{
public:
    struct Names
    {
        // The kernel's short name (at most 15 characters on Linux; Wine sets it to the
        // Windows program's file name).
        QString command;
        // The first word of the command line, as the program was started (a path; under
        // Wine a Windows path such as "C:\Games\Sim.exe"); empty when unknown.
        QString executable;
    };

    virtual ~ProcessList() = default;
    // Ids of the processes running now, in no particular order.
    virtual QVector<qint64> ids() = 0;
    // False when the process has gone (or cannot be read).
    virtual bool names(qint64 id, Names *out) = 0;

    // The platform's list of this machine's processes.
    static std::unique_ptr<ProcessList> create();
};
