// The help main window's form: its 24 actions (names, texts, shortcuts, icons, roles, What's
// This), tool bars and menus as the form builds them, in English as written and in the help
// catalogue's Portuguese; and the help window as the entry and the launcher make it, from a real
// profile file, translated, hidden and placed.

#include "AssistantServer.h"
#include "Config.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "TabbedBrowser.h"
#include "ui_MainWindowLibObjAssistant.h"
#include "ui_TabbedBrowserLibObjAssistant.h"
#include "ui_TopicChooserLibObjAssistant.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <QSettings>
#include <QHostAddress>

using namespace assistantLib;

namespace {

// Each row describes one action of the form. It holds the object name, the English text as the
// form writes it, the text shown under the Portuguese catalogue, the shortcut in portable text,
// the icon file under the resource images folder and the menu role.
struct ActionRow
{
    // An empty shortcut means the action has no shortcut, because an empty string gives an empty
    // QKeySequence. An empty icon means the action must have no icon at all: actions() tests the
    // first character to choose which check runs.
    const char *name, *text, *shown, *shortcut, *icon;
    QAction::MenuRole role;
};

// There are 24 rows, the same count actions() expects among the form's named actions, so an action
// added to the form needs a row here. portugueseTexts walks every row, so each row needs its
// Portuguese text too.
const ActionRow actionTable[] = {
    {"actionFilePrint", "&Print...", "&Imprimir...", "Ctrl+P", "mac/print.png", QAction::TextHeuristicRole},
    {"actionFileExit", "E&xit", "&Sair", "Ctrl+Q", "", QAction::QuitRole},
    {"actionEditCopy", "&Copy", "&Copiar", "Ctrl+C", "mac/editcopy.png", QAction::TextHeuristicRole},
    {"actionEditFind", "&Find in Text...", "&Encontrar no texto...", "Ctrl+F", "mac/find.png", QAction::TextHeuristicRole},
    {"actionEditFindNext", "Find &Next", "Encontrar &seguinte", "F3", "", QAction::TextHeuristicRole},
    {"actionEditFindPrev", "Find &Previous", "Encontrar &anterior", "Shift+F3", "", QAction::TextHeuristicRole},
    {"actionGoHome", "&Home", "&Início", "Ctrl+Home", "mac/home.png", QAction::TextHeuristicRole},
    {"actionGoPrevious", "&Previous", "&Anterior", "Alt+Left", "mac/prev.png", QAction::TextHeuristicRole},
    {"actionGoNext", "&Next", "&Seguinte", "Alt+Right", "mac/next.png", QAction::TextHeuristicRole},
    {"actionAboutAssistant", "About Za Zuverodez", "Sobre o assistente", "", "", QAction::AboutRole},
    {"actionAboutApplication", "About Qt", "Sobre o Qt", "", "", QAction::AboutQtRole},
    {"actionZoomIn", "Zoom &in", "&Ampliar", "Ctrl++", "mac/zoomin.png", QAction::TextHeuristicRole},
    {"actionZoomOut", "Zoom &out", "&Reduzir", "Ctrl+-", "mac/zoomout.png", QAction::TextHeuristicRole},
    {"actionClose", "&Close", "&Fechar", "Ctrl+W", "", QAction::TextHeuristicRole},
    {"actionAddBookmark", "&Add Bookmark", "&Adiciona marcador", "", "", QAction::TextHeuristicRole},
    {"actionHelpWhatsThis", "What's This?", "O que é isto?", "Shift+F1", "mac/whatsthis.png", QAction::TextHeuristicRole},
    {"actionOpenPage", "Add Tab", "Adiciona separador", "Ctrl+Alt+N", "", QAction::TextHeuristicRole},
    {"actionNextPage", "Next Tab", "Próximo separador", "Ctrl+Alt+Right", "", QAction::TextHeuristicRole},
    {"actionPrevPage", "Previous Tab", "Aba anterior", "Ctrl+Alt+Left", "", QAction::TextHeuristicRole},
    {"actionClosePage", "Close Tab", "Fechar separador", "Ctrl+Alt+Q", "", QAction::TextHeuristicRole},
    {"actionHelpAssistant", "Za Zuverodez Manual", "Manual do assistente", "F1", "assistant.png", QAction::TextHeuristicRole},
    {"actionSaveAs", "Save Page As...", "Guardar página como...", "Ctrl+Alt+S", "", QAction::TextHeuristicRole},
    {"actionSyncToc", "Sync with Table of Contents", "Sincronizar com a tabela de conteúdos", "", "mac/synctoc.png", QAction::TextHeuristicRole},
    {"actionEditFont_Settings", "Font Settings...", "Parâmetros da letra...", "", "", QAction::PreferencesRole},
};

// Turns an action list into strings so a whole layout can be compared at once. A separator becomes
// "|" and any other action gives its object name, or its text when names is false. For example,
// Previous, Next and a separator give {"actionGoPrevious", "actionGoNext", "|"}. Menu bar entries
// are the menus' own actions, so their texts are the menu titles.
QStringList entries(const QList<QAction *> &actions, bool names = true)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("|") : names ? a->objectName() : a->text());
    return out;
}

