#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without ever waiting for a peer, then keeps the descriptor only for a regular file
// (or a character device, when allowed). Blocking is switched back on, so that reads and
// writes behave as on any file.
int openRegular(const QByteArray &path, int flags, bool deviceAllowed = false)
{
    if (path.isEmpty())
        return -1;
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (deviceAllowed && S_ISCHR(st.st_mode)))) {
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

bool isCharacterDevice(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

namespace RegularFile {

Kind kindOf(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR || path.isEmpty()) ? Kind::Missing : Kind::Other;
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

bool readAll(const QString &name, QByteArray *bytes, qint64 maxBytes)
{
    bytes->clear();
    const int fd = openRegular(QFile::encodeName(name), O_RDONLY);
    if (fd < 0)
        return false;
    // Asked of the open file, so that the size belongs to what is read.
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > maxBytes) {
        ::close(fd);
        return false;
    }
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0 && bytes->size() + n > maxBytes) {
            // Grown since it was opened.
            ok = false;
            break;
        }
        if (n > 0) {
            bytes->append(chunk, static_cast<int>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

std::FILE *openStream(const QString &name, const char *mode)
{
    const bool writing = std::strchr(mode, 'w') != nullptr;
    const QByteArray path = QFile::encodeName(name);
    // A writer looks before it opens, so that what it may not write to is never truncated.
    if (writing && kindOf(name) == Kind::Other && !isCharacterDevice(path))
        return nullptr;
    const int fd = openRegular(path, writing ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY, writing);
    if (fd < 0)
        return nullptr;
    std::FILE *stream = ::fdopen(fd, mode);
    if (!stream)
        ::close(fd);
    return stream;
}

bool replace(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    return !source.isEmpty() && !target.isEmpty() && ::rename(source.constData(), target.constData()) == 0;
}

QString moveAside(const QString &name, const QString &suffix)
{
    const QByteArray source = QFile::encodeName(name);
    if (source.isEmpty())
        return QString();
    for (int n = 1; n < 1000; ++n) {
        const QString aside = name + suffix + (n > 1 ? QLatin1Char('.') + QString::number(n) : QString());
        const QByteArray target = QFile::encodeName(aside);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return QString();
        // A file system that cannot rename without replacing: look first.
        struct stat st;
        if (::lstat(target.constData(), &st) == 0)
            continue;
        return ::rename(source.constData(), target.constData()) == 0 ? aside : QString();
    }
    return QString();
}

} // namespace RegularFile
