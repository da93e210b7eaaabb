#pragma once
// A file made a mount point, as a file bind-mounted into a container is: it reads and writes as
// ever, but no rename may replace it (EBUSY), and a rename over it is how a save through a
// temporary file commits. The mount is made in a mount namespace of the test's own, made
// private first, so that it never shows outside the test and goes with the process whatever
// happens; the namespace belongs to the calling thread, the one that then saves. Making it needs
// the right to mount (root): isActive() says whether it was made.

#include <QByteArray>
#include <QFile>
#include <QString>

#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif

class FileBindMount
{
public:
    explicit FileBindMount(const QString &file) : path(QFile::encodeName(file))
    {
#if defined(__linux__)
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        active = ownNamespace && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
#endif
    }
    ~FileBindMount()
    {
#if defined(__linux__)
        if (active)
            ::umount2(path.constData(), MNT_DETACH);
#endif
    }

    FileBindMount(const FileBindMount &) = delete;
    FileBindMount &operator=(const FileBindMount &) = delete;

    bool isActive() const { return active; }

private:
    QByteArray path;
    bool active = false;
};
