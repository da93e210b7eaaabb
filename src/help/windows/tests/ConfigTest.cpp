// The help configuration: its settings keys (a stored format), the default-profile cache and
// loading a profile file, including the files it must refuse.

#include "Config.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpProfile.h"
#include "HelpSettingsFile.h"
#include "PipeWaits.h"
#include "StderrCapture.h"
#include "StoredFonts.h"
#include "TestFiles.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace assistantLib;

class ConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initHelpResources(); }
    void init();
    void cleanup();

    void settingsKeysAreStoredAsWritten();
    void settingsRoundTrip();
    void sourceIsKeptPerProfile();
    void absentSettingsTakeTheirDefaults();
    void damagedSettingsDoNotBreakTheLoad();
    void damagedSettingsFileIsSetAside_data();
    void damagedSettingsFileIsSetAside();
    void settingsFileThatCannotBeSetAsideIsNeitherReadNorWritten();
    void settingsWithOddFontsAreKept();
    void handWrittenNotesKeepTheSettings();
    void fontsTheHelpCannotStoreCountAsAbsent_data();
    void fontsTheHelpCannotStoreCountAsAbsent();
    void filesBesideTheHelpsOwnAreNotRead_data();
    void filesBesideTheHelpsOwnAreNotRead();

    void firstRunStoresTheBuiltInProfile();
    void storedDefaultOnRawDocumentationPathsCountsAsAbsent();
    void shortestCacheListDecides();
    void fileProfileIsNeverCached();

    void unusableProfileLeavesTheConfigurationAlone_data();
    void unusableProfileLeavesTheConfigurationAlone();
    void damagedProfileLoadsWhatItCanAndSaysSo();
    void secondConfigurationIsRefused();

    void pagesAndTitles();
    void imagesAndSearchPaths();
    void iconOverTheCapIsNone_data();
    void iconOverTheCapIsNone();
    void settingsFileOverTwoGiBIsSetAside();

private:
    // The content in a file of that name, in a folder made for it, or a named pipe there when
    // the content is empty.
    static bool placeContentOrPipe(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).path());
        if (content.isEmpty())
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        return HelpDocTree::writeFile(path, content);
    }

    Config *loadFileProfile(const QString &name)
    {
        return Config::loadConfig(HelpDocTree::writeProfile(dir.path(), name));
    }

    std::unique_ptr<QTemporaryDir> tmp;
    QDir dir;
};

void ConfigTest::init()
{
    tmp.reset(new QTemporaryDir);
    dir = QDir(tmp->path());
    QSettings().clear();
    QVERIFY(!Config::current);
}

void ConfigTest::cleanup()
{
    delete Config::current;
    QVERIFY(!Config::current);
    QSettings().clear();
}

void ConfigTest::settingsKeysAreStoredAsWritten()
{
    Config *config = loadFileProfile("kalvoro");
    QVERIFY(config);
    config->pagesAtExit = QStringList({"file:/a.html", "file:/b.html"});
    config->sideBarTab = 2;
    config->windowGeometryBytes = "geometry";
    config->windowStateBytes = "state";
    config->browserPointSize = 13.5;
    config->rebuildCaches = false;
    config->fontSettings.useWindowFont = true;
    config->fontSettings.useBrowserFont = true;
    config->fontSettings.windowWritingSystem = QFontDatabase::Greek;
    config->fontSettings.browserWritingSystem = QFontDatabase::Cyrillic;
    config->writeSettings();

    // The keys begin with the help browser's settings version, not with that of this Qt.
    QSettings settings;
    QCOMPARE(settings.value("4.3/Profile/kalvoro/Source").toStringList(), config->pagesAtExit);
    QCOMPARE(settings.value("4.3/SideBarPage").toInt(), 2);
    QCOMPARE(settings.value("4.3/windowGeometry").toByteArray(), QByteArray("geometry"));
    QCOMPARE(settings.value("4.3/MainWindowState").toByteArray(), QByteArray("state"));
    QCOMPARE(settings.value("4.3/FontSize").toDouble(), 13.5);
    QCOMPARE(settings.value("4.3/RebuildDocDB").toBool(), false);
    QVERIFY(settings.contains("4.3/windowfont"));
    QVERIFY(settings.contains("4.3/browserfont"));
    QCOMPARE(settings.value("4.3/usewindowfont").toBool(), true);
    QCOMPARE(settings.value("4.3/usebrowserfont").toBool(), true);
    QCOMPARE(settings.value("4.3/windowwritingsystem").toInt(), int(QFontDatabase::Greek));
    QCOMPARE(settings.value("4.3/browserwritingsystem").toInt(), int(QFontDatabase::Cyrillic));
    QCOMPARE(settings.allKeys().size(), 12);
}