// A profile file with one documentation set whose start page exists.
QString writeProfile(const QTemporaryDir &dir)
{
    // The start page's title feeds the window title checked in the launcher test: the profile
    // title, " - ", then this title. The opens and writes are not checked, so a failure here shows
    // up later as a wrong page or no window.
    QFile page(dir.path() + "/index.html");
    page.open(QIODevice::WriteOnly);
    page.write("<html><head><meta charset=\"utf-8\"><title>Início da ajuda</title></head><body><p>Bem-vindo</p></body></html>");
    page.close();
    // A 16 by 16 icon for the documentation set, named by the dcf element's icon attribute below.
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::darkBlue);
    icon.save(dir.path() + "/set.png");
    // The profile sets a name, a title, a start page and an about entry with its page. It lists
    // one set, titled Manual, with one section; every reference is relative to the profile's
    // folder.
    const QString path = dir.path() + "/helpIndex.adp";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<assistantconfig version=\"3.2.0\"><profile>"
            "<property name=\"name\">formtest</property><property name=\"title\">Ajuda do Kalvoro</property>"
            "<property name=\"startpage\">index.html</property>"
            "<property name=\"aboutmenutext\">Acerca do Kalvoro</property>"
            "<property name=\"abouturl\">index.html</property></profile>"
            "<dcf ref=\"index.html\" icon=\"set.png\" title=\"Manual\">"
            "<section ref=\"index.html\" title=\"Início\"/></dcf></assistantconfig>\n");
    return path;
}

} // namespace

class HelpWindowFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test: the form's icons and the Portuguese catalogue are read from the
    // ":/davirurad/assistant/" resources, so they must be registered first.
    void initTestCase() { initHelpResources(); }

    void actions_data();
    void actions();
    void whatsThisHelp();
    void toolBarsAndMenus();
    void formKeepsAnObjectName();
    void portugueseTexts();
    void otherFormsInPortuguese();

    void launcherBuildsAHiddenTranslatedWindow();
    void linkServerFeedsTheWindow();
};

// Adds one data row per table entry, named by the action, so a failure report names the action it
// concerns. The count comes from the array's size, so new rows need no other change.
void HelpWindowFormTest::actions_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(sizeof actionTable / sizeof actionTable[0]); ++i)
        QTest::newRow(actionTable[i].name) << i;
}

