// The help entry: its options, their messages on the standard error stream and their results,
// the translator it installs, and the content-file options' changes to the default profile.

#include "Config.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpProfile.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "StderrCapture.h"
#include "TabbedBrowser.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <vector>

using namespace assistantLib;

namespace {

// Every start in Portuguese first writes this line to standard error, with no trailing newline, so
// each expected error output is this prefix followed by the message.
const QByteArray portugueseLine = "assistantLib::loadLanguage linguagem portuguesa seleccionada";

// Collects what one call to the entry produced: its return code and every byte it wrote to
// standard error while it ran.
struct Run
{
    // The tests expect 0 when a browser is started or a content job finished, 1 for a bad option
    // or failed content job, and -1 when the entry stops without failing (usage shown, second
    // start, missing profile).
    int result = 0;
    QByteArray errors;
};

// Calls the entry with {"assistant.exe", first, second}, as writable C strings.
Run start(int language, const QByteArray &first, const QByteArray &second)
{
    // Copies are kept in local byte arrays so that argv points at writable buffers that live until
    // the call returns; argv holds exactly three pointers and no trailing null pointer.
    QByteArray program("assistant.exe"), one(first), two(second);
    char *argv[] = {program.data(), one.data(), two.data()};
    // The capture is made before the call and read before it goes out of scope, so every byte the
    // entry writes to standard error lands in run.errors.
    StderrCapture capture;
    Run run;
    run.result = startHelpBrowser(language, argv);
    run.errors = capture.text();
    return run;
}

// Reads one list from the default profile's stored group, e.g. "Titles" reads
// "4.3.4/Profile/default/Titles"; a key that was never written gives an empty list.
QStringList storedDefault(const char *key)
{
    return QSettings().value(QStringLiteral("4.3.4/Profile/default/") + QLatin1String(key)).toStringList();
}

} // namespace

// Qt runs init before and cleanup after every slot, so each test starts with a fresh temporary
// folder and empty settings, and must leave no browser, window or Config behind.
class HelpEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void optionErrors_data();
    void optionErrors();
    void languages_data();
    void languages();
    void profileOptionLoadsTheProfile();
    void secondStartChangesNothing();
    void missingProfile();
    void optionsThatGoOnToTheWindow_data();
    void optionsThatGoOnToTheWindow();
    void usageText_data();
    void usageText();
    void fileOptionShowsThatPageInsteadOfTheLastOnes();

    void addContentFile();
    void addContentFileFailures_data();
    void addContentFileFailures();
    void removeContentFile();
    void removeContentFileFailures_data();
    void removeContentFileFailures();
    void docPath();
    void contentOptionsSetTheRebuildFlag_data();
    void contentOptionsSetTheRebuildFlag();

private:
    // Adds one content file to the default profile through the entry, then closes the browser so
    // the next start in the same test finds no current Config. A failing QCOMPARE here returns
    // only from this helper, so the calling test goes on after the failure is recorded.
    void addToDefault(const QString &file)
    {
        QCOMPARE(start(QLocale::Portuguese, "-addcontentfile", QFile::encodeName(file)).result, 0);
        closeHelpBrowser();
    }

    // Owns the per-test folder; replacing it in init destroys the previous QTemporaryDir, which
    // removes that folder.
    std::unique_ptr<QTemporaryDir> tmp;
    // Points at tmp's path and is used to build every fixture path in a test.
    QDir dir;
};

void HelpEntryTest::init()
{
    tmp.reset(new QTemporaryDir);
    dir = QDir(tmp->path());
    // All tests share the application's default QSettings, so clearing here keeps profiles stored
    // by one test out of the next.
    QSettings().clear();
}

void HelpEntryTest::cleanup()
{
    // Tests also call this when nothing is open, for example after addToDefault; the checks below
    // expect it to leave neither a Config nor a window.
    closeHelpBrowser();
    QVERIFY(!Config::current);
    QVERIFY(!helpWindow);
    QSettings().clear();
}

