/*
 * The help main window. Its central widget is a TabbedBrowser of HelpWindow pages, and a dock
 * holds the HelpDialog navigation panel. The constructor builds both, restores geometry and state
 * from Config::current, and queues setup(), which wires the actions. Links go through showLink()
 * to the tab browser, while several start pages are queued in pendingLinks and loaded one per
 * timer tick. The static allWindows list lets bookmark menus and window fonts reach every window.
 * Settings are saved to Config on close and before a new window opens. Save As writes the page
 * with copies of its images.
 */
#include "MainWindow.h"

#include "BookmarksFile.h"
#include "Config.h"
#include "FontSettingsDialog.h"
#include "HelpDialog.h"
#include "HelpLocations.h"
#include "HelpWindow.h"
#include "Index.h"
#include "LocalFileUrl.h"
#include "RegularFile.h"
#include "StripAnchor.h"
#include "TabbedBrowser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSet>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QWhatsThis>

#include <memory>

namespace assistantLib {

// The constructor appends and the destructor removes, so this list holds every live window, in
// creation order.
QList<MainWindow *> MainWindow::allWindows;
// The first buildGoActions() call that adds a go action sets this. While it is set, no later call,
// in this window or another, adds the separator again.
bool MainWindow::goSeparatorAdded = false;

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    // The setupUi that uic generates also connects the on_action..._triggered slots below by their
    // names.
    form.setupUi(this);

    // Read by setup(), which runs only once per window.
    setupDone = false;
    goActionPages = new QMap<QAction *, QString>;
    allWindows.append(this);

    tabBrowser = new TabbedBrowser(this);
    connect(tabBrowser, &TabbedBrowser::tabCountChanged, this, &MainWindow::updateTabActions);
    QWidget *formCentral = centralWidget();
    setCentralWidget(tabBrowser);
    delete formCentral;

    updateProfileSettings();

    sideBarDock = new QDockWidget(this);
    sideBarDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    sideBarDock->setWindowTitle(QObject::tr("SideBar"));
    // restoreState() finds the dock by this object name, so a saved dock position comes back only
    // while the name stays the same.
    sideBarDock->setObjectName(QStringLiteral("sidebar"));
    navigationPanel = new HelpDialog(sideBarDock, this);
    sideBarDock->setWidget(navigationPanel);
    addDockWidget(Qt::LeftDockWidgetArea, sideBarDock);

    // Needs Config::current for the documentation titles and their images. Without a config, the
    // go toolbar is hidden.
    buildGoActions();

    Config *config = Config::current;
    if (config) {
        applyWindowFont(config->fonts().windowFont);
        // Restored after the dock was added, so the saved state can place it.
        restoreGeometry(config->windowGeometry());
        restoreState(config->mainWindowState(), 0);
        if (config->sideBarHidden)
            sideBarDock->hide();
    }

    tabBrowser->setup();
    // Runs setup() once the event loop turns. openInNewWindow() calls setup() directly first, and
    // the queued call then returns at once.
    QTimer::singleShot(0, this, &MainWindow::setup);
}

MainWindow::~MainWindow()
{
    allWindows.removeAll(this);
    // The map is owned here as a plain pointer, so it is deleted by hand.
    delete goActionPages;
}