void ConfigTest::settingsRoundTrip()
{
    Config *config = loadFileProfile("kalvoro");
    QFont windowFont("DejaVu Sans", 11);
    QFont browserFont("DejaVu Serif", 9);
    browserFont.setBold(true);
    config->pagesAtExit = QStringList("file:/x.html");
    config->sideBarTab = 3;
    config->windowGeometryBytes = QByteArray("\x01\x02\x00\xff", 4);
    config->windowStateBytes = "dock";
    config->browserPointSize = 15;
    config->rebuildCaches = false;
    config->fontSettings.windowFont = windowFont;
    config->fontSettings.browserFont = browserFont;
    config->fontSettings.useBrowserFont = true;
    config->writeSettings();
    delete config;

    config = loadFileProfile("kalvoro");
    QCOMPARE(config->pagesAtExit, QStringList("file:/x.html"));
    QCOMPARE(config->openPages(), QStringList("file:/x.html"));
    QCOMPARE(config->sideBarTab, 3);
    QCOMPARE(config->windowGeometry(), QByteArray("\x01\x02\x00\xff", 4));
    QCOMPARE(config->mainWindowState(), QByteArray("dock"));
    QCOMPARE(config->browserPointSize, 15.0);
    QCOMPARE(config->rebuildCaches, false);
    QCOMPARE(config->fonts().windowFont, windowFont);
    // The page font takes the stored point size.
    QCOMPARE(config->fonts().browserFont.family(), browserFont.family());
    QVERIFY(config->fonts().browserFont.bold());
    QCOMPARE(config->fonts().browserFont.pointSizeF(), 15.0);
    QCOMPARE(config->fonts().useBrowserFont, true);
    QCOMPARE(config->fonts().useWindowFont, false);
}

void ConfigTest::sourceIsKeptPerProfile()
{
    Config *config = loadFileProfile("first");
    config->pagesAtExit = QStringList("file:/first.html");
    config->sideBarTab = 1;
    config->writeSettings();
    delete config;

    config = loadFileProfile("second");
    QCOMPARE(config->pagesAtExit, QStringList());
    QCOMPARE(config->sideBarTab, 1); // shared by every profile
    delete config;

    config = Config::loadConfig(QString());
    config->pagesAtExit = QStringList("file:/default.html");
    config->writeSettings();
    QCOMPARE(QSettings().value("4.3.4/Profile/default/Source").toStringList(), QStringList("file:/default.html"));
    QCOMPARE(QSettings().value("4.3/Profile/first/Source").toStringList(), QStringList("file:/first.html"));
}

void ConfigTest::absentSettingsTakeTheirDefaults()
{
    Config *config = loadFileProfile("kalvoro");
    const QFont applicationFont = QApplication::font();
    QCOMPARE(config->sideBarTab, 0);
    QCOMPARE(config->rebuildCaches, true);
    QCOMPARE(config->browserPointSize, applicationFont.pointSizeF());
    QCOMPARE(config->windowGeometry(), QByteArray());
    QCOMPARE(config->fonts().windowFont, applicationFont);
    QCOMPARE(config->fonts().browserFont.family(), applicationFont.family());
    QCOMPARE(config->fonts().windowWritingSystem, int(QFontDatabase::Latin));
    QCOMPARE(config->fonts().browserWritingSystem, int(QFontDatabase::Latin));
    QCOMPARE(config->sideBarHidden, false);
}

void ConfigTest::damagedSettingsDoNotBreakTheLoad()
{
    {
        QSettings settings;
        settings.setValue("4.3/FontSize", "not a number");
        settings.setValue("4.3/SideBarPage", "x");
        settings.setValue("4.3/windowfont", 42);
        settings.setValue("4.3/Profile/kalvoro/Source", 7);
    }
    Config *config = loadFileProfile("kalvoro");
    QVERIFY(config);
    // An unconvertible size is no size the help could have stored: the default's.
    QCOMPARE(config->browserPointSize, QApplication::font().pointSizeF());
    QVERIFY(config->fonts().browserFont.pointSizeF() > 0);
    QCOMPARE(config->sideBarTab, 0);
    // A "Source" that is no list counts as no saved pages.
    QCOMPARE(config->openPages(), QStringList("file:" + dir.filePath("index.html")));
}