void HelpWindowFormTest::actions()
{
    QFETCH(int, row);
    const ActionRow &r = actionTable[row];
    QMainWindow window;
    Ui_MainWindowLibObjAssistant form;
    form.setupUi(&window);

    QList<QAction *> all;
    // Only direct children whose names start with "action" are counted, which leaves out the
    // menus' own actions and any unnamed helpers.
    for (QAction *a : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        if (!a->objectName().isEmpty() && a->objectName().startsWith("action"))
            all << a;
    QCOMPARE(all.size(), 24);
    // findChild searches recursively, so the parent check that follows is what proves the action
    // belongs directly to the window.
    auto *action = window.findChild<QAction *>(r.name);
    QVERIFY(action);
    QCOMPARE(action->parent(), &window);
    QCOMPARE(action->text(), QString::fromUtf8(r.text));
    QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
    QCOMPARE(action->menuRole(), r.role);
    // For a named icon, the resource file must exist and the action's icon must render at 16 by
    // 16. With no icon named, the icon must be null.
    if (*r.icon) {
        const QString path = QString(":/davirurad/assistant/images/") + r.icon;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(!action->icon().pixmap(16, 16).isNull());
    } else {
        QVERIFY(action->icon().isNull());
    }
}

void HelpWindowFormTest::whatsThisHelp()
{
    QMainWindow window;
    Ui_MainWindowLibObjAssistant form;
    form.setupUi(&window);
    QCOMPARE(form.actionFilePrint->whatsThis(), QString("Print the currently displayed page."));
    QCOMPARE(form.actionGoHome->whatsThis(),
             QString("Go to the home page. Za Zuverodez's home page is the Toolkit Reference Documentation."));
    QCOMPARE(form.actionHelpWhatsThis->whatsThis(), QString("\"What's This?\" context sensitive help."));
    // For this action the status bar tip is the same text as its What's This help.
    QCOMPARE(form.actionHelpWhatsThis->statusTip(), form.actionHelpWhatsThis->whatsThis());
    QCOMPARE(form.actionSyncToc->whatsThis(), QString("Select the page in contents tab."));
    // These actions carry no What's This text. The object name is printed when one fails.
    for (QAction *none : {form.actionEditFindNext, form.actionEditFindPrev, form.actionAboutApplication,
                          form.actionOpenPage, form.actionSaveAs, form.actionEditFont_Settings})
        QVERIFY2(none->whatsThis().isEmpty(), qPrintable(none->objectName()));
}

void HelpWindowFormTest::toolBarsAndMenus()
{
    QMainWindow window;
    Ui_MainWindowLibObjAssistant form;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), QString("MainWindowLibObjAssistant"));
    QCOMPARE(window.size(), QSize(1080, 670));
    QCOMPARE(window.windowTitle(), QString("Za Zuverodez by Davirurad"));
    // "__qt_central_widget" is the name the form gives its central widget, and it is checked as it
    // stands.
    QCOMPARE(window.centralWidget()->objectName(), QString("__qt_central_widget"));

    QCOMPARE(form.Toolbar->windowTitle(), QString("Toolbar"));
    QCOMPARE(form.goActionToolbar->windowTitle(), QString("Go"));
    for (QToolBar *bar : {form.Toolbar, form.goActionToolbar}) {
        QCOMPARE(window.toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(bar->orientation(), Qt::Horizontal);
    }
    QCOMPARE(entries(form.Toolbar->actions()),
             (QStringList{"actionGoPrevious", "actionGoNext", "actionGoHome", "actionSyncToc", "|", "actionEditCopy",
                          "actionEditFind", "actionFilePrint", "|", "actionZoomIn", "actionZoomOut", "|",
                          "actionHelpWhatsThis"}));
    // The form leaves the Go tool bar empty; the running window fills it with one entry per
    // documentation set, as the launcher test shows.
    QVERIFY(form.goActionToolbar->actions().isEmpty());

    QCOMPARE(form.menubar->objectName(), QString("menubar"));
    // Compared by text, because these entries are the menus' actions and their texts are the menu
    // titles.
    QCOMPARE(entries(form.menubar->actions(), false),
             (QStringList{"&File", "&Edit", "&View", "&Go", "Boo&kmarks", "&Help"}));
    QCOMPARE(entries(form.fileMenu->actions()),
             (QStringList{"actionOpenPage", "actionClosePage", "|", "actionSaveAs", "|", "actionFilePrint", "|",
                          "actionClose"}));
    QCOMPARE(entries(form.editMenu->actions()),
             (QStringList{"actionEditCopy", "actionEditFind", "actionEditFindNext", "actionEditFindPrev", "|",
                          "actionEditFont_Settings"}));
    QCOMPARE(entries(form.viewMenu->actions()), (QStringList{"actionZoomIn", "actionZoomOut"}));
    QCOMPARE(entries(form.goMenu->actions()),
             (QStringList{"actionGoPrevious", "actionGoNext", "actionGoHome", "actionSyncToc", "|", "actionNextPage",
                          "actionPrevPage"}));
    QVERIFY(form.bookmarkMenu->actions().isEmpty());
    QCOMPARE(entries(form.helpMenu->actions()),
             (QStringList{"actionHelpAssistant", "|", "actionAboutApplication", "|", "actionHelpWhatsThis"}));
    // Each of the six menus is owned by the menu bar, not by the window.
    for (QMenu *menu : {form.helpMenu, form.fileMenu, form.bookmarkMenu, form.goMenu, form.viewMenu, form.editMenu})
        QCOMPARE(menu->parent(), form.menubar);
}

// The setupUi that uic generates names the window only when it has no name yet. This keeps the
// "Assistant" name the launcher test expects on the running window.
void HelpWindowFormTest::formKeepsAnObjectName()
{
    QMainWindow window;
    window.setObjectName("Assistant");
    Ui_MainWindowLibObjAssistant form;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), QString("Assistant"));
}

