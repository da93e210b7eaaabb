/*
 * Resolves the help browser's folders from the executable's location and the user's home folder,
 * and builds cache file names. The profile-name part of a cache name is percent-encoded so the
 * file cannot land outside the cache folder. Every function is static and stateless;
 * cacheFileName() joins cacheFolder() to cacheBaseName().
 */
#include "HelpLocations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace assistantLib {

namespace {

// "%" is encoded along with "/" and "\", so a literal "%2F" in a profile name cannot be mistaken
// for an encoded slash.
bool needsEncoding(QChar c)
{
    return c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20
           || c.unicode() == 0x7f;
}

// Only characters below 0x80 are ever encoded.
QString encoded(QChar c)
{
    // The field is zero-padded to two digits: "/" (0x2f) gives "%2F", and code 0x01 gives "%01".
    return QStringLiteral("%") + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString HelpLocations::applicationFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString HelpLocations::helpFolder()
{
    return applicationFolder() + QStringLiteral("/help");
}

QString HelpLocations::fromApplicationFolder(const QString &path)
{
    // An empty path is returned empty rather than turning into the application folder.
    if (path.isEmpty() || !QFileInfo(path).isRelative())
        return path;
    return QDir::cleanPath(applicationFolder() + QLatin1Char('/') + path);
}

QString HelpLocations::cacheFolder()
{
    return QDir::homePath() + QStringLiteral("/.assistant");
}

bool HelpLocations::ensureCacheFolder()
{
    return QDir().mkpath(cacheFolder());
}

QString HelpLocations::cacheBaseName(const QString &prefix, const QString &profileName)
{
    QString base = prefix;
    for (const QChar c : profileName)
        base += needsEncoding(c) ? encoded(c) : QString(c);
    // An empty prefix leaves "." and ".." possible: they would name the folder or its parent.
    if (base == QLatin1String(".") || base == QLatin1String(".."))
        base.replace(QLatin1Char('.'), QStringLiteral("%2E"));
    return base;
}

QString HelpLocations::cacheFileName(const QString &prefix, const QString &profileName)
{
    // QDir::separator() is the native separator, so the prefix and profile name follow a backslash
    // on Windows.
    return cacheFolder() + QDir::separator() + cacheBaseName(prefix, profileName);
}

} // namespace assistantLib