void HelpEntryTest::optionErrors_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("message");
    // An option that takes a value must stand first; second, its value is missing.
    QTest::newRow("-file last") << QByteArray("-hidesidebar") << QByteArray("-file") << QByteArray("Missing file argument!\n");
    // Option names are matched without regard to case; "-server" takes no value, so "-PROFILE" is
    // the last word and has nothing after it.
    QTest::newRow("-profile last") << QByteArray("-server") << QByteArray("-PROFILE") << QByteArray("Missing profile argument!\n");
    QTest::newRow("-addcontentfile last") << QByteArray("-hidesidebar") << QByteArray("-addContentFile")
                                          << QByteArray("Missing content file!\n");
    QTest::newRow("-removecontentfile last") << QByteArray("-hidesidebar") << QByteArray("-removeContentFile")
                                             << QByteArray("Missing content file!\n");
    QTest::newRow("-docpath last") << QByteArray("-hidesidebar") << QByteArray("-docPath") << QByteArray("Missing path!\n");
    QTest::newRow("-resourcedir last") << QByteArray("-server") << QByteArray("-resourceDir")
                                       << QByteArray("Missing resource directory argument!\n");
    // The unknown option is echoed lowered, "-Bogus" becoming "-bogus"; "x" is never looked at
    // because the first error ends parsing.
    QTest::newRow("unknown, lowered") << QByteArray("-Bogus") << QByteArray("x")
                                      << QByteArray("Unrecognized option -bogus. Try -help to get help.\n");
    // A second word that is not the value of a preceding option is itself reported as an unknown
    // option.
    QTest::newRow("unknown second") << QByteArray("-server") << QByteArray("extra")
                                    << QByteArray("Unrecognized option extra. Try -help to get help.\n");
    // User text is never a format.
    QTest::newRow("format characters") << QByteArray("%s%n%x") << QByteArray("")
                                       << QByteArray("Unrecognized option %s%n%x. Try -help to get help.\n");
    // The documentation path must exist; this error still follows the language line.
    QTest::newRow("missing documentation path") << QByteArray("-docpath") << QByteArray("/no/such/folder")
                                                << QByteArray("The specified path does not exist!\n");
}

// Every row expects result 1, no main window, and nothing at all written to the settings.
void HelpEntryTest::optionErrors()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, message);
    const Run run = start(QLocale::Portuguese, first, second);
    QCOMPARE(run.errors, portugueseLine + message);
    QCOMPARE(run.result, 1);
    QVERIFY(!helpWindow);
    // init cleared the settings, so any key here would mean the failing start stored something
    // before it stopped.
    QVERIFY(QSettings().allKeys().isEmpty());
}

void HelpEntryTest::languages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("sideBar");
    QTest::addColumn<bool>("translator");
    // Only Portuguese and English get a translator; the German row expects an error line, no
    // translator and untranslated texts.
    QTest::newRow("Portuguese") << int(QLocale::Portuguese) << portugueseLine << "Barra Lateral" << true;
    QTest::newRow("English") << int(QLocale::English) << QByteArray("assistantLib::loadLanguage english language selected")
                             << "SideBar" << true;
    QTest::newRow("German") << int(QLocale::German)
                            << QByteArray("assistantLib::loadLanguage error: language 'German' not available")
                            << "SideBar" << false;
}

