/*
 * Starts and stops the in-process help browser from a short command-line style vector.
 * startHelpBrowser registers the compiled resources once, replaces the translator and reads at
 * most two option entries. It then either finishes a content-file or doc-path job on the stored
 * configuration, or loads a profile and hands its open pages to createHelpWindow. closeHelpBrowser
 * removes the translator and the window and deletes the current configuration, so a later start
 * builds everything again. Messages go to stderr through fixed formats.
 */
#include "HelpEntry.h"

#include "Config.h"
#include "DocuParser.h"
#include "HelpProfile.h"
#include "HelpWindowSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <cstdio>

// Outside the namespace: the resource initialisers rcc writes are global functions.
void initHelpResources()
{
    Q_INIT_RESOURCE(assistant);
    Q_INIT_RESOURCE(assistant_translations);
}

namespace assistantLib {

MainWindow *helpWindow = nullptr;
QTranslator *helpTranslator = nullptr;
// Cleared by the first start and never set again, so a browser that is closed and started again
// registers the resources only once.
bool resourcesPending = true;

namespace {

const char usageText[] =
    "Usage: assistant [option]\n"
    "Options:\n"
    " -file Filename             assistant opens the specified file\n"
    " -server                    reads commands from a socket after\n"
    "                            assistant has started\n"
    " -profile fileName          starts assistant and displays the\n"
    "                            profile specified in the file fileName.\n"
    " -addContentFile file       adds the content file 'file' to the set of\n"
    "                            documentation available by default\n"
    " -removeContentFile file    removes the content file 'file' from the\n"
    "                            documentation available by default\n"
    " -docPath path              sets the Qt documentation root path to\n"
    "                            'path' and starts assistant\n"
    " -hideSidebar               assistant will hide the sidebar.\n"
    " -resourceDir               assistant will load translations from\n"
    "                            this directory.\n"
    " -help                      shows this help.";

// Every message goes through a fixed format: names and paths from outside are only ever
// arguments.
void report(const char *text)
{
    std::fprintf(stderr, "%s", text);
}

void reportLine(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
}

void reportWith(const char *format, const QString &argument)
{
    // The converted bytes live until the end of this statement, so the pointer fprintf reads stays
    // valid while it prints.
    std::fprintf(stderr, format, argument.toLocal8Bit().constData());
}

void loadLanguage(int language)
{
    const char *catalogue = nullptr;
    const char *notice = nullptr;
    // Any other language installs no translator: helpTranslator stays null, as startHelpBrowser
    // cleared it, and only the error line is printed.
    if (language == QLocale::English) {
        catalogue = ":/davirurad/assistant/assistant_en";
        notice = "assistantLib::loadLanguage english language selected";
    } else if (language == QLocale::Portuguese) {
        catalogue = ":/davirurad/assistant/assistant_pt";
        notice = "assistantLib::loadLanguage linguagem portuguesa seleccionada";
    }
    if (catalogue) {
        helpTranslator = new QTranslator;
        // A catalogue that does not load leaves the texts as written.
        helpTranslator->load(QString::fromLatin1(catalogue));
        QCoreApplication::installTranslator(helpTranslator);
        // The notice has no line end, so the next message on stderr follows it on the same line.
        report(notice);
    } else {
        reportWith("assistantLib::loadLanguage error: language '%s' not available",
                   QLocale::languageToString(QLocale::Language(language)));
    }
    std::fflush(stderr);
}

// -addcontentfile: merges a content file into the default profile.
int addContentFile(const QString &name)
{
    // A null configuration is not an error here: the file is still checked and parsed, and 0 comes
    // back with nothing saved.
    Config *config = Config::loadConfig(QString());
    const QString path = QFileInfo(name).absoluteFilePath();
    if (!QFileInfo::exists(path)) {
        reportWith("Could not locate content file: %s\n", path);
        return 1;
    }
    DocuParser *parser = DocuParser::forFile(path);
    if (!parser) {
        // The file is there but cannot be read: that is a failure, not a finished job.
        reportWith("Could not read content file: %s\n", path);
        return 1;
    }
    QFile file(path);
    if (!parser->parseFile(&file)) {
        reportWith("Failed to parse file: %s\n", path);
        delete parser;
        return 1;
    }
    if (config) {
        parser->mergeInto(config->helpProfile);
        // The rebuild flag is set before saveAll, so it is stored along with the merged profile.
        config->rebuildCaches = true;
        config->saveAll();
    }
    delete parser;
    return 0;
}

// -removecontentfile: drops the one documentation file of the default profile that matches.
int removeContentFile(const QString &value)
{
    Config *config = Config::loadConfig(QString());
    QString part = value;
    // Backslashes become slashes before a case-insensitive substring test, so a part written as
    // docs\qt.dcf matches a stored /opt/docs/qt.dcf.
    part.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList matches;
    if (config) {
        for (const QString &file : config->helpProfile->docFiles) {
            if (file.contains(part, Qt::CaseInsensitive))
                matches << file;
        }
    }
    // A null configuration also ends here with no matches, so config is never null below.
    if (matches.isEmpty()) {
        reportWith("Could not locate content file: %s\n", part);
        return 1;
    }
    // Two entries containing the part, such as a/qt.dcf and b/qt.dcf for qt.dcf, are refused
    // rather than chosen between.
    if (matches.size() > 1) {
        report("More than one entry matching file name found, please specify full path to file");
        return 1;
    }
    const QFileInfo file(matches.first());
    if (!file.exists()) {
        reportWith("Could not locate content file: %s\n", file.absoluteFilePath());
        return 1;
    }
    config->helpProfile->removeDocFile(file.absoluteFilePath());
    config->rebuildCaches = true;
    config->saveAll();
    return 0;
}

// -docpath: a new built-in profile for the directory becomes the stored default profile.
bool setDocPath(const QString &path)
{
    const QDir directory(path);
    // A path that is not an existing folder fails before any configuration is loaded.
    if (!directory.exists()) {
        report("The specified path does not exist!\n");
        return false;
    }
    Config *config = Config::loadConfig(QString());
    // With no stored configuration there is nothing to update, yet the option still counts as
    // done.
    if (!config)
        return true;
    // The built-in profile only serves to write the stored default; readDefaultProfile then loads
    // that default back into the configuration.
    HelpProfile *builtIn = HelpProfile::createBuiltIn(directory.absolutePath());
    config->writeDefaultProfile(builtIn);
    delete builtIn;
    config->readDefaultProfile();
    config->rebuildCaches = true;
    config->saveAll();
    return true;
}

} // namespace

int startHelpBrowser(int language, char **argv)
{
    // One window at a time: a second start without closeHelpBrowser returns -1 and leaves the
    // first window untouched.
    if (helpWindow)
        return -1;
    if (resourcesPending) {
        initHelpResources();
        resourcesPending = false;
    }
    // A translator from an earlier start is dropped before the new language is loaded.
    delete helpTranslator;
    helpTranslator = nullptr;
    loadLanguage(language);

    QString startFile;
    QString profileName;
    QString resourceDir;
    bool server = false;
    bool hideSideBar = false;
    bool configLoaded = false;

    // Only entries 1 and 2 are read, so an option that needs a value works only in entry 1. With
    // -server then -file, -file sits in entry 2, hasValue is false and the result is 1. Null
    // entries are skipped.
    const int last = 2;
    for (int i = 1; i <= last; ++i) {
        if (!argv[i])
            continue;
        const QString option = QString::fromLocal8Bit(argv[i]).toLower();
        const bool hasValue = i < last && argv[i + 1];
        if (option == QLatin1String("-file")) {
            if (!hasValue) {
                reportLine("Missing file argument!");
                return 1;
            }
            startFile = QFile::decodeName(argv[++i]);
        } else if (option == QLatin1String("-server")) {
            server = true;
        } else if (option == QLatin1String("-profile")) {
            if (!hasValue) {
                reportLine("Missing profile argument!");
                return 1;
            }
            profileName = QFile::decodeName(argv[++i]);
        } else if (option == QLatin1String("-addcontentfile")) {
            if (!hasValue) {
                reportLine("Missing content file!");
                return 1;
            }
            // The content-file options end the start at once with their own result and make no
            // window, so the value is read without advancing i.
            return addContentFile(QFile::decodeName(argv[i + 1]));
        } else if (option == QLatin1String("-removecontentfile")) {
            if (!hasValue) {
                reportLine("Missing content file!");
                return 1;
            }
            return removeContentFile(QString::fromLocal8Bit(argv[i + 1]));
        } else if (option == QLatin1String("-docpath")) {
            if (!hasValue) {
                reportLine("Missing path!");
                return 1;
            }
            if (!setDocPath(QString::fromLocal8Bit(argv[++i])))
                return 1;
            // With a doc path set, the configuration below is Config::current rather than a fresh
            // load of profileName.
            configLoaded = true;
        } else if (option == QLatin1String("-hidesidebar")) {
            hideSideBar = true;
        } else if (option == QLatin1String("-help") || option == QLatin1String("/?")) {
            QMessageBox::information(nullptr, QStringLiteral("Za Zuverodez"),
                                     QStringLiteral("<pre>") + QLatin1String(usageText) + QStringLiteral("</pre>"),
                                     QMessageBox::Ok);
            // The usage box counts as a start that ends without a window, hence -1.
            return -1;
        } else if (option == QLatin1String("-resourcedir")) {
            if (!hasValue) {
                reportLine("Missing resource directory argument!");
                return 1;
            }
            resourceDir = QFile::decodeName(argv[++i]);
        } else {
            // The option is echoed lower-cased, as it was matched.
            reportWith("Unrecognized option %s. Try -help to get help.\n", option);
            return 1;
        }
    }

    // A missing profile returns -1 and names it; the name is empty when no -profile was given.
    Config *config = configLoaded ? Config::current : Config::loadConfig(profileName);
    if (!config) {
        reportWith("Profile '%s' does not exist!\n", profileName);
        std::fflush(stderr);
        return -1;
    }
    const QStringList pages = config->openPages();
    // The open pages are read before the sidebar setting is stored.
    config->sideBarHidden = hideSideBar;

    // createHelpWindow's result is returned as the start's own.
    return createHelpWindow(pages, startFile, server);
}

void closeHelpBrowser()
{
    // Translator and window go together; with no window the translator is left for the next start,
    // which deletes it before loading a language.
    if (helpWindow) {
        if (helpTranslator) {
            QCoreApplication::removeTranslator(helpTranslator);
            delete helpTranslator;
            helpTranslator = nullptr;
        }
        destroyHelpWindow();
    }
    // The configuration goes with the browser it served; the next start builds a new one.
    delete Config::current;
    Config::current = nullptr;
}

} // namespace assistantLib
