// The launcher, the help browser's locations on this platform and its compiled-in resources.

#include "Config.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "HelpLocations.h"
#include "MainWindow.h"
#include "StderrCapture.h"
#include "StoredFonts.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QWidget>

using namespace assistantLib;

// Each slot runs the launcher or the helpers it relies on against real files. Any launcher a slot
// makes leaves the help browser and its settings behind, so cleanup runs after every slot.
class HelpLauncherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initHelpResources(); }
    void cleanup();

    void relativeProfileIsTakenFromTheExecutablesFolder();
    void missingProfileLeavesNoHelp();
    void placement_data();
    void placement();
    void storedWindowFontTheDialogCannotChooseGivesWay();

    void helpFolders();
    void cacheFileNames_data();
    void cacheFileNames();

    void pictures_data();
    void pictures();
    void catalogues();
};

// The help browser is closed and the stored settings are cleared here. Without this, the next slot
// would meet the previous slot's helpWindow, Config::current and window font.
void HelpLauncherTest::cleanup()
{
    closeHelpBrowser();
    QSettings().clear();
}

void HelpLauncherTest::relativeProfileIsTakenFromTheExecutablesFolder()
{
    // A help folder of its own beside the test executable, and a current directory elsewhere.
    const QString folder = QStringLiteral("help-launcher-%1").arg(QCoreApplication::applicationPid());
    // The profile goes under the executable's folder, not a temporary one. The pid in its name
    // keeps two runs of the test apart, and the folder is removed by hand at the end.
    QDir beside(QCoreApplication::applicationDirPath());
    HelpDocTree::writeProfile(beside.filePath(folder + "/pt"), "beside");
    QTemporaryDir elsewhere;
    // With the current directory moved, a path resolved against the current directory would find
    // nothing, so only resolution from the executable's folder can pass.
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    // The launcher takes a char pointer, so the path is encoded the way file names are on this
    // platform.
    const QByteArray relative = QFile::encodeName(folder + "/pt/helpIndex.adp");
    {
        StderrCapture capture;
        HelpLauncher launcher(nullptr, QLocale::Portuguese, relative.constData());
        // The launcher keeps the path as it was given. Only the configuration holds the absolute
        // form.
        QCOMPARE(QByteArray(launcher.profilePath), relative);
        QCOMPARE(QByteArray(launcher.iconPath), QByteArray(":/imagens/ajudaIcon.png"));
        QVERIFY(Config::current);
        QCOMPARE(Config::current->currentProfileName(), QString("beside"));
        QCOMPARE(Config::current->docFileList(), QStringList(beside.filePath(folder + "/pt/helpIndex.adp")));
        // Stderr is captured so that a "does not exist" line from the launcher would show here.
        QVERIFY(!capture.text().contains("does not exist"));

        // The window is built hidden and placed; the help button only has to show it.
        QWidget *window = helpWindowWidget();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QString("Assistant"));
        QVERIFY(!window->isVisible());
        QVERIFY(launcher.geometry);
        QCOMPARE(window->geometry(), *launcher.geometry);
        QVERIFY(!window->windowIcon().isNull());

        // A second launcher re-creates the browser, keeping the window's place and visibility.
        window->setVisible(true);
        window->setGeometry(40, 60, 500, 400);
        const QRect kept = window->geometry();
        // This runs while the first launcher still lives and its window is visible at a geometry
        // set by hand.
        HelpLauncher again(nullptr, QLocale::Portuguese, relative.constData());
        QWidget *recreated = helpWindowWidget();
        QVERIFY(recreated);
        QVERIFY(recreated->isVisible());
        QCOMPARE(*again.geometry, kept);
        QCOMPARE(recreated->geometry(), kept);
        QCOMPARE(Config::current->currentProfileName(), QString("beside"));
    }
    // The folder must be deleted recursively, as no QTemporaryDir owns it.
    QVERIFY(QDir(beside.filePath(folder)).removeRecursively());
}

void HelpLauncherTest::missingProfileLeavesNoHelp()
{
    // The relative name is resolved against the executable's folder, and both the Qt warning and
    // the stderr line carry that resolved path.
    const QString expected = QCoreApplication::applicationDirPath() + "/help/xx/none.adp";
    // The warning is declared expected: if it is not emitted the slot fails, and if it is, it is
    // not printed as an unexpected message.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("File does not exist: " + expected));
    StderrCapture capture;
    HelpLauncher launcher(nullptr, QLocale::Portuguese, "help/xx/none.adp");
    // After a missing profile nothing is left behind: no help window, no widget and no current
    // configuration.
    QVERIFY(!helpWindow);
    QVERIFY(!helpWindowWidget());
    QVERIFY(!Config::current);
    QVERIFY(capture.text().endsWith("Profile '" + QFile::encodeName(expected) + "' does not exist!\n"));
}