void HelpEntryTest::languages()
{
    QFETCH(int, language);
    QFETCH(QByteArray, line);
    QFETCH(QString, sideBar);
    QFETCH(bool, translator);
    // A real profile is written so the start succeeds and leaves the translator installed for the
    // checks below.
    const Run run = start(language, "-profile", QFile::encodeName(HelpDocTree::writeProfile(dir.path(), "lang")));
    QCOMPARE(run.errors, line);
    QCOMPARE(run.result, 0);
    QCOMPARE(helpTranslator != nullptr, translator);
    QCOMPARE(QCoreApplication::translate("QObject", "SideBar"), sideBar);
    // "&View" changes only under the Portuguese translator; the English one leaves it as "&View".
    QCOMPARE(QCoreApplication::translate("QObject", "&View"), translator && language == QLocale::Portuguese ? "&Ver" : "&View");
    // A start after another replaces the translator rather than adding one.
    closeHelpBrowser();
    // If the Portuguese translator were still installed next to the English one, "SideBar" would
    // still come back as "Barra Lateral". This run is left open for cleanup to close.
    start(QLocale::English, "-profile", QFile::encodeName(HelpDocTree::writeProfile(dir.path(), "lang")));
    QCOMPARE(QCoreApplication::translate("QObject", "SideBar"), QString("SideBar"));
}

void HelpEntryTest::profileOptionLoadsTheProfile()
{
    const QString path = HelpDocTree::writeProfile(dir.path(), "kalvoro");
    // The mixed-case spelling must still be taken as -profile.
    const Run run = start(QLocale::Portuguese, "-PrOfIlE", QFile::encodeName(path));
    QCOMPARE(run.result, 0);
    QCOMPARE(run.errors, portugueseLine);
    QVERIFY(Config::current);
    QCOMPARE(Config::current->currentProfileName(), QString("kalvoro"));
    QCOMPARE(Config::current->helpProfile->kind, int(HelpProfile::FileProfile));
    QCOMPARE(Config::current->sideBarHidden, false);
    // The test expects the profile's own file to be its only documentation file.
    QCOMPARE(Config::current->docFileList(), QStringList(path));
}

void HelpEntryTest::secondStartChangesNothing()
{
    const QString path = HelpDocTree::writeProfile(dir.path(), "first");
    QCOMPARE(start(QLocale::Portuguese, "-profile", QFile::encodeName(path)).result, 0);
    QVERIFY(helpWindow);
    MainWindow *window = helpWindow;
    QTranslator *translator = helpTranslator;
    Config *config = Config::current;

    const Run again = start(QLocale::English, "-profile", QFile::encodeName(HelpDocTree::writeProfile(dir.path(), "second")));
    // A start while a browser is open returns -1 and writes nothing, not even the language line,
    // so the language is not loaded again.
    QCOMPARE(again.result, -1);
    QCOMPARE(again.errors, QByteArray());
    QCOMPARE(helpWindow, window);
    QCOMPARE(helpTranslator, translator);
    QCOMPARE(Config::current, config);
    // Still Portuguese: the English request of the second start had no effect on the installed
    // translator.
    QCOMPARE(QCoreApplication::translate("QObject", "SideBar"), QString("Barra Lateral"));

    // Closing takes the browser down; the next start builds it again.
    closeHelpBrowser();
    QVERIFY(!helpWindow);
    QVERIFY(!helpTranslator);
    QVERIFY(!Config::current);
    // Closing also removes the translator, so texts fall back to English.
    QCOMPARE(QCoreApplication::translate("QObject", "SideBar"), QString("SideBar"));
    QCOMPARE(start(QLocale::Portuguese, "-profile", QFile::encodeName(path)).result, 0);
    QVERIFY(helpWindow);
}

void HelpEntryTest::missingProfile()
{
    const QString path = dir.filePath("none.adp");
    // The test fails unless this exact warning is emitted, so the message text must keep the full
    // path.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("File does not exist: " + path));
    const Run run = start(QLocale::Portuguese, "-profile", QFile::encodeName(path));
    // A missing profile ends with -1, not 1, yet still prints its message after the language line.
    QCOMPARE(run.result, -1);
    QCOMPARE(run.errors, portugueseLine + "Profile '" + QFile::encodeName(path) + "' does not exist!\n");
    QVERIFY(!Config::current);
    QVERIFY(!helpWindow);
}