// Values Qt reads by allocating what they say, and a pipe: each file must count as absent, be
// set aside whole with one line on the standard error stream, and give way to a fresh file at
// the next save. The lists of two billion elements end the program inside QSettings when Qt
// gets to read them: in the settings' own group at the load, in any other group at the save.
void ConfigTest::damagedSettingsFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a named pipe
    const QByteArray hugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
    const QByteArray hugeStringList = "@Variant(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xff)";
    QTest::newRow("huge list in the settings' group") << QByteArray("[4.3]\nSideBarPage=2\nKey=") + hugeList + "\n";
    QTest::newRow("huge string list in another group") << QByteArray("[4.3]\nSideBarPage=2\n[Other]\nKey=") + hugeStringList + "\n";
    QTest::newRow("as the pages of a profile") << QByteArray("[4.3]\nSideBarPage=2\n[4.3/Profile/kalvoro]\nSource=a, ") + hugeStringList + "\n";
    QTest::newRow("tag spelled with escapes") << QByteArray("[4.3]\nSideBarPage=2\nKey=\\x40Var\"\"iant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    QTest::newRow("a date") << QByteArray("[4.3]\nSideBarPage=2\nKey=@DateTime(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    QTest::newRow("in a line joined across LF CR")
        << QByteArray("[4.3]\nSideBarPage=2\nKey=@Vari\\\n\rant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
    // A file that begins with a byte-order mark is read as UTF-8, whose decoder drops one where a
    // run of text begins.
    QTest::newRow("after a byte-order mark")
        << QByteArray("\xef\xbb\xbf[4.3]\nSideBarPage=2\nKey=\xef\xbb\xbf") + hugeList + "\n";
    // Qt reads hex escapes in either case.
    QTest::newRow("tag and count in upper-case escapes")
        << QByteArray("[4.3]\nSideBarPage=2\nKey=@Varia\\x6Et(\\0\\0\\0\\t\\x7F\\xFF\\xFF\\xFF)\n");
    QTest::newRow("type word in an upper-case escape")
        << QByteArray("[4.3]\nSideBarPage=2\nKey=@Variant(\\0\\0\\0\\x0B\\0\\x7F\\xFF\\xFF\\xFF)\n");
    // A font is the one serialised value the help keeps: one before a list must not vouch for it.
    const QByteArray font = storedFontValue(QStringLiteral("DejaVu Sans"), 10);
    QTest::newRow("a font, then a huge list")
        << QByteArray("[4.3]\nSideBarPage=2\nwindowfont=") + font + "\nKey=" + hugeList + "\n";
    QTest::newRow("a font, then a huge list in the same value")
        << QByteArray("[4.3]\nSideBarPage=2\nKey=") + font + ", " + hugeStringList + "\n";
    QTest::newRow("a pipe") << QByteArray();
}

void ConfigTest::damagedSettingsFileIsSetAside()
{
    QFETCH(QByteArray, content);
    const QString file = QSettings().fileName();
    QSettings().clear(); // no file at all: the object must not write one of its own below
    QFile::remove(file);
    QVERIFY(placeContentOrPipe(file, content));
    const QString profile = HelpDocTree::writeProfile(dir.path(), "kalvoro");

    Config *config = nullptr;
    QByteArray errors;
    QVERIFY(endsWithoutWaitingOnPipe(
        [&] {
            StderrCapture capture;
            config = Config::loadConfig(profile);
            errors = capture.text();
        },
        file));
    QVERIFY(config);
    QCOMPARE(config->sideBarTab, 0);
    QCOMPARE(config->rebuildCaches, true);
    // Set aside whole, beside itself; one line says where.
    const QString aside = file + ".damaged";
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.contains(QFile::encodeName(file)) && errors.contains(QFile::encodeName(aside)), errors.constData());
    QVERIFY(!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
    if (content.isEmpty()) {
        QVERIFY(QFileInfo(aside).exists() && !QFileInfo(aside).isFile());
    } else {
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // The next save writes a fresh file, which the next load reads without a word.
    config->sideBarTab = 3;
    config->rebuildCaches = false;
    config->writeSettings();
    delete config;
    QVERIFY(QFileInfo(file).isFile());
    StderrCapture capture;
    config = Config::loadConfig(profile);
    QCOMPARE(capture.text(), QByteArray());
    QCOMPARE(config->sideBarTab, 3);
    QCOMPARE(config->rebuildCaches, false);
    QFile::remove(aside);
}

// A damaged file whose copy cannot be made (here its ".damaged" name is longer than the file
// system takes, while the name itself, its lock and Qt's temporary file still fit): the help
// starts with its defaults, and nothing it does writes over the file the user may still want.
void ConfigTest::settingsFileThatCannotBeSetAsideIsNeitherReadNorWritten()
{
    const QString application = QCoreApplication::applicationName();
    struct RestoreName
    {
        QString name;
        ~RestoreName() { QCoreApplication::setApplicationName(name); }
    } restore{application};
    // 255 bytes a name: "<name>.conf" takes 248, its temporary file 255, ".damaged" 256.
    QCoreApplication::setApplicationName(QString(243, QLatin1Char('k')));
    const QString file = HelpSettingsFile::path();
    QCOMPARE(QFileInfo(file).fileName().size(), 248);
    const QString folder = QFileInfo(file).path();
    QVERIFY(QDir().mkpath(folder));
    // Dangerous only where Qt reads the other group, which the help does at a save.
    const QByteArray content = "[4.3]\nSideBarPage=2\nRebuildDocDB=false\n[Other]\n"
                               "Key=@Variant(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xff)\n";
    QVERIFY(HelpDocTree::writeFile(file, content));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString profile = HelpDocTree::writeProfile(dir.path(), "kalvoro");

    StderrCapture capture;
    Config *config = Config::loadConfig(profile);
    QVERIFY(config);
    QCOMPARE(config->sideBarTab, 0);
    QCOMPARE(config->rebuildCaches, true);
    config->sideBarTab = 3;
    config->writeSettings();
    config->writeRebuildFlag();
    config->saveAll();
    delete config;
    const QByteArray errors = capture.text();
    QVERIFY2(errors.contains("cannot be moved aside") && errors.contains(QFile::encodeName(file)), errors.constData());
    QCOMPARE(TestFiles::readAll(file), content);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QFile::remove(file));
}

// The organisation-wide file beside the help's own is where a default QSettings falls back to:
// the help never writes it, and reads nothing from it either, a pipe there included.
void ConfigTest::filesBesideTheHelpsOwnAreNotRead_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a named pipe
    QTest::newRow("a setting") << QByteArray("[4.3]\nSideBarPage=2\n");
    QTest::newRow("a pipe") << QByteArray();
}

void ConfigTest::filesBesideTheHelpsOwnAreNotRead()
{
    QFETCH(QByteArray, content);
    const QString own = HelpSettingsFile::path();
    const QString organisationWide = QFileInfo(own).path() + ".conf";
    QDir().mkpath(QFileInfo(own).path());
    QVERIFY(placeContentOrPipe(organisationWide, content));
    const QString profile = HelpDocTree::writeProfile(dir.path(), "kalvoro");

    Config *config = nullptr;
    const bool inTime = endsWithoutWaitingOnPipe(
        [&] {
            config = Config::loadConfig(profile);
            if (config)
                config->writeSettings();
        },
        organisationWide);
    // Gone before anything else here opens a default QSettings.
    QFile::remove(organisationWide);
    QVERIFY(inTime);
    QVERIFY(config);
    QCOMPARE(config->sideBarTab, 0);
    QVERIFY(QFileInfo(own).isFile());
}

// Fonts are the one value Qt keeps serialised in the help's file: with families that make Qt
// quote and escape them, the file is sound and stays where it is.
// Serialised values Qt reads into a number or into nothing, as a note added by hand: the file
// is sound, its settings are read and nothing is set aside.
void ConfigTest::handWrittenNotesKeepTheSettings()
{
    const QString file = QSettings().fileName();
    QSettings().clear();
    QFile::remove(file);
    QVERIFY(placeContentOrPipe(file, "[4.3]\nSideBarPage=2\nnote=\"@Variant(my mic)\"\n"
                                     "count=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"));
    const QString profile = HelpDocTree::writeProfile(dir.path(), "kalvoro");
    StderrCapture capture;
    Config *config = Config::loadConfig(profile);
    QVERIFY(config);
    QCOMPARE(capture.text(), QByteArray());
    QCOMPARE(config->sideBarTab, 2);
    QVERIFY(!QFileInfo::exists(file + ".damaged"));
    delete config;
}

void ConfigTest::settingsWithOddFontsAreKept()
{
    Config *config = loadFileProfile("kalvoro");
    const QFont windowFont(QString::fromUtf8("Sans, \"odd\" = é;"), 11);
    const QFont browserFont(QStringLiteral(" Leading blank"), 9);
    config->fontSettings.windowFont = windowFont;
    config->fontSettings.browserFont = browserFont;
    config->writeSettings();
    delete config;

    StderrCapture capture;
    config = loadFileProfile("kalvoro");
    QCOMPARE(capture.text(), QByteArray());
    QVERIFY(!QFileInfo::exists(QSettings().fileName() + ".damaged"));
    QCOMPARE(config->fonts().windowFont.family(), windowFont.family());
    QCOMPARE(config->fonts().browserFont.family(), browserFont.family());
}

// A font the dialog could not have chosen, nor the zoom made, is taken for absent: the default
// is used, and the next save writes that instead (with a point size of 10000 the help window
// grew to 32767 x 32767 and took gigabytes to lay out; the others left it unreadable).
void ConfigTest::fontsTheHelpCannotStoreCountAsAbsent_data()
{
    QTest::addColumn<QByteArray>("settings"); // below [4.3]
    QTest::addColumn<bool>("windowFontKept");
    QTest::addColumn<bool>("browserFontKept");
    QTest::addColumn<bool>("pointSizeKept");
    const QString family = QStringLiteral("DejaVu Sans");
    const QByteArray window = "usewindowfont=true\nwindowfont=";
    const QByteArray browser = "usebrowserfont=true\nFontSize=10\nbrowserfont=";
    QTest::newRow("window font of 10000 points") << window + storedFontValue(family, 10000) << false << true << true;
    QTest::newRow("window font of 0 points") << window + storedFontValue(family, 0) << false << true << true;
    QTest::newRow("window font of -1 points, no pixel size") << window + storedFontValue(family, -1) << false << true << true;
    QTest::newRow("window font of NaN points") << window + storedFontValue(family, qQNaN()) << false << true << true;
    QTest::newRow("window font of 73 points") << window + storedFontValue(family, 73) << false << true << true;
    QTest::newRow("window font of 100000 pixels") << window + storedFontValue(family, -1, 100000) << false << true << true;
    QTest::newRow("window font of weight 255") << window + storedFontValue(family, 10, -1, 255) << false << true << true;
    QTest::newRow("browser font of 10000 points") << browser + storedFontValue(family, 10000) << true << false << true;
    QTest::newRow("browser font of 100000 pixels") << browser + storedFontValue(family, -1, 100000) << true << false << true;
    QTest::newRow("page size of 10000 points") << QByteArray("FontSize=10000") << true << true << false;
    QTest::newRow("page size of NaN points") << QByteArray("FontSize=nan") << true << true << false;
    QTest::newRow("page size of 0 points") << QByteArray("FontSize=0") << true << true << false;
    // Just outside the dialog's sizes: a size rounded or cut to a whole number would pass.
    QTest::newRow("window font of 5.5 points") << window + storedFontValue(family, 5.5) << false << true << true;
    QTest::newRow("window font of 72.5 points") << window + storedFontValue(family, 72.5) << false << true << true;
    QTest::newRow("browser font of 5.5 points") << browser + storedFontValue(family, 5.5) << true << false << true;
    QTest::newRow("browser font of 72.5 points") << browser + storedFontValue(family, 72.5) << true << false << true;
    QTest::newRow("page size of 5.5 points") << QByteArray("FontSize=5.5") << true << true << false;
    QTest::newRow("page size of 72.5 points") << QByteArray("FontSize=72.5") << true << true << false;
    QTest::newRow("the smallest size the dialog offers")
        << window + storedFontValue(family, 6) + "\nFontSize=6\nbrowserfont=" + storedFontValue(family, 6) << true << true << true;
    QTest::newRow("the largest size the dialog offers")
        << window + storedFontValue(family, 72) + "\nFontSize=72\nbrowserfont=" + storedFontValue(family, 72) << true << true << true;
}

void ConfigTest::fontsTheHelpCannotStoreCountAsAbsent()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, windowFontKept);
    QFETCH(bool, browserFontKept);
    QFETCH(bool, pointSizeKept);
    const QString file = QSettings().fileName();
    QVERIFY(HelpDocTree::writeFile(file, "[4.3]\n" + settings + "\n"));
    const QFont applicationFont = QApplication::font();
    auto storedFont = [&](const char *key) {
        return QSettings().value(QStringLiteral("4.3/") + key, applicationFont).value<QFont>();
    };
    const QFont storedWindowFont = storedFont("windowfont");
    const QFont storedBrowserFont = storedFont("browserfont");
    const double storedSize = QSettings().value("4.3/FontSize", applicationFont.pointSizeF()).toDouble();

    Config *config = loadFileProfile("kalvoro");
    const HelpFontSettings fonts = config->fonts();
    QCOMPARE(fonts.windowFont, windowFontKept ? storedWindowFont : applicationFont);
    QCOMPARE(fonts.browserFont.family(), (browserFontKept ? storedBrowserFont : applicationFont).family());
    QCOMPARE(config->browserPointSize, pointSizeKept ? storedSize : applicationFont.pointSizeF());
    QCOMPARE(fonts.browserFont.pointSizeF(), config->browserPointSize);
    // A sound file: nothing is set aside.
    QVERIFY(!QFileInfo::exists(file + ".damaged"));

    // The next save writes the fonts in use.
    config->writeSettings();
    delete config;
    QCOMPARE(storedFont("windowfont"), fonts.windowFont);
    QCOMPARE(storedFont("browserfont"), fonts.browserFont);
    QCOMPARE(QSettings().value("4.3/FontSize").toDouble(), fonts.browserFont.pointSizeF());
}