// The columns are the screen's available size, the window's frame size, the frame's position, the
// client rectangle, and the client rectangle expected after placement. The margins are read as the
// client rectangle's offset from the frame's position and edges.
void HelpLauncherTest::placement_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QRect>("placed");
    // Margins: left 4, top 26, right 4, bottom 4.
    const QSize framed(1108, 830);
    const QPoint origin(0, 0);
    const QRect client(4, 26, 1100, 800);
    // Worked through: (1280 - 1108) / 2 = 86 plus the left margin 4 gives x 90, and (1024 - 830) /
    // 2 = 97 plus the top margin 26 gives y 123.
    QTest::newRow("room to spare") << QSize(1280, 1024) << framed << origin << client << QRect(90, 123, 1100, 800);
    // Half of 173 and half of 195 truncate to 86 and 97, so the result matches the row above.
    QTest::newRow("odd room rounds down") << QSize(1281, 1025) << framed << origin << client << QRect(90, 123, 1100, 800);
    // The frame is larger than the screen both ways, so the client fills the screen less the
    // margins: 1024 - 4 - 4 = 1016 wide and 768 - 26 - 4 = 738 high, at (4, 26).
    QTest::newRow("small screen fills it") << QSize(1024, 768) << framed << origin << client << QRect(4, 26, 1016, 738);
    // Only the width shrinks, to 1000 - 8 = 992 at x 4. The height still fits and is centred at y
    // 123, as in the first row.
    QTest::newRow("narrow only") << QSize(1000, 1024) << framed << origin << client << QRect(4, 123, 992, 800);
    // The same margins, read relative to a frame at (100, 50), give the same centred result.
    QTest::newRow("margins from position") << QSize(1280, 1024) << framed << QPoint(100, 50)
                                           << QRect(104, 76, 1100, 800) << QRect(90, 123, 1100, 800);
    // An unmapped X11 window has no frame yet.
    QTest::newRow("no frame yet") << QSize(1280, 1024) << QSize(640, 480) << QPoint(0, 0) << QRect(0, 0, 640, 480)
                                  << QRect(90, 112, 1100, 800);
}

void HelpLauncherTest::placement()
{
    QFETCH(QSize, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, position);
    QFETCH(QRect, client);
    QFETCH(QRect, placed);
    // The placement is a static function of sizes alone, so no window is needed for these rows.
    QCOMPARE(HelpLauncher::centredClientRect(available, frame, position, client), placed);
}

// The help window as the launcher builds it from the stored settings: a window font of a size
// the font dialog does not offer is not used (at 10000 points the window grew to 32767 x 32767
// and took gigabytes as it showed), and the window keeps the size the launcher gives it.
void HelpLauncherTest::storedWindowFontTheDialogCannotChooseGivesWay()
{
    QTemporaryDir docs;
    const QString profile = HelpDocTree::writeProfile(docs.path(), "fonts");
    // The settings file is written directly in its INI form under group 4.3, and storedFontValue
    // encodes the font the way QSettings stores one. The size 10000 is outside what the font
    // dialog offers.
    QVERIFY(HelpDocTree::writeFile(QSettings().fileName(), "[4.3]\nusewindowfont=true\nwindowfont="
                                                                + storedFontValue("DejaVu Sans", 10000) + "\n"));
    HelpLauncher launcher(nullptr, QLocale::Portuguese, QFile::encodeName(profile).constData());
    QWidget *window = helpWindowWidget();
    QVERIFY(window);
    // The stored font is not taken, so the window keeps the application font.
    QCOMPARE(window->font(), QApplication::font());
    QVERIFY(launcher.geometry);
    // The window's minimum size must fit inside the geometry the launcher chose; otherwise the
    // window would grow past it.
    const QSize least = window->minimumSizeHint();
    QVERIFY2(least.width() <= launcher.geometry->width() && least.height() <= launcher.geometry->height(),
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    QCOMPARE(window->geometry(), *launcher.geometry);
}

// Paths are resolved from the executable's folder and cleaned, so "./" and ".." parts disappear.
// Absolute paths pass through unchanged, and an empty name gives an empty string.
void HelpLauncherTest::helpFolders()
{
    const QString app = QCoreApplication::applicationDirPath();
    QCOMPARE(HelpLocations::applicationFolder(), app);
    QCOMPARE(HelpLocations::helpFolder(), app + "/help");
    QCOMPARE(HelpLocations::fromApplicationFolder("help/pt/helpIndex.adp"), app + "/help/pt/helpIndex.adp");
    QCOMPARE(HelpLocations::fromApplicationFolder("./help/x/../pt/a.adp"), app + "/help/pt/a.adp");
    QCOMPARE(HelpLocations::fromApplicationFolder("/abs/a.adp"), QString("/abs/a.adp"));
    QCOMPARE(HelpLocations::fromApplicationFolder(""), QString());

    QCOMPARE(HelpLocations::cacheFolder(), QDir::homePath() + "/.assistant");
    // This really creates .assistant in the home folder of whoever runs the test.
    QVERIFY(HelpLocations::ensureCacheFolder());
    QVERIFY(QFileInfo(HelpLocations::cacheFolder()).isDir());
}

// Worked examples: "/" becomes %2F and "\" becomes %5C. "%" itself becomes %25, so "50%2F" turns
// into "50%252F" and can never match an encoded slash. A newline becomes %0A. Without a prefix,
// "." and ".." are encoded as %2E, while with a prefix "p" the name "p.." is an ordinary file
// name.
void HelpLauncherTest::cacheFileNames_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("ordinary") << "indexdb40." << "default" << "indexdb40.default";
    QTest::newRow("blanks, dots, accents") << "contentdb40." << QString::fromUtf8("Ajuda Kalvoro 1.0 ção")
                                           << QString::fromUtf8("contentdb40.Ajuda Kalvoro 1.0 ção");
    QTest::newRow("slash") << "p." << "../../etc/passwd" << "p...%2F..%2Fetc%2Fpasswd";
    QTest::newRow("backslash") << "p." << "..\\x" << "p...%5Cx";
    QTest::newRow("percent stays apart") << "p." << "50%2F" << "p.50%252F";
    QTest::newRow("control character") << "p." << "a\nb" << "p.a%0Ab";
    QTest::newRow("parent, no prefix") << "" << ".." << "%2E%2E";
    QTest::newRow("itself, no prefix") << "" << "." << "%2E";
    QTest::newRow("dots with a prefix stay") << "p" << ".." << "p..";
}

