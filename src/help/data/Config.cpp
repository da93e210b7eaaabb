/*
 * Holds the help browser's configuration: the window, font, sidebar and open-page settings, plus a
 * HelpProfile that the Config owns and that lists the documents, their icons, index pages and
 * image folders. loadConfig builds a Config from one of two sources, either the cached default
 * profile or a parsed profile file, and only then reads settings, because some keys depend on the
 * profile's name. Keys use three prefixes: K for settings the whole browser shares, P for each
 * profile and D for the cached default profile. Each read or write reopens the settings file
 * through openSettings, so no handle outlives a call; when the file is unusable, reads give
 * fallbacks and writes are dropped.
 */
#include "Config.h"

#include "DocuParser320.h"
#include "HelpProfile.h"
#include "HelpSettingsFile.h"
#include "RegularFile.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QObject>
#include <QSettings>
#include <QUrl>

namespace assistantLib {

// Only the first Config sets this, and only that one's destructor clears it; later instances just
// warn.
Config *Config::current = nullptr;

namespace {

// The settings keys begin with the version of the help browser whose settings they are, not
// with that of the Qt in use: the numbers are part of the stored format.
const int settingsMajor = 4;
const int settingsMinor = 3;
const int defaultProfilePatch = 4;

// With the constants below this gives "4.3", so K is "4.3/", D is "4.3.4/Profile/default/" and a
// profile named "x" gets "4.3/Profile/x/".
QString settingsVersion()
{
    return QString::number(settingsMajor) + QLatin1Char('.') + QString::number(settingsMinor);
}

QString settingsPrefix() // K
{
    return settingsVersion() + QLatin1Char('/');
}

QString defaultProfilePrefix() // D
{
    return settingsVersion() + QLatin1Char('.') + QString::number(defaultProfilePatch)
           + QStringLiteral("/Profile/default/");
}

// Only the name "default" uses the patch-level prefix; an empty name, from a missing profile,
// gives "4.3/Profile//".
QString profilePrefix(const QString &profileName) // P
{
    if (profileName == QLatin1String("default"))
        return defaultProfilePrefix();
    return settingsVersion() + QStringLiteral("/Profile/") + profileName + QLatin1Char('/');
}

const QString imageResourceFolder = QStringLiteral(":/davirurad/assistant/images/");

// A name among the help browser's pictures, else a file path (with or without "file:").
QPixmap imageNamed(const QString &name)
{
    // A resource picture wins over a file with the same name.
    if (QFile::exists(imageResourceFolder + name))
        return QPixmap(imageResourceFolder + name);
    QString path = name;
    if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    // A profile names the file: only a regular one is read, so that a pipe cannot block.
    QByteArray bytes;
    QPixmap image;
    // When readAll reports failure the pixmap stays null, so callers get an empty image and no
    // error.
    if (RegularFile::readAll(path, &bytes, Config::maxPictureBytes))
        image.loadFromData(bytes);
    return image;
}

// The help settings, or none while their file can be neither used nor set aside (then every
// setting reads as absent and nothing is written). Opened by its name, the file the default
// constructor writes: that constructor would also read the organisation-wide and system-wide
// files beside it, which the help never writes and prepare() does not look at.
std::unique_ptr<QSettings> openSettings()
{
    if (!HelpSettingsFile::prepare())
        return nullptr;
    return std::unique_ptr<QSettings>(new QSettings(HelpSettingsFile::path(), QSettings::defaultFormat()));
}

} // namespace

Config::Config()
{
    if (!current)
        current = this;
    else
        qWarning("Multiple configurations not allowed!");
}

Config::~Config()
{
    if (current == this)
        current = nullptr;
    // The Config owns its profile, so a profile taken from loadConfig must not be deleted
    // elsewhere.
    delete helpProfile;
}

Config *Config::loadConfig(const QString &profileFileName)
{
    auto *config = new Config;

    // An empty file name selects the default profile, cached in the settings file.
    if (profileFileName.isEmpty()) {
        // With nothing usable cached, the built-in profile is written first so that
        // readDefaultProfile reads it back. If that write is dropped, the cache check fails again
        // and the built-in contents stay as they are.
        if (!hasStoredDefaultProfile()) {
            config->helpProfile = HelpProfile::createBuiltIn();
            config->writeDefaultProfile(config->helpProfile);
        } else {
            // This profile starts empty; readDefaultProfile fills it from the cache.
            config->helpProfile = new HelpProfile;
        }
        // The profile must be in place before readSettings, whose P keys use its name.
        config->readDefaultProfile();
        config->readSettings();
        return config;
    }

    const QByteArray name = QFile::encodeName(profileFileName);
    if (!QFile::exists(profileFileName)) {
        qWarning("File does not exist: %s", name.constData());
        // Deleting the Config also clears current if this one had set it.
        delete config;
        return nullptr;
    }
    DocuParser *parser = DocuParser::forFile(profileFileName);
    if (!parser) {
        qWarning("Failed to create parser for file: %s", name.constData());
        delete config;
        return nullptr;
    }
    // Files whose format is below ProfileFormat hold no profile and are refused.
    if (parser->format() < ProfileFormat) {
        qWarning("File does not contain profile information");
        delete parser;
        delete config;
        return nullptr;
    }
    QFile file(profileFileName);
    // A damaged profile still gives what was read before the error; the user learns why the
    // rest is missing.
    if (!parser->parseFile(&file))
        qWarning("Errors in profile %s:\n%s", name.constData(), parser->errorProtocol().toLocal8Bit().constData());
    // The profile is taken even after parse errors, and the parser is handed to it below rather
    // than deleted.
    HelpProfile *profile = static_cast<DocuParser320 *>(parser)->takeProfile();
    if (!profile) {
        qWarning("Config::loadConfig(), no profile in: %s", name.constData());
        delete parser;
        delete config;
        return nullptr;
    }
    // Marking it FileProfile makes writeDefaultProfile refuse, so a loaded file never overwrites
    // the cached default profile.
    profile->kind = HelpProfile::FileProfile;
    profile->parser = parser;
    config->helpProfile = profile;
    config->readSettings();
    return config;
}

void Config::readSettings()
{
    const QString k = settingsPrefix();
    const QString p = profilePrefix(currentProfileName());

    // Only the default profile falls back to the toolkit's own documentation index when it names
    // no start page.
    homePage = helpProfile ? helpProfile->properties.value(QStringLiteral("startpage")) : QString();
    if (homePage.isEmpty() && currentProfileName() == QLatin1String("default"))
        homePage = QLibraryInfo::location(QLibraryInfo::DocumentationPath) + QStringLiteral("/html/index.html");

    const QFont applicationFont = QGuiApplication::font();
    const std::unique_ptr<QSettings> settings = openSettings();
    // Every read goes through this, so a missing settings file yields each key's fallback.
    auto value = [&settings](const QString &key, const QVariant &fallback = QVariant()) {
        return settings ? settings->value(key, fallback) : fallback;
    };
    pagesAtExit = value(p + QStringLiteral("Source")).toStringList();
    sideBarTab = value(k + QStringLiteral("SideBarPage"), 0).toInt();
    windowGeometryBytes = value(k + QStringLiteral("windowGeometry")).toByteArray();
    windowStateBytes = value(k + QStringLiteral("MainWindowState")).toByteArray();
    // Defaults to true, so caches are rebuilt when no flag was ever stored.
    rebuildCaches = value(k + QStringLiteral("RebuildDocDB"), true).toBool();
    // A font the help could not have stored counts as absent (HelpFontSettings.h); the next
    // save writes what is used instead.
    auto storedFont = [&](const QString &key) {
        const QFont font = value(k + key, applicationFont).value<QFont>();
        return HelpFontSettings::isChoosable(font) ? font : applicationFont;
    };
    fontSettings.windowFont = storedFont(QStringLiteral("windowfont"));
    fontSettings.browserFont = storedFont(QStringLiteral("browserfont"));
    // Read after browserFont because the size check below depends on that font's family.
    browserPointSize = value(k + QStringLiteral("FontSize"), applicationFont.pointSizeF()).toDouble();
    if (!HelpFontSettings::isChoosablePointSize(browserPointSize, fontSettings.browserFont.family()))
        browserPointSize = applicationFont.pointSizeF();
    fontSettings.useWindowFont = value(k + QStringLiteral("usewindowfont"), false).toBool();
    fontSettings.useBrowserFont = value(k + QStringLiteral("usebrowserfont"), false).toBool();
    fontSettings.windowWritingSystem = value(k + QStringLiteral("windowwritingsystem"), int(QFontDatabase::Latin)).toInt();
    fontSettings.browserWritingSystem =
        value(k + QStringLiteral("browserwritingsystem"), int(QFontDatabase::Latin)).toInt();

    // A damaged or pixel-sized value is no point size; the font keeps its own then.
    if (browserPointSize > 0)
        fontSettings.browserFont.setPointSizeF(browserPointSize);
}

void Config::writeSettings()
{
    const QString k = settingsPrefix();
    const QString p = profilePrefix(currentProfileName());

    const std::unique_ptr<QSettings> settings = openSettings();
    // Without a settings file nothing is written, and the values stay only in memory.
    if (!settings)
        return;
    // Only the open pages are stored per profile; the other keys are shared by all profiles.
    settings->setValue(p + QStringLiteral("Source"), pagesAtExit);
    settings->setValue(k + QStringLiteral("SideBarPage"), sideBarTab);
    settings->setValue(k + QStringLiteral("windowGeometry"), windowGeometryBytes);
    settings->setValue(k + QStringLiteral("MainWindowState"), windowStateBytes);
    settings->setValue(k + QStringLiteral("FontSize"), browserPointSize);
    settings->setValue(k + QStringLiteral("RebuildDocDB"), rebuildCaches);
    settings->setValue(k + QStringLiteral("windowfont"), fontSettings.windowFont);
    settings->setValue(k + QStringLiteral("browserfont"), fontSettings.browserFont);
    settings->setValue(k + QStringLiteral("usewindowfont"), fontSettings.useWindowFont);
    settings->setValue(k + QStringLiteral("usebrowserfont"), fontSettings.useBrowserFont);
    settings->setValue(k + QStringLiteral("windowwritingsystem"), fontSettings.windowWritingSystem);
    settings->setValue(k + QStringLiteral("browserwritingsystem"), fontSettings.browserWritingSystem);
}

void Config::writeRebuildFlag()
{
    // Writes just this one key, leaving the other stored settings untouched.
    if (const std::unique_ptr<QSettings> settings = openSettings())
        settings->setValue(settingsPrefix() + QStringLiteral("RebuildDocDB"), rebuildCaches);
}

void Config::saveAll()
{
    writeSettings();
    // Settings are written before the profile; for a file profile the second call writes nothing.
    writeDefaultProfile(helpProfile);
}

bool Config::hasStoredDefaultProfile()
{
    const QString d = defaultProfilePrefix();
    const std::unique_ptr<QSettings> settings = openSettings();
    // All three keys must be present before the entries are examined.
    if (!settings || !settings->contains(d + QStringLiteral("DocFiles")) || !settings->contains(d + QStringLiteral("Titles"))
        || !settings->contains(d + QStringLiteral("ImageDirs")))
        return false;
    // Entries that still begin with the toolkit's documentation path were not written by this
    // cache (it writes "$DOCPATH$" there).
    const QStringList docFiles = settings->value(d + QStringLiteral("DocFiles")).toStringList();
    // One entry that toStoredPath leaves unchanged, such as one already beginning with
    // "$DOCPATH$", is enough; an empty list counts as not cached.
    for (const QString &file : docFiles) {
        if (HelpProfile::toStoredPath(file) == file)
            return true;
    }
    return false;
}

void Config::readDefaultProfile()
{
    if (!helpProfile || !hasStoredDefaultProfile())
        return;

    // The lists are cleared before the settings are reopened, so if that fails the profile is left
    // empty.
    helpProfile->docIcons.clear();
    helpProfile->indexPages.clear();
    helpProfile->imageDirs.clear();
    helpProfile->titleToFile.clear();
    helpProfile->docFiles.clear();

    const QString d = defaultProfilePrefix();
    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return;
    const QStringList titles = settings->value(d + QStringLiteral("Titles")).toStringList();
    const QStringList icons = settings->value(d + QStringLiteral("DocIcons")).toStringList();
    const QStringList indexPages = settings->value(d + QStringLiteral("IndexPages")).toStringList();
    const QStringList imageDirs = settings->value(d + QStringLiteral("ImageDirs")).toStringList();
    const QStringList docFiles = settings->value(d + QStringLiteral("DocFiles")).toStringList();
    helpProfile->properties[QStringLiteral("name")] = QStringLiteral("default");

    // The five lists pair up by position, and the shortest one bounds the loop: three titles with
    // two icons load only two documents.
    const int count = std::min({titles.size(), icons.size(), indexPages.size(), imageDirs.size(), docFiles.size()});
    for (int i = 0; i < count; ++i) {
        const QString &title = titles.at(i);
        helpProfile->addDocIcon(title, icons.at(i));
        helpProfile->addDocIndexPage(title, HelpProfile::fromStoredPath(indexPages.at(i)));
        helpProfile->addDocImageDir(title, imageDirs.at(i));
        helpProfile->addDocFile(HelpProfile::fromStoredPath(docFiles.at(i)), title);
    }
}

void Config::writeDefaultProfile(HelpProfile *profile)
{
    // No profile to write, or a file-loaded current profile, means no write at all.
    if (!profile || (helpProfile && helpProfile->kind == HelpProfile::FileProfile))
        return;

    // The prefix comes from the written profile's own name, so a profile that is not named
    // "default" is stored outside the D prefix that readDefaultProfile reads.
    const QString p = profilePrefix(profile->properties.value(QStringLiteral("name")));
    QStringList titles, docFiles, icons, imageDirs, indexPages;
    // Each document adds exactly one entry to each of the five lists, with an empty string for a
    // missing icon, image folder or index page. This keeps the lists aligned position by position,
    // as readDefaultProfile expects.
    for (auto it = profile->titleToFile.cbegin(); it != profile->titleToFile.cend(); ++it) {
        titles << it.key();
        docFiles << HelpProfile::toStoredPath(it.value());
        icons << profile->docIcons.value(it.key());
        imageDirs << profile->imageDirs.value(it.key());
        indexPages << HelpProfile::toStoredPath(profile->indexPages.value(it.key()));
    }

    const std::unique_ptr<QSettings> settings = openSettings();
    if (!settings)
        return;
    settings->setValue(p + QStringLiteral("Titles"), titles);
    settings->setValue(p + QStringLiteral("DocFiles"), docFiles);
    settings->setValue(p + QStringLiteral("IndexPages"), indexPages);
    settings->setValue(p + QStringLiteral("DocIcons"), icons);
    settings->setValue(p + QStringLiteral("ImageDirs"), imageDirs);
}

QString Config::startPage() const
{
    // Set by readSettings; before that call this falls back to the profile's start page.
    if (!homePage.isEmpty())
        return homePage;
    return helpProfile ? helpProfile->properties.value(QStringLiteral("startpage")) : QString();
}

QStringList Config::openPages() const
{
    if (!pagesAtExit.isEmpty())
        return pagesAtExit;
    // Gives a single-entry list, whose entry is empty when there is no profile or start page.
    return QStringList(helpProfile ? helpProfile->properties.value(QStringLiteral("startpage")) : QString());
}

QStringList Config::docFileList() const
{
    return helpProfile ? helpProfile->docFiles : QStringList();
}

QStringList Config::docTitleList() const
{
    // Titles come from the index-page map, so a document without an entry there is not listed.
    return helpProfile ? helpProfile->indexPages.keys() : QStringList();
}

QString Config::indexPageOf(const QString &title) const
{
    return helpProfile ? helpProfile->indexPages.value(title) : QString();
}

QPixmap Config::imageFor(const QString &title) const
{
    return imageNamed(helpProfile ? helpProfile->docIcons.value(title) : QString());
}

QPixmap Config::appIcon() const
{
    return imageNamed(helpProfile ? helpProfile->properties.value(QStringLiteral("applicationicon")) : QString());
}

QString Config::windowTitle() const
{
    const QString title = helpProfile ? helpProfile->properties.value(QStringLiteral("title")) : QString();
    if (title.isEmpty())
        return QObject::tr("Za Zuverodez by Davirurad");
    return title;
}

QString Config::aboutMenuText() const
{
    return helpProfile ? helpProfile->properties.value(QStringLiteral("aboutmenutext")) : QString();
}

QString Config::aboutPage() const
{
    return helpProfile ? helpProfile->properties.value(QStringLiteral("abouturl")) : QString();
}

QString Config::manualPath() const
{
    const QString path = helpProfile ? helpProfile->properties.value(QStringLiteral("assistantdocs")) : QString();
    if (!path.isEmpty())
        return path;
    // Used when the profile names no folder for the manual.
    return QLibraryInfo::location(QLibraryInfo::DocumentationPath) + QStringLiteral("/html");
}

QStringList Config::searchPaths()
{
    // Computed on the first call with a profile and cached after that, so later changes to the
    // profile are not seen. If the result is empty, it is computed again on each call.
    if (!imageSearchPaths.isEmpty() || !helpProfile)
        return imageSearchPaths;
    for (auto it = helpProfile->titleToFile.cbegin(); it != helpProfile->titleToFile.cend(); ++it) {
        const QString folder = QFileInfo(it.value()).absolutePath();
        if (!imageSearchPaths.contains(folder))
            imageSearchPaths << folder;
        // A file /docs/a/index.html with image folder "img" adds /docs/a and /docs/a/img. An empty
        // image folder gives the folder itself, which the check below skips as a duplicate.
        const QString images = QDir::cleanPath(folder + QDir::separator() + helpProfile->imageDirs.value(it.key()));
        if (!imageSearchPaths.contains(images))
            imageSearchPaths << images;
    }
    return imageSearchPaths;
}

QString Config::currentProfileName() const
{
    // With no profile this is empty, which profilePrefix turns into an unnamed profile key.
    return helpProfile ? helpProfile->properties.value(QStringLiteral("name")) : QString();
}

} // namespace assistantLib