void ConfigTest::firstRunStoresTheBuiltInProfile()
{
    QVERIFY(!Config::hasStoredDefaultProfile());
    Config *config = Config::loadConfig(QString());
    QVERIFY(config);
    QCOMPARE(Config::current, config);
    QVERIFY(Config::hasStoredDefaultProfile());

    QSettings settings;
    const QStringList stored = settings.value("4.3.4/Profile/default/DocFiles").toStringList();
    QCOMPARE(stored.size(), 5);
    for (const QString &file : stored)
        QVERIFY2(file.startsWith("$DOCPATH$/html/"), qPrintable(file));
    QCOMPARE(settings.value("4.3.4/Profile/default/Titles").toStringList().first(), QString("Build Tool Manual"));
    QCOMPARE(settings.value("4.3.4/Profile/default/DocIcons").toStringList().first(), QString());
    QCOMPARE(settings.value("4.3.4/Profile/default/ImageDirs").toStringList(), QStringList({"../../gif/", "../../gif/", "../../gif/", "../../gif/", "../../gif/"}));

    // The profile in use is the stored copy, its paths restored.
    const QString html = HelpProfile::documentationPath() + "/html/";
    QCOMPARE(config->currentProfileName(), QString("default"));
    QCOMPARE(config->docTitleList().size(), 5);
    QCOMPARE(config->indexPageOf("Za Zuverodez Manual"), html + "assistant-manual.html");
    QVERIFY(config->docFileList().contains(html + "toolkit.dcf"));
    QCOMPARE(config->helpProfile->kind, int(HelpProfile::BuiltInProfile));
    QCOMPARE(config->startPage(), QDir::cleanPath(HelpProfile::documentationPath()) + "/html/index.html");
}