void MainWindow::setup()
{
    if (setupDone)
        return;

    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    statusBar()->showMessage(tr("Initializing Za Zuverodez..."));
    setupDone = true;
    // The wait cursor and status message cover this initialization of the navigation panel.
    navigationPanel->initialize();

    connect(form.actionGoPrevious, &QAction::triggered, tabBrowser, &TabbedBrowser::backward);
    connect(form.actionGoNext, &QAction::triggered, tabBrowser, &TabbedBrowser::forward);
    connect(form.actionEditCopy, &QAction::triggered, tabBrowser, &TabbedBrowser::copy);
    connect(form.actionAddBookmark, &QAction::triggered, navigationPanel, &HelpDialog::addBookmark);
    connect(navigationPanel, &HelpDialog::showLink, this, &MainWindow::showLink);
    connect(navigationPanel, &HelpDialog::showSearchLink, this, &MainWindow::showSearchLink);
    connect(form.bookmarkMenu, &QMenu::triggered, this, &MainWindow::showBookmark);
    connect(form.actionZoomIn, &QAction::triggered, tabBrowser, &TabbedBrowser::zoomIn);
    connect(form.actionZoomOut, &QAction::triggered, tabBrowser, &TabbedBrowser::zoomOut);
    connect(form.actionOpenPage, &QAction::triggered, tabBrowser, QOverload<>::of(&TabbedBrowser::newTab));
    connect(form.actionClosePage, &QAction::triggered, tabBrowser, &TabbedBrowser::closeTab);
    connect(form.actionNextPage, &QAction::triggered, tabBrowser, &TabbedBrowser::nextTab);
    connect(form.actionPrevPage, &QAction::triggered, tabBrowser, &TabbedBrowser::previousTab);

    // Zoom in has the form's Ctrl++ alone. Qt matches it wherever + lies: on its own key, on
    // the keypad, and as Shift and = (a US keyboard), where a second Shift+Ctrl+= shortcut
    // would match the same press, and Qt runs neither of two shortcuts for one key.
    const QPair<const char *, void (HelpDialog::*)()> panelKeys[] = {
        {QT_TR_NOOP("Ctrl+T"), &HelpDialog::toggleContents},
        {QT_TR_NOOP("Ctrl+I"), &HelpDialog::toggleIndex},
        {QT_TR_NOOP("Ctrl+B"), &HelpDialog::toggleBookmarks},
        {QT_TR_NOOP("Ctrl+S"), &HelpDialog::toggleSearch}};
    for (const auto &key : panelKeys) {
        // tr() translates the key texts that QT_TR_NOOP only marked.
        auto *shortcut = new QShortcut(QKeySequence(tr(key.first)), this);
        connect(shortcut, &QShortcut::activated, navigationPanel, key.second);
    }
    auto *nextTabShortcut = new QShortcut(QKeySequence(tr("Ctrl+]")), this);
    connect(nextTabShortcut, &QShortcut::activated, tabBrowser, &TabbedBrowser::nextTab);
    auto *previousTabShortcut = new QShortcut(QKeySequence(tr("Ctrl+[")), this);
    connect(previousTabShortcut, &QShortcut::activated, tabBrowser, &TabbedBrowser::previousTab);

    setupBookmarkMenu();

    // createPopupMenu() lists a toggle for each toolbar and dock, and becomes a submenu of the
    // View menu.
    QMenu *windowMenu = createPopupMenu();
    windowMenu->menuAction()->setText(QObject::tr("&View"));
    form.viewMenu->addMenu(windowMenu);
    // Made after the window font was applied, which reaches only the menus there were.
    applyWindowFont(font());

    // Selecting the page that is already current emits nothing, so page 0 is loaded by hand.
    const int sideBarPage = Config::current ? Config::current->sideBarTab : 0;
    navigationPanel->tabWidget()->setCurrentIndex(sideBarPage);
    if (sideBarPage == 0)
        navigationPanel->currentTabChanged(0);

    form.actionEditFind->setShortcut(QKeySequence::Find);
    form.actionEditFindNext->setShortcut(QKeySequence::FindNext);
    form.actionEditFindPrev->setShortcut(QKeySequence::FindPrevious);
    connect(form.actionEditFind, &QAction::triggered, tabBrowser, QOverload<>::of(&TabbedBrowser::find));
    connect(form.actionEditFindNext, &QAction::triggered, tabBrowser, &TabbedBrowser::findNext);
    connect(form.actionEditFindPrev, &QAction::triggered, tabBrowser, &TabbedBrowser::findPrevious);
    connect(form.actionEditFont_Settings, &QAction::triggered, this, &MainWindow::showFontSettingsDialog);

    QApplication::restoreOverrideCursor();
    // These stay disabled until the current page reports history or a selection through the slots
    // below.
    form.actionGoPrevious->setEnabled(false);
    form.actionGoNext->setEnabled(false);
    form.actionEditCopy->setEnabled(false);

    // Only the page that is current now gets copyAvailable connected here. The contents tab jumps
    // to its entry.
    if (HelpWindow *page = tabBrowser->currentPage()) {
        connect(page, &QTextEdit::copyAvailable, this, &MainWindow::copyAvailable);
        navigationPanel->locateContents(page->source().toString());
    }
    // Later page changes reach the contents tab through this signal.
    connect(tabBrowser, &TabbedBrowser::browserUrlChanged, navigationPanel, &HelpDialog::locateContents);
}

// ---------------------------------------------------------------------------------------------
// Links

