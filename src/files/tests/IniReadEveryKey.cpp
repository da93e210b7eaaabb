// Not a test of its own: reads every key of INI files with QSettings, as the program's readers
// would, with a small bound on the memory the process may take, so that a test can hand Qt the
// files the settings guard lets by and see whether Qt stays within it.
//
// usage: ini_read_every_key <latin1|utf8> <megabytes> < list of files, one a line
//   latin1 reads as a QSettings object left to its own default, utf8 after setIniCodec("UTF-8").
// One line per file read: the number of values Qt made into objects read from bytes (see
// ObjectsReadFromBytes.h). A file that makes Qt ask for more memory than the bound ends
// the run with "out of memory: <file>" and status 2.
//
// It is built without the sanitizers in every build: the address sanitizer reserves terabytes
// of address space at start, which no bound on the address space would leave it.

#include "ObjectsReadFromBytes.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The address space the process holds now: the shared libraries and what they set up.
long long addressSpaceInUse()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    long long pages = 0;
    if (!statm)
        return -1;
    if (std::fscanf(statm, "%lld", &pages) != 1)
        pages = -1;
    std::fclose(statm);
    return pages < 0 ? -1 : pages * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "latin1") != 0 && std::strcmp(argv[1], "utf8") != 0)) {
        std::fprintf(stderr, "usage: %s <latin1|utf8> <megabytes> < list of files\n", argv[0]);
        return 1;
    }
    const bool utf8 = std::strcmp(argv[1], "utf8") == 0;
    const long long inUse = addressSpaceInUse();
    if (inUse < 0) {
        std::perror("/proc/self/statm");
        return 1;
    }
    const rlim_t limit = rlim_t(inUse + std::atoll(argv[2]) * 1024 * 1024);
    const rlimit bound = {limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) {
        std::perror("setrlimit");
        return 1;
    }

    QTextStream names(stdin);
    QString name;
    while (names.readLineInto(&name)) {
        try {
            QSettings settings(name, QSettings::IniFormat);
            if (utf8)
                settings.setIniCodec("UTF-8");
            std::printf("%d\n", objectsInEveryKey(settings));
            std::fflush(stdout);
        } catch (const std::bad_alloc &) {
            std::printf("out of memory: %s\n", qPrintable(name));
            return 2;
        }
    }
    return 0;
}