void ConfigTest::storedDefaultOnRawDocumentationPathsCountsAsAbsent()
{
    const QString raw = HelpProfile::documentationPath() + "/html/old.dcf";
    {
        QSettings settings;
        settings.setValue("4.3.4/Profile/default/Titles", QStringList("Old"));
        settings.setValue("4.3.4/Profile/default/DocFiles", QStringList(raw));
        settings.setValue("4.3.4/Profile/default/ImageDirs", QStringList(""));
    }
    QVERIFY(!Config::hasStoredDefaultProfile());
    Config *config = Config::loadConfig(QString());
    // Built and stored again.
    QCOMPARE(config->docTitleList().size(), 5);
    QVERIFY(!config->docTitleList().contains("Old"));
    QVERIFY(QSettings().value("4.3.4/Profile/default/DocFiles").toStringList().first().startsWith("$DOCPATH$"));
}

void ConfigTest::shortestCacheListDecides()
{
    {
        QSettings settings;
        const QString d = "4.3.4/Profile/default/";
        settings.setValue(d + "Titles", QStringList({"A", "B", "C"}));
        settings.setValue(d + "DocFiles", QStringList({"/doc/a.dcf", "/doc/b.dcf", "/doc/c.dcf"}));
        settings.setValue(d + "IndexPages", QStringList({"/doc/a.html", "/doc/b.html"}));
        settings.setValue(d + "DocIcons", QStringList({"a.png", "b.png", "c.png", "d.png"}));
        settings.setValue(d + "ImageDirs", QStringList({"img", "img", "img"}));
    }
    QVERIFY(Config::hasStoredDefaultProfile());
    Config *config = Config::loadConfig(QString());
    QCOMPARE(config->docTitleList(), QStringList({"A", "B"}));
    QCOMPARE(config->docFileList(), QStringList({"/doc/a.dcf", "/doc/b.dcf"}));
    QCOMPARE(config->helpProfile->docIcons.value("B"), QString("b.png"));
}