void HelpEntryTest::optionsThatGoOnToTheWindow_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("sideBarHidden");
    // One run carries both options; only this row expects the sidebar hidden.
    QTest::newRow("-hidesidebar -server") << QByteArray("-HideSideBar") << QByteArray("-server") << true;
    // The page name is passed on unchanged and the start still returns 0.
    QTest::newRow("-file") << QByteArray("-file") << QByteArray("page.html") << false;
    QTest::newRow("-resourcedir") << QByteArray("-resourcedir") << QByteArray("/tmp") << false;
}

void HelpEntryTest::optionsThatGoOnToTheWindow()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, sideBarHidden);
    // Without -profile the default profile is loaded.
    const Run run = start(QLocale::Portuguese, first, second);
    QCOMPARE(run.errors, portugueseLine);
    QCOMPARE(run.result, 0);
    QVERIFY(Config::current);
    QCOMPARE(Config::current->currentProfileName(), QString("default"));
    QCOMPARE(Config::current->sideBarHidden, sideBarHidden);
}

void HelpEntryTest::usageText_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::newRow("-help") << QByteArray("-HELP");
    QTest::newRow("/?") << QByteArray("/?");
}

void HelpEntryTest::usageText()
{
    QFETCH(QByteArray, option);
    // The answerer records each modal box shown while it exists; exactly one box, the usage text,
    // is expected.
    ModalAnswerer answerer;
    // The "-server" after the help option is never acted on, and no Config is made.
    const Run run = start(QLocale::Portuguese, option, "-server");
    QCOMPARE(run.result, -1);
    QCOMPARE(answerer.seen().size(), 1);
    const ModalRecord &box = answerer.seen().first();
    QCOMPARE(box.title, QString("Za Zuverodez"));
    QCOMPARE(box.icon, QMessageBox::Information);
    // Only the start and end of the usage text are checked, so the option lines in between can
    // change without breaking the test.
    QVERIFY(box.text.startsWith("<pre>Usage: assistant [option]\nOptions:\n -file Filename             assistant opens"));
    QVERIFY(box.text.endsWith(" -help                      shows this help.</pre>"));
    QVERIFY(!Config::current);
}

void HelpEntryTest::addContentFile()
{
    const QString file = HelpDocTree::writeContentFile(dir.path(), "Extra manual");
    const Run run = start(QLocale::Portuguese, "-addContentFile", QFile::encodeName(file));
    QCOMPARE(run.result, 0);
    QCOMPARE(run.errors, portugueseLine);
    // Adding a content file finishes its job and returns 0 without opening a window.
    QVERIFY(!helpWindow);
    // Stored into the default-profile cache with the built-in sets, and the caches rebuilt.
    QVERIFY(storedDefault("Titles").contains("Extra manual"));
    QVERIFY(storedDefault("DocFiles").contains(file));
    // The built-in set has five titles, so one addition makes six; two additions make seven in
    // removeContentFile.
    QCOMPARE(storedDefault("Titles").size(), 6);
    QCOMPARE(QSettings().value("4.3/RebuildDocDB").toBool(), true);

    closeHelpBrowser();
    // An empty name loads the default profile back from settings, and the added manual's index
    // page resolves next to its content file, in dir.
    Config *config = Config::loadConfig(QString());
    QCOMPARE(config->indexPageOf("Extra manual"), dir.filePath("index.html"));
}

void HelpEntryTest::addContentFileFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("message");
    // "%1" is replaced by the encoded full path in the test before comparing; it is never passed
    // to the entry.
    QTest::newRow("missing") << "missing.dcf" << QByteArray("Could not locate content file: %1\n");
    // There, but no reader can be made for it: a failure, not a finished job.
    QTest::newRow("unreadable") << "folder.dcf" << QByteArray("Could not read content file: %1\n");
    QTest::newRow("malformed") << "broken.dcf" << QByteArray("Failed to parse file: %1\n");
    // An empty message marks the one row that is expected to succeed.
    QTest::newRow("a profile") << "helpIndex.adp" << QByteArray();
}

