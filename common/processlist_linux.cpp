#include "processlist.h"

#include <QByteArray>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads at most size bytes of a small /proc file; -1 when it cannot be read.
int readSmall(const QByteArray &path, char *buffer, int size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n;
    do {
        n = ::read(fd, buffer, size_t(size));
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return n < 0 ? -1 : int(n);
}

// Plain POSIX calls: the list is read once a second for as long as the program runs, so it
// allocates nothing per entry beyond the result.
class LinuxProcessList : public ProcessList
{
public:
    QVector<qint64> ids() override
    {
        QVector<qint64> result;
        DIR *dir = ::opendir("/proc");
        if (!dir)
            return result;
        result.reserve(512);
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] < '1' || name[0] > '9')
                continue;
            qint64 id = 0;
            bool digits = true;
            for (const char *c = name; *c; ++c) {
                if (*c < '0' || *c > '9' || id > (qint64(1) << 40)) {
                    digits = false;
                    break;
                }
                id = id * 10 + (*c - '0');
            }
            if (digits)
                result.append(id);
        }
        ::closedir(dir);
        return result;
    }

    bool names(qint64 id, Names *out) override
    {
        const QByteArray base = "/proc/" + QByteArray::number(id);
        char buffer[4096];
        int n = readSmall(base + "/comm", buffer, 64);
        if (n < 0)
            return false;
        while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\0'))
            --n;
        out->command = QString::fromUtf8(buffer, n);
        // The first argument ends at the first NUL; a kernel thread has none.
        n = readSmall(base + "/cmdline", buffer, int(sizeof buffer));
        out->executable.clear();
        if (n > 0) {
            int length = 0;
            while (length < n && buffer[length] != '\0')
                ++length;
            out->executable = QString::fromUtf8(buffer, length);
        }
        return true;
    }
};

} // namespace

std::unique_ptr<ProcessList> ProcessList::create()
{
    return std::make_unique<LinuxProcessList>();
}