void ConfigTest::fileProfileIsNeverCached()
{
    Config *config = loadFileProfile("kalvoro");
    QCOMPARE(config->helpProfile->kind, int(HelpProfile::FileProfile));
    QVERIFY(config->helpProfile->parser);
    config->saveAll();
    QSettings settings;
    QVERIFY(!settings.contains("4.3/Profile/kalvoro/Titles"));
    QVERIFY(!settings.contains("4.3.4/Profile/default/Titles"));
    QVERIFY(settings.contains("4.3/SideBarPage"));
}

void ConfigTest::unusableProfileLeavesTheConfigurationAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("registered");
    QTest::newRow("missing") << "missing.adp" << "File does not exist: %1" << false;
    QTest::newRow("missing, with one registered") << "missing.adp" << "File does not exist: %1" << true;
    QTest::newRow("no parser") << "folder.adp" << "Failed to create parser for file: %1" << false;
    QTest::newRow("content file") << "manual.dcf" << "File does not contain profile information" << true;
    QTest::newRow("profile of version 3.1") << "old.adp" << "File does not contain profile information" << false;
}

void ConfigTest::unusableProfileLeavesTheConfigurationAlone()
{
    QFETCH(QString, file);
    QFETCH(QString, warning);
    QFETCH(bool, registered);
    HelpDocTree::writeContentFile(dir.path(), "Manual");
    HelpDocTree::writeFile(dir.filePath("old.adp"), "<assistantconfig version=\"3.1.0\"><profile/></assistantconfig>\n");
    dir.mkdir("folder.adp");

    Config *before = registered ? loadFileProfile("registered") : nullptr;
    const QString path = dir.filePath(file);
    if (registered)
        QTest::ignoreMessage(QtWarningMsg, "Multiple configurations not allowed!");
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QString(warning).replace("%1", path)));
    QVERIFY(!Config::loadConfig(path));
    QCOMPARE(Config::current, before);
}

