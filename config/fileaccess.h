#pragma once
// Files whose names come from outside (a folder's listing, the command line) may be a FIFO, a
// device, a folder or a link to any of them. Opening a FIFO to read blocks until a writer
// comes, and replacing one with a regular file breaks whoever reads it; these helpers read only
// regular files without ever blocking, write into a FIFO or a device instead of replacing it,
// and create a file under a name only while nothing has that name.

#include <QByteArray>
#include <QString>

// What a path names, links followed.
enum class PathKind {
    Missing, // nothing (or a dangling link)
    Regular, // a regular file
    Folder,
    Stream, // a FIFO or a character device: written into, never replaced
    Other, // a socket, a block device
};
PathKind pathKind(const QString &path);

// Reads a regular file of at most maxSize bytes into *data. Never blocks: a FIFO, a device or a
// folder is refused with a reason, as is a link when followLinks is false.
bool readRegularFile(
    const QString &path, qint64 maxSize, QByteArray *data, QString *error, bool followLinks = true);

// Writes data into a FIFO or a character device at path; opening waits for a FIFO's reader, as
// a shell's redirection does.
bool writeIntoStream(const QString &path, const QByteArray &data, QString *error);

enum class CreateResult { Created, NameTaken, Failed };
// Creates a regular file at path holding data, whole or not at all, and only while nothing has
// that name: another process creating the same name at the same time gets NameTaken, never
// replaces the file. A crash midway leaves no file under path.
CreateResult createFileExclusively(const QString &path, const QByteArray &data, QString *error);
