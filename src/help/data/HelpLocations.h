#pragma once
// Where the help browser finds its files on this platform: the one place that knows.
//
// Help folder: "help" beside the executable (QCoreApplication::applicationDirPath()), with the
// documentation in help/<language>/; relative help paths are taken from the executable's folder,
// never from the current directory, so the program finds its help wherever it is started from.
//
// Cache folder: QDir::homePath() + "/.assistant". A cache file is
//   cache folder + native separator + prefix + profile name
// where the profile name comes from a profile file and so is outside input. It is encoded so
// that the file always lies directly in the cache folder: "%", "/", "\" and control characters
// become "%" and two upper-case hex digits of their code (UTF-16 unit); a file name that would
// then be "." or ".." has its dots encoded too ("%2E"). Every other name (letters, digits,
// blanks, dots inside, "-", "_", ...) is kept as it is, so ordinary names keep their files.

#include <QString>

namespace assistantLib {

class HelpLocations
{
public:
    // The executable's folder.
    static QString applicationFolder();
    // applicationFolder() + "/help".
    static QString helpFolder();
    // A relative path taken from the executable's folder (cleaned); an absolute one unchanged.
    static QString fromApplicationFolder(const QString &path);

    static QString cacheFolder();
    // Creates the cache folder when it is missing; false when it cannot.
    static bool ensureCacheFolder();
    // The cache file for a prefix (such as "indexdb40.") and a profile name.
    static QString cacheFileName(const QString &prefix, const QString &profileName);
    // The file-name part of cacheFileName(): prefix + encoded profile name.
    static QString cacheBaseName(const QString &prefix, const QString &profileName);
};

} // namespace assistantLib
