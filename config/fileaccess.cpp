/*
 * POSIX helpers that read and write configuration files without blocking on special files and
 * without replacing existing files. readRegularFile checks the file type before and after opening,
 * then reads with a growing buffer capped by maxSize. writeIntoStream writes only into a FIFO or
 * character device that already exists. createFileExclusively writes a new file under a name that
 * must not exist yet, trying to have the whole content written before the name appears. Descriptor
 * closes descriptors on scope exit, and errors come back as text through an optional QString.
 */
#include "fileaccess.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's message for errno is decoded from the local 8-bit encoding.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// error may be null. The return value is always false, so callers can write return fail(...).
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket");
    // This case appears only after lstat, or after ELOOP from O_NOFOLLOW.
    if (S_ISLNK(mode))
        return QStringLiteral("it is a link");
    return QStringLiteral("it is not a regular file");
}

// Closes the descriptor on every road out.
class Descriptor
{
public:
    // Takes ownership of fd; a negative value is kept but never closed.
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Partial writes are continued and EINTR is retried. A zero-byte write is reported as ENOSPC so
// that the loop cannot spin, and empty data returns true at once.
bool writeAll(int fd, const QByteArray &data, QString *error)
{
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(error, systemError(n < 0 ? errno : ENOSPC));
        p += n;
        left -= n;
    }
    return true;
}

// These codes send the caller to its next way of creating the file instead of failing.
bool isMissingFeature(int error)
{
    // No unnamed files or no hard links on this file system (or no /proc).
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS
        || error == EPERM || error == EMLINK || error == ENOENT || error == EXDEV;
}

// The last road, for file systems without hard links: the file appears under its name while
// it is written, so a crash may leave it cut off (its reader then refuses it).
CreateResult createInPlace(const QByteArray &target, const QByteArray &data, QString *error)
{
    // O_CREAT with O_EXCL fails with EEXIST on any existing name, symbolic links included, so
    // nothing is overwritten. The 0666 mode is reduced by the umask.
    const Descriptor fd(
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EEXIST)
            return CreateResult::NameTaken;
        fail(error, systemError(errno));
        return CreateResult::Failed;
    }
    if (!writeAll(fd.get(), data, error)) {
        ::unlink(target.constData());
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

} // namespace

PathKind pathKind(const QString &path)
{
    struct stat st;
    // stat follows links, and any failure, not only a missing name, is reported as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::Regular;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    // FIFOs and character devices are the kinds that writeIntoStream accepts; block devices and
    // sockets are Other.
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))
        return PathKind::Stream;
    return PathKind::Other;
}

bool readRegularFile(
    const QString &path, qint64 maxSize, QByteArray *data, QString *error, bool followLinks)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening: opening a device may have effects of its own.
    struct stat st;
    // With followLinks false, lstat sees the link itself, which then fails the regular-file test.
    const int statted
        = followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (statted != 0)
        return fail(error, systemError(errno));
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegular(st.st_mode));
    // Non-blocking and checked again once open: the name may have been replaced meanwhile.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const Descriptor fd(::open(native.constData(), flags));
    if (fd.get() < 0)
        return fail(error, errno == ELOOP ? notRegular(S_IFLNK) : systemError(errno));
    if (::fstat(fd.get(), &st) != 0)
        return fail(error, systemError(errno));
    if (!S_ISREG(st.st_mode))
        return fail(error, notRegular(st.st_mode));
    // The size check is made before any read, so a file whose reported size is too large is
    // refused without reading it.
    if (st.st_size > maxSize)
        return fail(error, QStringLiteral("it is too large"));
    QByteArray bytes;
    // The buffer is one byte larger than the reported size, so a file that grew shows up as a full
    // buffer. For example, with st_size 100, a read of 100 followed by 0 ends with done equal to
    // 100.
    bytes.resize(int(st.st_size) + 1);
    qint64 done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxSize)
                return fail(error, QStringLiteral("it is too large"));
            // Growth is capped at maxSize+1. For example, done equal to 101 grows the buffer to
            // min(maxSize+1, 4298), and a full buffer of maxSize+1 bytes is refused at the check
            // above.
            bytes.resize(int(std::min<qint64>(maxSize + 1, done * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error, systemError(errno));
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxSize)
        return fail(error, QStringLiteral("it is too large"));
    bytes.resize(int(done));
    if (data)
        *data = std::move(bytes);
    return true;
}

bool writeIntoStream(const QString &path, const QByteArray &data, QString *error)
{
    // No O_CREAT, no O_TRUNC: only what is there is written into.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(error, systemError(errno));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return fail(error, systemError(errno));
    // The type is checked on the opened descriptor, so a name replaced after the caller looked at
    // it is refused.
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        return fail(error, QStringLiteral("it is no longer a FIFO or a device"));
    return writeAll(fd.get(), data, error);
}

CreateResult createFileExclusively(const QString &path, const QByteArray &data, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());

    // An unnamed file in the folder, given its name once complete; linking never replaces.
    {
        // O_TMPFILE creates an unnamed file in the folder. It closes with the descriptor at the
        // end of this block unless it was linked.
        const Descriptor fd(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (fd.get() >= 0) {
            if (!writeAll(fd.get(), data, error))
                return CreateResult::Failed;
            char self[64];
            // linkat through /proc/self/fd gives the unnamed file its name and fails with EEXIST
            // rather than overwrite.
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd.get());
            if (::linkat(AT_FDCWD, self, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
                return CreateResult::Created;
            if (errno == EEXIST)
                return CreateResult::NameTaken;
            // Only errors that indicate a missing feature fall through to the named temporary
            // file; any other error fails here.
            if (!isMissingFeature(errno)) {
                fail(error, systemError(errno));
                return CreateResult::Failed;
            }
        } else if (!isMissingFeature(errno)) {
            fail(error, systemError(errno));
            return CreateResult::Failed;
        }
    }

    // A named temporary file, linked under the name, then removed.
    QByteArray temporary = folder + "/.tavik-new-XXXXXX";
    const Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        fail(error, systemError(errno));
        return CreateResult::Failed;
    }
    ::fchmod(fd.get(), 0644);
    if (!writeAll(fd.get(), data, error)) {
        ::unlink(temporary.constData());
        return CreateResult::Failed;
    }
    const int linked = ::link(temporary.constData(), target.constData());
    // errno is saved before unlink, which may change it.
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return CreateResult::Created;
    if (linkError == EEXIST)
        return CreateResult::NameTaken;
    if (!isMissingFeature(linkError)) {
        fail(error, systemError(linkError));
        return CreateResult::Failed;
    }
    // Writing in place is reached only when hard links are unavailable on this file system.
    return createInPlace(target, data, error);
}