// The base name is checked first, then the full path, which must be the cache folder, a separator
// and that base name.
void HelpLauncherTest::cacheFileNames()
{
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(HelpLocations::cacheBaseName(prefix, name), file);
    const QString path = HelpLocations::cacheFileName(prefix, name);
    QCOMPARE(path, HelpLocations::cacheFolder() + QDir::separator() + file);
    // Whatever the name, the file lies directly in the cache folder.
    QCOMPARE(QFileInfo(path).absoluteDir().absolutePath(), QDir(HelpLocations::cacheFolder()).absolutePath());
    // Whatever the name, the result never names the folder itself or its parent.
    QVERIFY(QFileInfo(path).fileName() != "." && QFileInfo(path).fileName() != "..");
}

// Each row is a compiled-in image and the pixel size it must have: 22 for the mac tool bar set, 16
// for the win set and small icons, and 32 and 128 for the application icons.
void HelpLauncherTest::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QString images = ":/davirurad/assistant/images/";
    for (const char *name : {"mac/print.png", "mac/editcopy.png", "mac/find.png", "mac/home.png", "mac/prev.png",
                             "mac/next.png", "mac/zoomin.png", "mac/zoomout.png", "mac/whatsthis.png", "mac/synctoc.png"})
        QTest::newRow(name) << images + name << QSize(22, 22);
    for (const char *name : {"win/book.png", "win/addtab.png", "win/closetab.png", "close.png", "wrap.png",
                             "toolkit.png", "formeditor.png", "translator.png"})
        QTest::newRow(name) << images + name << QSize(16, 16);
    QTest::newRow("assistant.png") << images + "assistant.png" << QSize(32, 32);
    QTest::newRow("assistant-128.png") << images + "assistant-128.png" << QSize(128, 128);
    QTest::newRow("the launcher's icon") << ":/imagens/ajudaIcon.png" << QSize(32, 32);
}

// Every image must load, have its stated size and carry an alpha channel.
void HelpLauncherTest::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());
}

// Both catalogues load from the resources. The Portuguese one is then checked on two strings of
// context QObject, so a catalogue that loads but is empty would fail.
void HelpLauncherTest::catalogues()
{
    for (const char *name : {":/davirurad/assistant/assistant_pt", ":/davirurad/assistant/assistant_en"}) {
        QTranslator translator;
        QVERIFY2(translator.load(QString::fromLatin1(name)), name);
    }
    QTranslator portuguese;
    QVERIFY(portuguese.load(":/davirurad/assistant/assistant_pt"));
    QCOMPARE(portuguese.translate("QObject", "SideBar"), QString("Barra Lateral"));
    QCOMPARE(portuguese.translate("QObject", "&View"), QString("&Ver"));
}

QTEST_MAIN(HelpLauncherTest)
#include "HelpLauncherTest.moc"
