#pragma once
// Fields of a /proc/PID/stat file (Linux), as the kernel writes them.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The fields that follow the parenthesised command name (which may hold spaces): element 0 is
// the file's field 3 (state), so field N is element N - 3. Empty when the file cannot be read.
inline QList<QByteArray> procStatFields(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).split(' ');
}