void HelpEntryTest::addContentFileFailures()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, message);
    // All three fixtures are made in every row; broken.dcf ends inside an unclosed section
    // element.
    dir.mkdir("folder.dcf");
    HelpDocTree::writeFile(dir.filePath("broken.dcf"), "<DCF ref=\"i.html\" title=\"Broken\">\n<section ref=\"a\"\n");
    HelpDocTree::writeProfile(dir.path(), "merged");

    const QString path = dir.filePath(file);
    const Run run = start(QLocale::Portuguese, "-addcontentfile", QFile::encodeName(path));
    if (message.isEmpty()) {
        // A profile file's sets merge like a content file's.
        QCOMPARE(run.result, 0);
        QVERIFY(storedDefault("Titles").contains("Manual merged"));
        return;
    }
    QCOMPARE(run.errors, portugueseLine + QByteArray(message).replace("%1", QFile::encodeName(path)));
    QCOMPARE(run.result, 1);
    // A failed addition leaves no trace of the broken file's title in the stored default.
    QVERIFY(!storedDefault("Titles").contains("Broken"));
}

void HelpEntryTest::removeContentFile()
{
    dir.mkpath("one");
    dir.mkpath("two");
    const QString one = HelpDocTree::writeContentFile(dir.filePath("one"), "One");
    const QString two = HelpDocTree::writeContentFile(dir.filePath("two"), "Two");
    addToDefault(one);
    addToDefault(two);
    // Five built-in titles plus "One" and "Two".
    QCOMPARE(storedDefault("Titles").size(), 7);

    // Matched as a part of the path, in any letter case, with backslashes taken as slashes.
    const Run run = start(QLocale::Portuguese, "-removecontentfile", "ONE\\manual.dcf");
    QCOMPARE(run.errors, portugueseLine);
    QCOMPARE(run.result, 0);
    QVERIFY(!helpWindow);
    QVERIFY(!storedDefault("Titles").contains("One"));
    QVERIFY(storedDefault("Titles").contains("Two"));
    QCOMPARE(QSettings().value("4.3/RebuildDocDB").toBool(), true);
}

void HelpEntryTest::removeContentFileFailures_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("message");
    // The message repeats the value with its backslash turned into a slash.
    QTest::newRow("no entry") << QByteArray("nothing\\here") << QByteArray("Could not locate content file: nothing/here\n");
    // Both stored entries end in manual.dcf, so the match is ambiguous; this message has no
    // trailing newline.
    QTest::newRow("two entries") << QByteArray("manual.dcf")
                                 << QByteArray("More than one entry matching file name found, please specify full path to file");
    // Exactly one entry matches, but its file was deleted below, and the message shows the stored
    // full path.
    QTest::newRow("file gone") << QByteArray("two/manual.dcf") << QByteArray("Could not locate content file: %1\n");
}

void HelpEntryTest::removeContentFileFailures()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, message);
    dir.mkpath("one");
    dir.mkpath("two");
    addToDefault(HelpDocTree::writeContentFile(dir.filePath("one"), "One"));
    const QString two = HelpDocTree::writeContentFile(dir.filePath("two"), "Two");
    addToDefault(two);
    // Deleting the second file sets up the "file gone" row; the other rows fail before it matters.
    QVERIFY(QFile::remove(two));
    const QStringList before = storedDefault("Titles");

    const Run run = start(QLocale::Portuguese, "-removecontentfile", value);
    QCOMPARE(run.errors, portugueseLine + QByteArray(message).replace("%1", QFile::encodeName(two)));
    QCOMPARE(run.result, 1);
    // Each failure must leave the stored titles exactly as they were.
    QCOMPARE(storedDefault("Titles"), before);
}