void HelpWindowFormTest::portugueseTexts()
{
    // The translator is installed only around setupUi, because the form's texts are fetched
    // through tr while it sets up. Removing it afterwards keeps the other tests in English.
    QTranslator translator;
    QVERIFY(translator.load(":/davirurad/assistant/assistant_pt"));
    QCoreApplication::installTranslator(&translator);
    QMainWindow window;
    Ui_MainWindowLibObjAssistant form;
    form.setupUi(&window);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(window.windowTitle(), QString("Assistente"));
    for (const ActionRow &r : actionTable) {
        auto *action = window.findChild<QAction *>(r.name);
        QCOMPARE(action->text(), QString::fromUtf8(r.shown));
        // Shortcuts are the same in both languages; only the texts differ.
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(r.shortcut)));
    }
    QCOMPARE(form.actionEditCopy->whatsThis(),
             QString::fromUtf8("Copiar o texto seleccionado para a área de transferência."));
    QCOMPARE(form.actionHelpWhatsThis->whatsThis(), QString::fromUtf8("\"O que é isto?\" é uma ajuda de contexto."));
    QCOMPARE(form.Toolbar->windowTitle(), QString("Barra de ferramentas"));
    QCOMPARE(form.goActionToolbar->windowTitle(), QString("Ir para"));
    QCOMPARE(entries(form.menubar->actions(), false),
             (QStringList{"&Ficheiro", "&Editar", "&Visualizar", "&Ir para", "&Marcadores", "A&juda"}));

    // The catalogue holds the form's 66 texts, shortcuts included.
    int translated = 0;
    // QFINDTESTDATA finds the catalogue's source relative to the test. Counting "<translation>"
    // tags checks that none of the 66 entries was dropped.
    QFile source(QFINDTESTDATA("../../../resources/translations/assistant_pt/MainWindowLibObjAssistant.ts"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    translated = QString::fromUtf8(source.readAll()).count("<translation>");
    QCOMPARE(translated, 66);
}

void HelpWindowFormTest::otherFormsInPortuguese()
{
    // As in portugueseTexts, the catalogue is installed only while the tabbed browser and topic
    // chooser forms are set up.
    QTranslator translator;
    QVERIFY(translator.load(":/davirurad/assistant/assistant_pt"));
    QCoreApplication::installTranslator(&translator);
    QWidget tabs;
    Ui_TabbedBrowserLibObjAssistant tabForm;
    tabForm.setupUi(&tabs);
    QDialog chooser;
    Ui_TopicChooserLibObjAssistant chooserForm;
    chooserForm.setupUi(&chooser);
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(tabs.windowTitle(), QString("Navegador por abas"));
    QCOMPARE(tabForm.tab->tabText(0), QString::fromUtf8("Sem título"));
    QCOMPARE(tabForm.toolPrevious->text(), QString("Anterior"));
    QCOMPARE(tabForm.toolNext->text(), QString("Seguinte"));
    QCOMPARE(tabForm.checkCase->text(), QString::fromUtf8("Maiúsculas/minúsculas"));
    QCOMPARE(tabForm.checkWholeWords->text(), QString("Palavras completas"));
    // Only the end of this label is compared, since other markup comes before the visible words.
    QVERIFY(tabForm.labelWrapped->text().endsWith("&nbsp;Procura separada"));
    QCOMPARE(chooser.windowTitle(), QString::fromUtf8("Escolher tópico"));
    QCOMPARE(chooserForm.buttonDisplay->text(), QString("&Mostrar"));
    QCOMPARE(chooserForm.buttonCancel->text(), QString("&Fechar"));
}

void HelpWindowFormTest::launcherBuildsAHiddenTranslatedWindow()
{
    QTemporaryDir docs;
    const QString profile = writeProfile(docs);
    {
        // The launcher takes a null parent, the locale and the profile path as local 8-bit bytes.
        // It leaves its window in the global helpWindow, hidden until shown.
        HelpLauncher launcher(nullptr, QLocale::Portuguese, QFile::encodeName(profile).constData());
        MainWindow *w = helpWindow;
        QVERIFY(w);
        QCOMPARE(helpWindowWidget(), static_cast<QWidget *>(w));
        QCOMPARE(w->objectName(), QString("Assistant"));
        QVERIFY(w->isHidden());

        // 1100 x 800 where the screen allows, centred in the available area from the screen's
        // origin; the offscreen screen is smaller, so the window takes what there is.
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        // Worked example: on a 1920 by 1080 area the window is 1100 by 800 at (410, 140); on a
        // 1024 by 768 area it is 1024 by 768 at (0, 0).
        const QSize client(qMin(1100, available.width()), qMin(800, available.height()));
        QCOMPARE(w->geometry().size(), client);
        QCOMPARE(w->geometry().topLeft(),
                 QPoint((available.width() - client.width()) / 2, (available.height() - client.height()) / 2));
        // The launcher keeps the geometry it chose, and it must match the window's actual one.
        QVERIFY(launcher.geometry);
        QCOMPARE(*launcher.geometry, w->geometry());

        // The running window in the catalogue's Portuguese, with the profile's about entry.
        QCOMPARE(w->form.actionFilePrint->text(), QString("&Imprimir..."));
        QCOMPARE(w->sideBar()->windowTitle(), QString("Barra Lateral"));
        // The Help menu is expected to hold exactly three entries: the profile's about text, a
        // separator and What's This.
        QCOMPARE(entries(w->form.helpMenu->actions(), false),
                 (QStringList{"Acerca do Kalvoro", "|", QString::fromUtf8("O que é isto?")}));
        // One Go tool bar entry for the profile's single set, titled by its dcf title.
        QCOMPARE(entries(w->form.goActionToolbar->actions(), false), QStringList{"Manual"});

        // The start page is shown; the button then shows the window.
        QTRY_COMPARE(w->browsers()->currentPage()->source().toLocalFile(), docs.path() + "/index.html");
        QCOMPARE(w->windowTitle(), QString::fromUtf8("Ajuda do Kalvoro - Início da ajuda"));
        // Set up at the first turn of the event loop: the View menu has the window's own menu.
        QTRY_COMPARE(w->form.viewMenu->actions().last()->text(), QString("&Ver"));
        helpWindowWidget()->setVisible(true);
        QVERIFY(w->isVisible());
        // Closing the browser must clear the global window pointer.
        closeHelpBrowser();
        QVERIFY(!helpWindow);
    }

    // A profile that cannot be loaded leaves no window.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("File does not exist.*"));
    HelpLauncher missing(nullptr, QLocale::Portuguese, QFile::encodeName(docs.path() + "/none.adp").constData());
    QVERIFY(!helpWindow);
    QVERIFY(!helpWindowWidget());
    // Closing must also work when no window was made.
    closeHelpBrowser();
}

void HelpWindowFormTest::linkServerFeedsTheWindow()
{
    QTemporaryDir docs;
    writeProfile(docs);
    // Writable char arrays, because the entry takes its arguments as char pointers.
    char program[] = "assistant.exe";
    char server[] = "-server";
    char hide[] = "-hidesidebar";
    char *argv[] = {program, server, hide};
    // The default profile's documentation is not installed here: the navigation panel says so
    // for each missing file, and those boxes are answered.
    ModalAnswerer answers;
    // A zero return means the browser started; helpWindow must then be set.
    QCOMPARE(startHelpBrowser(QLocale::Portuguese, argv), 0);
    QVERIFY(helpWindow);
    // The link server is a child of the window. A nonzero port means it is listening.
    auto *link = helpWindow->findChild<AssistantServer *>();
    QVERIFY(link);
    QVERIFY(link->port != 0);

    // A client names a page; the window shows it.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, link->port);
    QVERIFY(client.waitForConnected(30000));
    // A client sends one local file path ended by a newline.
    client.write(QFile::encodeName(docs.path() + "/index.html") + "\n");
    QVERIFY(client.waitForBytesWritten(30000));
    // The page arrives through the socket and the event loop, so the compare is polled for up to
    // 30 seconds, the same limit as the socket waits.
    QTRY_COMPARE_WITH_TIMEOUT(helpWindow->browsers()->currentPage()->source().toLocalFile(),
                              docs.path() + "/index.html", 30000);
    // A link from a client also leaves the window visible.
    QVERIFY(helpWindow->isVisible());
    client.disconnectFromHost();
    closeHelpBrowser();
    // Empties the application's default settings store, so the next run starts from no saved
    // settings.
    QSettings().clear();
}

// QTEST_MAIN creates the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(HelpWindowFormTest)
#include "HelpWindowFormTest.moc"