void ConfigTest::damagedProfileLoadsWhatItCanAndSaysSo()
{
    const QString path = dir.filePath("damaged.adp");
    HelpDocTree::writeFile(path, "<assistantconfig version=\"3.2.0\">\n<profile>\n"
                                 "<property name=\"name\">damaged</property>\n<property name=\"title\">T</property>\n"
                                 "</profile>\n<dcf ref=\"i.html\" title=\"Set\">\n<section ref=\"a.html\" title=\"A\">\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Errors in profile .*damaged.adp:\nfatal parsing error: "));
    Config *config = Config::loadConfig(path);
    QVERIFY(config);
    QCOMPARE(config->currentProfileName(), QString("damaged"));
    QCOMPARE(config->windowTitle(), QString("T"));
    QVERIFY(config->docTitleList().isEmpty()); // the set never ended
}

void ConfigTest::secondConfigurationIsRefused()
{
    Config *first = loadFileProfile("first");
    QTest::ignoreMessage(QtWarningMsg, "Multiple configurations not allowed!");
    Config *second = loadFileProfile("second");
    QVERIFY(second);
    QCOMPARE(Config::current, first);
    QCOMPARE(second->currentProfileName(), QString("second"));
    delete second;
    QCOMPARE(Config::current, first);
}

void ConfigTest::pagesAndTitles()
{
    const QString path = dir.filePath("bare.adp");
    HelpDocTree::writeFile(path, "<assistantconfig version=\"3.2.0\"><profile>"
                                 "<property name=\"name\">bare</property></profile></assistantconfig>\n");
    Config *config = Config::loadConfig(path);
    // No saved pages and no start page: one empty page.
    QCOMPARE(config->openPages(), QStringList(QString()));
    QCOMPARE(config->startPage(), QString());
    QCOMPARE(config->windowTitle(), QString("Za Zuverodez by Davirurad"));
    QCOMPARE(config->manualPath(), QLibraryInfo::location(QLibraryInfo::DocumentationPath) + "/html");
    delete config;

    config = loadFileProfile("full");
    QCOMPARE(config->windowTitle(), QString("Ajuda de teste"));
    QCOMPARE(config->startPage(), "file:" + dir.filePath("index.html"));
    QCOMPARE(config->openPages(), QStringList("file:" + dir.filePath("index.html")));
    QCOMPARE(config->aboutMenuText(), QString("Acerca"));
    QCOMPARE(config->aboutPage(), "file:" + dir.filePath("page1.html"));
    QCOMPARE(config->docTitleList(), QStringList("Manual full"));
    QCOMPARE(config->indexPageOf("Manual full"), "file:" + dir.filePath("index.html"));
    config->homePage = "file:/home.html";
    QCOMPARE(config->startPage(), QString("file:/home.html"));
}

