#pragma once
// The help browser's configuration: the loaded profile joined with the user's help settings.
//
// One configuration is registered at a time, in Config::current, from loadConfig() until
// closeHelpBrowser(). Every other help class reads it from there. GUI thread only.
//
// Settings: a default QSettings (no organisation; the file lies where Qt puts it by the
// program's name, see HelpSettingsFile), opened and closed by each operation, each time after
// the file was looked at: a damaged one is set aside and its settings read as absent. The key prefixes are a stored format
// and fixed here, whatever Qt is in use:
//   K = "4.3/"                                  shared by every profile
//   P = "4.3/Profile/<name>/", or "4.3.4/Profile/default/" for the profile named "default"
//   D = "4.3.4/Profile/default/"                the default-profile cache
// K keys: SideBarPage (int), windowGeometry, MainWindowState (QByteArray), FontSize (double),
// RebuildDocDB (bool), windowfont, browserfont (QFont), usewindowfont, usebrowserfont (bool),
// windowwritingsystem, browserwritingsystem (int); a font or FontSize the help could not have
// stored reads as absent (HelpFontSettings.h). P key: Source (QStringList, the open pages).
// D keys: Titles, DocFiles, IndexPages, DocIcons, ImageDirs: parallel string lists in title
// order; DocFiles and IndexPages in stored form ("$DOCPATH$", see HelpProfile).

#include "HelpFontSettings.h"

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace assistantLib {

class HelpProfile;

class Config
{
public:
    // Registers itself in Config::current when none is registered.
    Config();
    // Deletes its profile; clears the registration when it is the registered one.
    ~Config();

    Config(const Config &) = delete;
    Config &operator=(const Config &) = delete;

    // Builds and registers the configuration for a profile file; an empty name selects the
    // default profile. Null on failure, with the reason on Qt's warning output; the registered
    // configuration is then left as it was.
    static Config *loadConfig(const QString &profileFileName);

    void readSettings();
    void writeSettings();
    // Stores RebuildDocDB alone: once the caches are rebuilt the next start must know, whether
    // or not the help window is ever closed.
    void writeRebuildFlag();
    // writeSettings(), then writeDefaultProfile() with this configuration's profile.
    void saveAll();

    static bool hasStoredDefaultProfile();
    void readDefaultProfile();
    // Only the default profile is cached: nothing happens while this configuration's own
    // profile was read from a file.
    void writeDefaultProfile(HelpProfile *profile);

    QString startPage() const;
    QStringList openPages() const;
    QStringList docFileList() const;
    QStringList docTitleList() const;
    QString indexPageOf(const QString &title) const;
    // The icons the profile names, from its pictures or a file; a file larger than
    // maxPictureBytes, like one that cannot be read, gives no icon.
    static constexpr qint64 maxPictureBytes = 16 * 1024 * 1024;
    QPixmap imageFor(const QString &title) const;
    QPixmap appIcon() const;
    QString windowTitle() const;
    QString aboutMenuText() const;
    QString aboutPage() const;
    QString manualPath() const;
    // Directories in which pages look for images; computed once, on the first call.
    QStringList searchPaths();
    HelpFontSettings fonts() const { return fontSettings; }
    QString currentProfileName() const;
    QByteArray windowGeometry() const { return windowGeometryBytes; }
    QByteArray mainWindowState() const { return windowStateBytes; }

    static Config *current;

    HelpProfile *helpProfile = nullptr; // owned
    QString homePage;
    QStringList pagesAtExit;
    QByteArray windowStateBytes;
    QByteArray windowGeometryBytes;
    double browserPointSize = 0;
    int sideBarTab = 0;
    bool sideBarHidden = false;
    bool rebuildCaches = true;
    HelpFontSettings fontSettings;

private:
    QStringList imageSearchPaths;
};

} // namespace assistantLib