void MainWindow::showLink(const QString &link)
{
    if (link.isEmpty())
        qWarning("The link is empty!");
    HelpWindow *page = tabBrowser->currentPage();
    // A link the current page already shows loads nothing and does not move the focus. The
    // comparison is on the plain string.
    if (page && page->source().toString() == link)
        return;
    tabBrowser->setSource(QUrl(link).toString());
    // The current page is read again after the load before it takes the focus.
    if ((page = tabBrowser->currentPage()))
        page->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindow::showLinks(const QStringList &links)
{
    if (links.isEmpty()) {
        qWarning("MainWindow::showLinks() - Empty link");
        return;
    }
    // A single link is converted with fileNameToUrl() and shown at once, without the queue.
    if (links.size() == 1) {
        showLink(fileNameToUrl(links.first()));
        return;
    }

    QStringList rest = links;
    HelpWindow *page = tabBrowser->currentPage();
    // An empty first tab, with no source yet, takes the first link and shows a placeholder title
    // until its turn comes.
    if (page && !page->source().isValid()) {
        pendingLinks.append({page, rest.takeFirst()});
        tabBrowser->setPageTitle(page, tr("..."));
    }
    for (const QString &link : rest) {
        HelpWindow *next = tabBrowser->makePage();
        // Emitted by hand so that updateTabActions() sees the new count.
        emit tabBrowser->tabCountChanged(tabBrowser->pageList().size());
        // QPointer entries become null when their tab is closed before its turn, and timerEvent()
        // then skips them.
        pendingLinks.append({next, link});
    }
    // One page loads per 50 ms tick. For example, three links with an empty first tab load at
    // about 50, 100 and 150 ms. Every batch starts its own timer, but all timers take from the
    // same queue.
    startTimer(50);
}

void MainWindow::timerEvent(QTimerEvent *event)
{
    while (!pendingLinks.isEmpty() && pendingLinks.first().first.isNull())
        pendingLinks.removeFirst();
    if (pendingLinks.isEmpty()) {
        killTimer(event->timerId());
        return;
    }
    const QPair<QPointer<HelpWindow>, QString> next = pendingLinks.takeFirst();
    // The timer is stopped once the last entry is taken, before that page loads.
    if (pendingLinks.isEmpty())
        killTimer(event->timerId());
    next.first->setSource(QUrl(fileNameToUrl(next.second)));
}

void MainWindow::dropPendingLinks(HelpWindow *page)
{
    // Every load of the page: two batches of start pages both queue the empty first tab.
    for (int i = pendingLinks.size() - 1; i >= 0; --i) {
        // Walks from the end so that removeAt() does not shift entries that have not been checked
        // yet.
        if (pendingLinks.at(i).first == page)
            pendingLinks.removeAt(i);
    }
}

void MainWindow::showLinkFromClient(const QString &link)
{
    // Clears only the minimized bit, so a maximized window stays maximized while it is brought
    // forward for the client's link.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    showLink(fileNameToUrl(link));
    if (isHidden())
        show();
}

void MainWindow::showQtHelp()
{
    showLink(QLibraryInfo::location(QLibraryInfo::DocumentationPath) + QLatin1String("/html/index.html"));
}

void MainWindow::showSearchLink(const QString &link, const QStringList &terms)
{
    HelpWindow *page = tabBrowser->currentPage();
    if (!page)
        return;
    page->scrollLocked = true;
    page->viewport()->setCursor(Qt::WaitCursor);
    // showLink() would return without loading when the source is the same, so the page is reloaded
    // instead. The reload gives a fresh document without the marks of an earlier search.
    if (page->source() == QUrl(link))
        page->reload();
    else
        showLink(link);
    page->viewport()->setCursor(Qt::ArrowCursor);
    // Repaints are held back while the hits are recoloured.
    page->viewport()->setUpdatesEnabled(false);

    QTextCharFormat marked;
    marked.setForeground(QBrush(Qt::red, Qt::SolidPattern));

    QTextDocument *doc = page->document();
    QTextCursor editCursor(doc);
    // Groups all the format changes into one undo step.
    editCursor.beginEditBlock();
    QTextCursor first;
    for (const QString &term : terms) {
        QTextCursor hit(doc);
        hit.movePosition(QTextCursor::Start);
        for (;;) {
            // A search with a selection begins after it, so each hit continues past the previous
            // one. A hit at 10–11 makes the next search start at 11.
            hit = doc->find(term, hit, QTextDocument::FindWholeWords);
            if (hit.isNull())
                break;
            hit.mergeCharFormat(marked);
            // Keeps the earliest hit over all terms, whatever the order of the terms.
            if (first.isNull() || hit.position() < first.position())
                first = hit;
        }
    }
    // With no hit, the cursor goes to the start of the page.
    if (first.isNull()) {
        first = page->textCursor();
        first.movePosition(QTextCursor::Start);
    }
    // Drops the selection and leaves the cursor at the end of that hit.
    first.clearSelection();
    editCursor.endEditBlock();
    page->setTextCursor(first);

    page->scrollLocked = false;
    page->viewport()->setUpdatesEnabled(true);
}

void MainWindow::on_actionGoHome_triggered()
{
    showLink(fileNameToUrl(Config::current->startPage()));
}

void MainWindow::on_actionHelpAssistant_triggered()
{
    showLink(Config::current->manualPath() + QLatin1String("/assistant-manual.html"));
}

QString MainWindow::fileNameToUrl(const QString &name)
{
    // Names other than file paths, such as web URLs or relative names, come back unchanged.
    QString result = name;
    const QUrl url(name);
    // A scheme never holds the colon, so every name is converted, "file:" ones included.
    if (url.isValid() && !url.scheme().isEmpty() && url.scheme().toLower() == QLatin1String("file:"))
        return result;

#ifdef Q_OS_WIN
    // On Windows the path is lowercased but the anchor keeps its case. "C:\Docs\Page.html#Intro"
    // becomes "c:/docs/page.html#Intro".
    const int hash = result.indexOf(QLatin1Char('#'));
    const QString anchor = hash >= 0 ? result.mid(hash) : QString();
    result = result.toLower();
    if (hash >= 0)
        result = result.left(hash) + anchor;
#endif
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A name starting with a drive root becomes a file URL. On Unix the only drive is "/", so
    // every absolute path matches.
    const QFileInfoList drives = QDir::drives();
    for (const QFileInfo &drive : drives) {
        if (result.startsWith(drive.absolutePath().toLower())) {
            // A path, not a URL: only an anchor after the file's own name stays an anchor.
            const QString page = stripAnchor(result);
            return localFileUrl(page) + result.mid(page.size());
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Go actions, profile, bookmarks

void MainWindow::buildGoActions()
{
    // The previous go actions are taken out of the menu and the toolbar and deleted, so a rebuild
    // does not duplicate them.
    for (QAction *action : qAsConst(goActionList)) {
        form.goMenu->removeAction(action);
        form.goActionToolbar->removeAction(action);
        delete action;
    }
    goActionList.clear();
    goActionPages->clear();

    Config *config = Config::current;
    const QStringList titles = config ? config->docTitleList() : QStringList();
    for (const QString &title : titles) {
        const QPixmap icon = config->imageFor(title);
        // A documentation title without an image gets no go action.
        if (icon.isNull())
            continue;
        if (!goSeparatorAdded) {
            form.goMenu->addSeparator();
            goSeparatorAdded = true;
        }
        auto *action = new QAction(this);
        action->setText(title);
        action->setWhatsThis(tr("Displays the main page of a specific documentation set."));
        action->setIcon(QIcon(icon));
        form.goActionToolbar->addAction(action);
        form.goMenu->addAction(action);
        goActionList.append(action);
        // The index page is stored per action and read by showGoActionLink().
        goActionPages->insert(action, config->indexPageOf(title));
        connect(action, &QAction::triggered, this, &MainWindow::showGoActionLink);
    }
    form.goActionToolbar->setVisible(!goActionList.isEmpty());
}

void MainWindow::showGoActionLink()
{
    QObject *origin = sender();
    // The sender is compared by its exact class name, so only a plain QAction passes.
    if (!origin || QString::fromLatin1(origin->metaObject()->className()) != QLatin1String("QAction"))
        return;
    auto *action = static_cast<QAction *>(origin);
    showLink(fileNameToUrl(goActionPages->value(action)));
}

void MainWindow::updateProfileSettings()
{
    Config *config = Config::current;
    if (!config)
        return;
    setWindowIcon(QIcon(config->appIcon()));
    // The help menu is rebuilt from scratch. The about entry appears only when the profile gives
    // it a text.
    form.helpMenu->clear();
    if (!config->aboutMenuText().isEmpty())
        form.helpMenu->addAction(form.actionAboutApplication);
    form.helpMenu->addSeparator();
    form.helpMenu->addAction(form.actionHelpWhatsThis);
    form.actionAboutApplication->setText(config->aboutMenuText());
    // A null title leaves the form's title in place, while an empty but non-null one clears it.
    if (!config->windowTitle().isNull())
        setWindowTitle(config->windowTitle());
}

void MainWindow::setupBookmarkMenu()
{
    // The menu and the map are cleared together, so no action of an earlier build keeps a link.
    form.bookmarkMenu->clear();
    bookmarkLinks.clear();
    form.bookmarkMenu->addAction(form.actionAddBookmark);

    if (!Config::current)
        return;
    QList<Bookmark> bookmarks;
    // When the profile's bookmark cache cannot be read, the menu holds only the add entry.
    if (!BookmarksFile::read(HelpLocations::cacheFileName(CachePrefix::bookmarks,
                                                         Config::current->currentProfileName()),
                             &bookmarks))
        return;
    form.bookmarkMenu->addSeparator();
    for (const Bookmark &bookmark : qAsConst(bookmarks)) {
        QAction *action = form.bookmarkMenu->addAction(bookmark.title);
        bookmarkLinks.insert(action, bookmark.link);
    }
}

void MainWindow::updateBookmarkMenu()
{
    // Rebuilds every window's menu, so a bookmark added in one window shows in all of them.
    for (MainWindow *window : qAsConst(allWindows))
        window->setupBookmarkMenu();
}

void MainWindow::showBookmark(QAction *action)
{
    // The menu's triggered signal also fires for the add-bookmark action. That action is not in
    // the map, so it is ignored here.
    if (bookmarkLinks.contains(action))
        showLink(bookmarkLinks.value(action));
}

// ---------------------------------------------------------------------------------------------
// Print, save, about

void MainWindow::on_actionFilePrint_triggered()
{
    QPrinter printer(QPrinter::HighResolution);
    // Full page: the document's own margins are printed, rather than the printer's.
    printer.setFullPage(true);
    auto *dialog = new QPrintDialog(&printer, this);
    if (dialog->exec() == QDialog::Accepted)
        printCurrentPage(&printer);
    delete dialog;
}

void MainWindow::printCurrentPage(QPrinter *printer)
{
    if (HelpWindow *page = tabBrowser->currentPage())
        page->document()->print(printer);
}

namespace {

// An image of the page as Save As copies it: the file it shows and the name of its copy.
struct PageImage
{
    QString sourcePath;
    QString destination;
};

// The destination name of each image file the page shows, in order of appearance. An image that
// already lies in the image folder (the page was saved there before) keeps its own name, so that
// nothing overwrites it; the others take their file names, numbered where two would clash.
QVector<PageImage> planImageCopies(const QStringList &sources, const QString &imageDirPath)
{
    // This is empty when the folder does not exist yet. In that case no image counts as already
    // inside it.
    const QString imageDir = QFileInfo(imageDirPath).canonicalFilePath();
    QVector<PageImage> plan;
    QSet<QString> taken;
    for (const QString &source : sources) {
        const QFileInfo file(source);
        const bool inImageDir = !imageDir.isEmpty() && file.canonicalPath() == imageDir;
        plan.append({source, inImageDir ? file.fileName() : QString()});
        if (inImageDir)
            taken.insert(file.fileName());
    }
    // Runs as a second pass, so the names reserved by images already in the folder are known
    // before any other name is chosen.
    for (PageImage &image : plan) {
        if (!image.destination.isEmpty())
            continue;
        const QFileInfo named(QFileInfo(image.sourcePath).fileName());
        QString destination = named.fileName();
        // Numbering starts at 2 and is placed before the complete suffix. Two different "pic.png"
        // files become "pic.png" and "pic-2.png", and "x.tar.gz" becomes "x-2.tar.gz".
        for (int n = 2; taken.contains(destination); ++n) {
            destination = named.completeSuffix().isEmpty()
                ? QStringLiteral("%1-%2").arg(named.baseName()).arg(n)
                : QStringLiteral("%1-%2.%3").arg(named.baseName()).arg(n).arg(named.completeSuffix());
        }
        taken.insert(destination);
        image.destination = destination;
    }
    return plan;
}

// The folder a saved page's images go to, beside it: its name without the last suffix, and
// "_images".
QString imageDirNameOf(const QString &pageFileName)
{
    QString name = QFileInfo(pageFileName).fileName();
    // Only the last suffix is removed: "a.b.html" gives "a.b_images", and "page" gives
    // "page_images".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name + QLatin1String("_images");
}

QString imageDirPathOf(const QString &pageFileName)
{
    return QFileInfo(pageFileName).absolutePath() + QDir::separator() + imageDirNameOf(pageFileName);
}

// Copies an image into the image folder; true when the copy is there afterwards.
bool copyImage(const PageImage &image, const QDir &imageDir)
{
    const QString destinationPath = imageDir.filePath(image.destination);
    const QFileInfo destination(destinationPath);
    // Saved over an earlier save: the image is its own copy already. Removing the file to
    // replace it would delete the very source of the copy.
    if (destination.exists() && destination.canonicalFilePath() == QFileInfo(image.sourcePath).canonicalFilePath())
        return true;
    // A file left by an earlier save of another page is replaced.
    if (destination.exists() && !QFile::remove(destinationPath))
        return false;
    // QFile::copy() refuses a destination that already exists, which is why the file is removed
    // before it.
    return QFile::copy(image.sourcePath, destinationPath);
}

} // namespace

void MainWindow::on_actionSaveAs_triggered()
{
    HelpWindow *page = tabBrowser->currentPage();
    if (!page)
        return;
    QString proposed;
    // A page that is not a local file proposes no name, since toLocalFile() gives an empty string
    // for it.
    if (page->source().isValid())
        proposed = QFileInfo(page->source().toLocalFile()).fileName();
    const QString fileName =
        QFileDialog::getSaveFileName(this, tr("Guardar página actual..."), proposed, tr("Qualquer (*.*)"));
    if (fileName.isEmpty())
        return;
    QStringList notCopied;
    if (!savePage(fileName, &notCopied)) {
        QMessageBox::critical(this, tr("Save Page"), tr("Cannot open file for writing!"), QMessageBox::Ok);
        return;
    }
    // The page is there, but would show these images missing: the user must learn of it.
    if (!notCopied.isEmpty()) {
        QMessageBox::warning(this, tr("Save Page"),
                             tr("A página foi guardada, mas não foi possível copiar estas imagens para %1:\n%2")
                                 .arg(QDir::toNativeSeparators(imageDirPathOf(fileName)),
                                      notCopied.join(QLatin1Char('\n'))),
                             QMessageBox::Ok);
    }
}

bool MainWindow::savePage(const QString &fileName, QStringList *imagesNotCopied)
{
    HelpWindow *page = tabBrowser->currentPage();
    if (!page)
        return false;

    // Written beside the target and renamed over it at the end: a failed save leaves what was
    // there before. The images are copied only once the page can be written there.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    const QString imageDirName = imageDirNameOf(fileName);
    const QString imageDirPath = imageDirPathOf(fileName);
    const QDir imageDir(imageDirPath);
    // If mkpath() fails, the existence check in the copy loop fails too, so every image is
    // reported as not copied.
    if (!imageDir.exists())
        QDir().mkpath(imageDirPath);

    // The image fragments of a copy of the page, with the file each one shows.
    std::unique_ptr<QTextDocument> copy(page->document()->clone());
    const QUrl source = page->source();
    struct Fragment
    {
        int position;
        int length;
        QTextImageFormat format;
        QString sourcePath;
    };
    QVector<Fragment> fragments;
    QStringList sources;
    // Without a valid source, image names cannot be resolved, and they are saved as they stand.
    if (source.isValid()) {
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                    continue;
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                if (image.name().isEmpty())
                    continue;
                // Image names are resolved against the page's own URL, so a relative "img/a.png"
                // names the file beside the page.
                const QUrl resolved = source.resolved(QUrl(image.name()));
                const QString sourcePath = resolved.isValid() ? resolved.toLocalFile() : QString();
                // A missing file, or a name without a file name, keeps the name it had.
                if (sourcePath.isEmpty() || resolved.path().endsWith(QLatin1Char('/')) || !QFileInfo(sourcePath).isFile())
                    continue;
                // Only positions are recorded during the walk. The formats change after it, so the
                // walk is not disturbed by edits.
                fragments.append({fragment.position(), fragment.length(), image, sourcePath});
                if (!sources.contains(sourcePath))
                    sources << sourcePath;
            }
        }
    }

    // Each image file is copied once; the fragments that show it name the copy.
    QMap<QString, QString> copiedAs; // source path -> destination name
    QStringList notCopied;
    for (const PageImage &image : planImageCopies(sources, imageDirPath)) {
        if (imageDir.exists() && copyImage(image, imageDir))
            copiedAs.insert(image.sourcePath, image.destination);
        else
            notCopied << image.sourcePath;
    }
    for (const Fragment &fragment : qAsConst(fragments)) {
        const auto copied = copiedAs.constFind(fragment.sourcePath);
        if (copied == copiedAs.cend())
            continue;
        QTextImageFormat image = fragment.format;
        // The new name is relative to the saved page, for example "./page_images/pic.png".
        image.setName(QLatin1String("./") + imageDirName + QLatin1Char('/') + *copied);
        QTextCursor cursor(copy.get());
        cursor.setPosition(fragment.position);
        cursor.setPosition(fragment.position + fragment.length, QTextCursor::KeepAnchor);
        // Replaces the character format over the whole fragment, which points that image at its
        // copy.
        cursor.setCharFormat(image);
    }
    if (imagesNotCopied)
        *imagesNotCopied = notCopied;

    QTextStream out(&file);
    out.setCodec("utf-8");
    // The same encoding is passed to toHtml(), so the written page declares the charset it is
    // stored in.
    out << copy->toHtml("utf-8");
    out.flush();
    if (out.status() != QTextStream::Ok)
        return false;
    // Only commit() replaces the target file. Returning early on a write error leaves the old file
    // in place.
    return file.commit();
}

void MainWindow::about()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(tr("Assistente"));
    const QString text = QStringLiteral(
        "<center><img src=\":/davirurad/assistant/images/assistant-128.png\">"
        "<h3>%1</h3><p>Version %2 %3</p></center>"
        "<p>%4</p><p>%5</p>"
        "<p>This program is provided AS IS with NO WARRANTY OF ANY KIND, INCLUDING THE WARRANTY "
        "OF DESIGN, MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE.</p>"
        "<p>The documentation it shows belongs to the program it comes with.</p>");
    box.setText(text.arg(tr("Assistente"), QStringLiteral("4.3.4"), QString(), QString(), QString()));
    box.exec();
}

void MainWindow::on_actionAboutAssistant_triggered()
{
    about();
}

void MainWindow::on_actionAboutApplication_triggered()
{
    Config *config = Config::current;
    QString url = config->aboutPage();
    // This special value shows Qt's own about box instead of a page.
    if (url == QLatin1String("about_qt")) {
        QMessageBox::aboutQt(this, QStringLiteral("Za Zuverodez"));
        return;
    }
    if (url.startsWith(QLatin1String("file:")))
        url = QUrl(url).toLocalFile();

    QString text;
    QByteArray bytes;
    // Only a regular file of a page's size: a pipe named in the profile would block the window.
    if (RegularFile::readAll(url, &bytes, Index::maxPageBytes))
        text = QString::fromUtf8(bytes);
    else
        text = tr("Não foi possível abrir o ficheiro acerca do conteúdo: '%1'").arg(url);

    // Adding the page's folder to the "aboutImages" search path lets the about text name its
    // pictures with that prefix. A folder is added only once.
    const QString directory = QDir::cleanPath(QFileInfo(url).absolutePath());
    const QStringList paths = QDir::searchPaths(QStringLiteral("aboutImages"));
    if (!paths.contains(directory))
        QDir::setSearchPaths(QStringLiteral("aboutImages"), paths + QStringList(directory));

    QMessageBox box(this);
    box.setTextFormat(Qt::RichText);
    box.setText(text);
    box.setWindowTitle(config->aboutMenuText());
    box.setIcon(QMessageBox::NoIcon);
    box.exec();
}

void MainWindow::on_actionSyncToc_triggered()
{
    if (!tabBrowser->currentPage())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    navigationPanel->locateContents(tabBrowser->currentPage()->source().toString());
    // After locating the page, the side bar switches to the contents tab, which is at index 0.
    navigationPanel->tabWidget()->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Fonts

void MainWindow::showFontSettingsDialog()
{
    Config *config = Config::current;
    HelpFontSettings settings = config->fonts();
    FontSettingsDialog dialog;
    // A cancelled dialog changes nothing.
    if (!dialog.run(settings))
        return;
    config->browserPointSize = settings.browserFont.pointSizeF();
    config->fontSettings = settings;
    applyFontSettings(settings);
}

void MainWindow::applyFontSettings(const HelpFontSettings &settings)
{
    // The window font reaches every window, but the browser font reaches only this window's pages.
    for (MainWindow *window : qAsConst(allWindows))
        window->applyWindowFont(settings.windowFont);
    const QList<HelpWindow *> pages = tabBrowser->pageList();
    for (HelpWindow *page : pages) {
        if (page->font() != settings.browserFont)
            page->setFont(settings.browserFont);
    }
}

void MainWindow::applyWindowFont(const QFont &windowFont)
{
    // The help's windows only: the application's own windows keep the interface font their
    // fixed forms are laid out for, whatever the help stored.
    if (font() != windowFont)
        setFont(windowFont);
    // Its menus are windows of their own, to which a font does not pass down by itself.
    for (QMenu *menu : findChildren<QMenu *>()) {
        if (menu->font() != windowFont)
            menu->setFont(windowFont);
    }
}

// ---------------------------------------------------------------------------------------------
// Settings, windows, actions

void MainWindow::saveSettings()
{
    Config *config = Config::current;
    if (!config)
        return;
    // Everything is written to the current Config and then saved with the profile. pagesAtExit
    // gets the source of every tab.
    config->sideBarTab = navigationPanel->tabWidget()->currentIndex();
    config->windowGeometryBytes = saveGeometry();
    config->windowStateBytes = saveState(0);
    QStringList pages;
    const QList<HelpWindow *> list = tabBrowser->pageList();
    for (HelpWindow *page : list)
        pages << page->source().toString();
    config->pagesAtExit = pages;
    config->writeSettings();
    config->writeDefaultProfile(config->helpProfile);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveSettings();
    event->accept();
}

MainWindow *MainWindow::openInNewWindow(const QString &link)
{
    // Saved first, so the new window's constructor restores this window's geometry and state from
    // Config.
    saveSettings();
    auto *window = new MainWindow;
    window->move(geometry().topLeft());
    if (isMaximized())
        window->showMaximized();
    else
        window->show();
    // Called directly so the connections exist before the link loads. The setup() queued by the
    // constructor then returns at once.
    window->setup();
    window->showLink(link);
    return window;
}

MainWindow *MainWindow::newWindow()
{
    return openInNewWindow(fileNameToUrl(Config::current->startPage()));
}

void MainWindow::on_actionNewWindow_triggered()
{
    newWindow()->show();
}

void MainWindow::on_actionClose_triggered()
{
    close();
}

void MainWindow::on_actionHelpWhatsThis_triggered()
{
    QWhatsThis::enterWhatsThisMode();
}

void MainWindow::updateTabActions(int index)
{
    // The argument is the tab count from tabCountChanged. A count of 1 disables the three actions,
    // and a count of 2 enables them.
    const bool several = index > 1;
    form.actionPrevPage->setEnabled(several);
    form.actionNextPage->setEnabled(several);
    form.actionClosePage->setEnabled(several);
}

void MainWindow::browserTabChanged()
{
    if (HelpWindow *page = tabBrowser->currentPage()) {
        // The history buttons follow the page that became current.
        form.actionGoPrevious->setEnabled(page->isBackwardAvailable());
        form.actionGoNext->setEnabled(page->isForwardAvailable());
    }
}

void MainWindow::backwardAvailable(bool yes)
{
    form.actionGoPrevious->setEnabled(yes);
}

void MainWindow::forwardAvailable(bool yes)
{
    form.actionGoNext->setEnabled(yes);
}

void MainWindow::copyAvailable(bool yes)
{
    form.actionEditCopy->setEnabled(yes);
}

void MainWindow::fillNavigationMenu(QMenu *menu)
{
    // Uses the window's own actions, so the menu's entries keep the enabled states set above.
    menu->addAction(form.actionOpenPage);
    menu->addAction(form.actionClosePage);
    menu->addSeparator();
    menu->addAction(form.actionSaveAs);
    menu->addSeparator();
    menu->addAction(form.actionGoPrevious);
    menu->addAction(form.actionGoNext);
    menu->addAction(form.actionGoHome);
    menu->addSeparator();
    menu->addAction(form.actionZoomIn);
    menu->addAction(form.actionZoomOut);
    menu->addSeparator();
    menu->addAction(form.actionEditCopy);
    menu->addAction(form.actionEditFind);
}

} // namespace assistantLib