void ConfigTest::imagesAndSearchPaths()
{
    QImage picture(5, 7, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir.filePath("book.png")));
    QVERIFY(picture.save(dir.filePath("assistant.png")));

    // A profile file's icons are files ("file:" in front, made absolute by the reader).
    Config *config = loadFileProfile("pictures");
    QCOMPARE(config->imageFor("Manual pictures").size(), QSize(5, 7));
    QCOMPARE(config->appIcon().size(), QSize(5, 7));
    QVERIFY(config->imageFor("no such set").isNull());
    QCOMPARE(config->searchPaths(), QStringList(dir.path()));
    // A picture past what memory holds (damaged on disk; sparse): no icon, as for one that
    // cannot be read; it once ended the program.
    QVERIFY(TestFiles::writeSparse(dir.filePath("assistant.png"), TestFiles::overTwoGiB));
    QVERIFY(config->appIcon().isNull());
    QCOMPARE(config->imageFor("Manual pictures").size(), QSize(5, 7));
    delete config;

    // The built-in profile names pictures of the help browser's own resources.
    config = Config::loadConfig(QString());
    QCOMPARE(config->appIcon().size(), QSize(32, 32));
    QCOMPARE(config->imageFor("Toolkit Reference Documentation").size(), QSize(16, 16));
    const QString html = HelpProfile::documentationPath() + "/html";
    QCOMPARE(config->searchPaths(), QStringList({html, QDir::cleanPath(html + "/../../gif/")}));
}

void ConfigTest::iconOverTheCapIsNone_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("shown");
    QTest::newRow("at the cap") << Config::maxPictureBytes << true;
    QTest::newRow("a byte over the cap") << Config::maxPictureBytes + 1 << false;
}

// A real picture made as large as the cap, or a byte larger, by a sparse tail its reader never
// gets to: the first is the icon, the second gives none.
void ConfigTest::iconOverTheCapIsNone()
{
    QFETCH(qint64, size);
    QFETCH(bool, shown);
    QImage picture(5, 7, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir.filePath("assistant.png")));
    {
        QFile file(dir.filePath("assistant.png"));
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(size));
    }
    Config *config = loadFileProfile("pictures");
    if (shown)
        QCOMPARE(config->appIcon().size(), QSize(5, 7));
    else
        QVERIFY(config->appIcon().isNull());
}

// Past what memory holds (damaged on disk, or anything but settings; sparse, so it costs no
// disk): QSettings would read it whole and end the program, as the help's own look at it once
// did. It is set aside whole like any damaged settings file.
void ConfigTest::settingsFileOverTwoGiBIsSetAside()
{
    const QString file = QSettings().fileName();
    QSettings().clear();
    QFile::remove(file);
    QDir().mkpath(QFileInfo(file).path());
    QVERIFY(TestFiles::writeSparse(file, TestFiles::overTwoGiB));
    const QString profile = HelpDocTree::writeProfile(dir.path(), "kalvoro");
    QByteArray errors;
    Config *config = nullptr;
    {
        StderrCapture capture;
        config = Config::loadConfig(profile);
        errors = capture.text();
    }
    QVERIFY(config);
    QCOMPARE(config->sideBarTab, 0);
    QCOMPARE(errors.count('\n'), 1);
    QVERIFY2(errors.contains(QFile::encodeName(file + ".damaged")), errors.constData());
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(QFileInfo(file + ".damaged").size(), TestFiles::overTwoGiB);
    config->sideBarTab = 2;
    config->writeSettings();
    delete config;
    config = loadFileProfile("kalvoro");
    QCOMPARE(config->sideBarTab, 2);
    delete config;
    QFile::remove(file + ".damaged");
}

QTEST_MAIN(ConfigTest)
#include "ConfigTest.moc"