void HelpEntryTest::docPath()
{
    // Only the folders are made, no content files, yet five documentation files are expected to be
    // stored for the built-in profile.
    dir.mkpath("qtdoc/html");
    const QString docs = dir.filePath("qtdoc");
    const Run run = start(QLocale::Portuguese, "-docpath", QFile::encodeName(docs));
    QCOMPARE(run.errors, portugueseLine);
    QCOMPARE(run.result, 0);
    // The built-in profile for that folder is now the stored default, and in use.
    const QStringList files = storedDefault("DocFiles");
    QCOMPARE(files.size(), 5);
    QVERIFY(files.contains(docs + "/html/toolkit.dcf"));
    QVERIFY(Config::current);
    QVERIFY(Config::current->docFileList().contains(docs + "/html/assistant.dcf"));
    QCOMPARE(Config::current->indexPageOf("Za Zuverodez Manual"), docs + "/html/assistant-manual.html");
    QCOMPARE(QSettings().value("4.3/RebuildDocDB").toBool(), true);
}

void HelpEntryTest::fileOptionShowsThatPageInsteadOfTheLastOnes()
{
    ModalAnswerer answers; // the default profile's documentation is not installed here
    HelpDocTree::writePages(dir.path(), 3);
    // Builds the same file URL form that is stored under Source, so stored and shown sources
    // compare equal.
    const auto url = [this](const char *page) { return QUrl::fromLocalFile(dir.filePath(page)).toString(); };
    QSettings().setValue("4.3.4/Profile/default/Source", QStringList{url("page1.html"), url("page2.html")});

    // Without -file the pages open at the last exit come back ...
    QCOMPARE(start(QLocale::Portuguese, "-hidesidebar", "-server").result, 0);
    // Pages load through the event loop, so QTRY_COMPARE keeps processing events until the count
    // matches or its timeout passes.
    QTRY_COMPARE(helpWindow->browsers()->pageList().size(), 2);
    closeHelpBrowser();

    // ... with it, only the page it names.
    QCOMPARE(start(QLocale::Portuguese, "-file", QFile::encodeName(dir.filePath("page3.html"))).result, 0);
    QVERIFY(helpWindow);
    QTRY_COMPARE(helpWindow->browsers()->currentPage()->source().toString(), url("page3.html"));
    // Lets pending events run so that any stored page restored late would show up before the count
    // is checked.
    QCoreApplication::processEvents();
    QCOMPARE(helpWindow->browsers()->pageList().size(), 1);
}

// The three options that change the documentation set ask for the caches to be built again,
// whatever the flag was before.
void HelpEntryTest::contentOptionsSetTheRebuildFlag_data()
{
    QTest::addColumn<QByteArray>("option");
    QTest::newRow("-addcontentfile") << QByteArray("-addcontentfile");
    QTest::newRow("-removecontentfile") << QByteArray("-removecontentfile");
    QTest::newRow("-docpath") << QByteArray("-docpath");
}

void HelpEntryTest::contentOptionsSetTheRebuildFlag()
{
    QFETCH(QByteArray, option);
    // Made in every row: it is the value for adding, the entry to remove, and unused for -docpath.
    const QString extra = HelpDocTree::writeContentFile(dir.path(), "Extra manual");
    dir.mkpath("qtdoc/html");
    // Removal fails with 1 unless the file is already in the default profile.
    if (option == "-removecontentfile")
        addToDefault(extra);
    // Reset after the addition above, which itself sets the flag, so only the run under test can
    // set it true again.
    QSettings().setValue("4.3/RebuildDocDB", false);
    QCOMPARE(QSettings().value("4.3/RebuildDocDB").toBool(), false);

    const QByteArray value = option == "-docpath" ? QFile::encodeName(dir.filePath("qtdoc")) : QFile::encodeName(extra);
    const Run run = start(QLocale::Portuguese, option, value);
    QCOMPARE(run.errors, portugueseLine);
    QCOMPARE(run.result, 0);
    QCOMPARE(QSettings().value("4.3/RebuildDocDB").toBool(), true);
}

// Builds the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(HelpEntryTest)
#include "HelpEntryTest.moc"
