/*
 * Drives a four-tab help side panel with a contents tree, a keyword index, bookmarks and a
 * full-text search page, and turns the user's choices into showLink signals or new tabs and
 * windows through MainWindow. Each tab's data is loaded lazily on its first visit, from cache
 * files in a per-profile folder, and those caches are rebuilt by parsing the documentation files
 * when they are missing, damaged or stale. Staleness is judged by a wrapped 32-bit sum of the
 * documentation files' modification times, and that sum is stored in the caches. The signals are
 * connected only in initialize(), which also resets the loaded flags. Long builds call
 * processEvents() between steps, and the shared appClosing flag lets a keyword build stop there
 * without writing anything.
 */
#include "HelpDialog.h"

#include "BookmarksFile.h"
#include "CacheStream.h"
#include "Config.h"
#include "DocuParser.h"
#include "HelpLocations.h"
#include "HelpProfile.h"
#include "HelpWindow.h"
#include "IndexListModel.h"
#include "KeywordIndexCache.h"
#include "MainWindow.h"
#include "QuitCheck.h"
#include "StripAnchor.h"
#include "TabbedBrowser.h"
#include "TopicChooser.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegExp>
#include <QSignalBlocker>
#include <QStack>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace assistantLib {

namespace {

// Both the contents tree and the bookmarks tree keep an item's target link in column 0 under
// LinkRole, so this one helper serves both trees.
QString linkOf(const QTreeWidgetItem *item)
{
    return item->data(0, LinkRole).toString();
}

// Flattens the subtree in depth-first pre-order. A parent is written before its children and
// nesting is not recorded, so a tree A(B, C) followed by D becomes the list A, B, C, D.
void appendBookmarks(const QTreeWidgetItem *item, QList<Bookmark> *bookmarks)
{
    bookmarks->append({item->text(0), linkOf(item)});
    for (int i = 0; i < item->childCount(); ++i)
        appendBookmarks(item->child(i), bookmarks);
}

// A page's source URL as the contents write their references: file:///C:/doc/a.html becomes
// file:C:/doc/a.html (a drive letter follows) and file:///doc/a.html becomes file:/doc/a.html.
QString contentsForm(const QString &link)
{
    QString target = link;
    if (target.contains(QLatin1String("file:///"))) {
        const bool driveLetter = target.length() > 9 && target.at(9) == QLatin1Char(':');
        target.replace(0, 8, driveLetter ? QStringLiteral("file:") : QStringLiteral("file:/"));
    }
    return target;
}

// The caches have always stored a 32-bit sum that wraps; the arithmetic is unsigned so that the
// wrap is defined, and the result is mapped back onto the signed range exactly.
void addModificationTime(const QFileInfo &info, quint32 *sum)
{
    *sum += quint32(info.lastModified().toSecsSinceEpoch());
}

// Reads the unsigned sum as a two's-complement value. For example, 2147483647 stays as it is,
// 2147483648 becomes -2147483648, and 4294967295 becomes -1.
qint32 wrappedAge(quint32 sum)
{
    return sum <= quint32(std::numeric_limits<qint32>::max()) ? qint32(sum) : qint32(qint64(sum) - (qint64(1) << 32));
}

} // namespace

// Returns true when the path already is a directory or QDir::mkdir creates it. QDir::mkdir makes
// only the last path component, so a missing parent folder makes this fail. A plain file at the
// path also gives false, with a warning.
bool ensureCacheDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            return true;
        qWarning("'%s' exists but is not a directory", path.toLatin1().constData());
        return false;
    }
    return QDir().mkdir(path);
}

// Only the widgets are set up here. No signal is connected until initialize() runs.
HelpDialog::HelpDialog(QWidget *parent, MainWindow *window)
    : QWidget(parent, Qt::WindowFlags()), mainWindow(window)
{
    form.setupUi(this);
    form.helpButton->hide();
    // Both trees have a single column and a hidden header. ResizeToContents widens that column to
    // fit the longest title, and uniform row heights spare the view from measuring every row.
    for (QTreeWidget *tree : {form.listContents, form.listBookmarks}) {
        tree->setUniformRowHeights(true);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tree->header()->hide();
    }
    keywordModel = new IndexListModel(this);
    form.listIndex->setModel(keywordModel);
    // Batched layout lays out the possibly very long keyword list a batch at a time, so the view
    // stays responsive while it fills.
    form.listIndex->setLayoutMode(QListView::Batched);
    form.searchButton->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_S));
}

HelpDialog::~HelpDialog() = default;

// Must run once before the panel is used. It wires every widget signal and resets the lazy-load
// flags, then builds the title map, which may parse the documentation if the contents cache is
// unusable.
void HelpDialog::initialize()
{
    connect(form.tabWidget, &QTabWidget::currentChanged, this, &HelpDialog::currentTabChanged);
    connect(form.listContents, &QTreeWidget::itemActivated, this,
            qOverload<QTreeWidgetItem *>(&HelpDialog::showTopic));
    connect(form.listContents, &QWidget::customContextMenuRequested, this, &HelpDialog::showTreeItemMenu);
    // The filter on the viewport lets a single left click open a contents topic; see eventFilter.
    form.listContents->viewport()->installEventFilter(this);
    connect(form.editIndex, &QLineEdit::returnPressed, this, qOverload<>(&HelpDialog::showTopic));
    connect(form.editIndex, &QLineEdit::textEdited, this, &HelpDialog::searchInIndex);
    connect(form.listIndex, &QAbstractItemView::activated, this, qOverload<>(&HelpDialog::showTopic));
    connect(form.listIndex, &QWidget::customContextMenuRequested, this, &HelpDialog::showIndexItemMenu);
    connect(form.listBookmarks, &QTreeWidget::itemActivated, this,
            qOverload<QTreeWidgetItem *>(&HelpDialog::showTopic));
    connect(form.listBookmarks, &QWidget::customContextMenuRequested, this, &HelpDialog::showTreeItemMenu);
    connect(form.termsEdit, &QLineEdit::textChanged, this, &HelpDialog::updateSearchButton);
    connect(form.resultBox, &QWidget::customContextMenuRequested, this, &HelpDialog::showListItemMenu);

    cacheDirectory = HelpLocations::cacheFolder();
    // Runs for the five cache names of the current profile before any cache is read in this
    // session.
    for (const char *prefix : {CachePrefix::contents, CachePrefix::keywords, CachePrefix::bookmarks,
                               CachePrefix::dictionary, CachePrefix::documentList})
        CacheStream::removeLeftovers(cacheFileName(prefix));

    form.editIndex->installEventFilter(this);
    form.framePrepare->hide();
    // Only the program's end stops a build: its last window closing does not end it (Kalvoro
    // waits in the tray while a message box or this window closes), and a keyword build
    // stopped then would leave the index empty for the rest of the run. A running build sees
    // the quit in its event passes (processEvents); this is for those begun after it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &HelpDialog::lastWinClosed);

    setupSearchPage();

    openHereAction = new QAction(tr("Abrir ligação no separador actual"), this);
    openInWindowAction = new QAction(tr("Abrir ligação em nova janela"), this);
    openInTabAction = new QAction(tr("Abrir link em novo separador"), this);
    itemMenu = new QMenu(this);
    itemMenu->addAction(openHereAction);
    itemMenu->addAction(openInWindowAction);
    itemMenu->addAction(openInTabAction);

    form.tabWidget->setElideMode(Qt::ElideNone);
    // Whole tab texts and no scroll arrows: the panel asks for the width of all four tabs.
    form.tabWidget->setUsesScrollButtons(false);

    // All lazy loaders start over from here, so a later tab visit reads its data again.
    contentsByFile.clear();
    doneShown = false;
    keywordIndexLoaded = false;
    titlesReady = false;
    contentsLoaded = false;
    bookmarksLoaded = false;
    textIndex = nullptr;

    // Runs last because it needs the profile and the cache folder set above. It fills linkTitles,
    // which linkTitle and the bookmark titles depend on.
    prepareTitleMap();
}

// Appends the profile-specific base name to the cache folder, so each profile keeps its own
// caches. A profile switch therefore changes every path returned here.
QString HelpDialog::cacheFileName(const QString &prefix) const
{
    return cacheDirectory + QDir::separator()
           + HelpLocations::cacheBaseName(prefix, Config::current->currentProfileName());
}

// The value to compare with the age stored in a cache. It has to equal what a build of that cache
// summed for the same files.
qint32 HelpDialog::docFilesAge()
{
    return docFilesAge(Config::current->docFileList());
}

// Files that do not exist add nothing. For example, files modified at 1000 s and 2000 s since the
// epoch, plus one missing file, give 3000.
qint32 HelpDialog::docFilesAge(const QStringList &docFiles)
{
    quint32 sum = 0;
    for (const QString &file : docFiles) {
        const QFileInfo info(file);
        if (info.exists())
            addModificationTime(info, &sum);
    }
    return wrappedAge(sum);
}

// With fullTextOnly only the dictionary and document-list caches go; otherwise the keyword and
// contents caches go too. The bookmarks file is never removed here. If the folder cannot be
// ensured, nothing is removed.
void HelpDialog::deleteCacheFiles(bool fullTextOnly)
{
    if (!ensureCacheDirectory(cacheDirectory)) {
        qWarning("Failed to create assistant directory");
        return;
    }
    QList<const char *> prefixes = {CachePrefix::dictionary, CachePrefix::documentList};
    if (!fullTextOnly)
        prefixes << CachePrefix::keywords << CachePrefix::contents;
    for (const char *prefix : qAsConst(prefixes)) {
        const QString file = cacheFileName(prefix);
        if (QFile::exists(file))
            QFile::remove(file);
    }
}

// The message appears at most once per initialize(), whichever loader finishes first, and stays on
// the status bar for 3000 ms.
void HelpDialog::showDoneMessage()
{
    if (doneShown)
        return;
    doneShown = true;
    if (mainWindow)
        mainWindow->statusBar()->showMessage(tr("Done"), 3000);
}

void HelpDialog::processEvents()
{
    // A false return from QuitCheck is treated as a request to quit. Only the flag is set, and the
    // running loop is what stops.
    if (!QuitCheck::processEvents())
        lastWinClosed();
}

// Sets only the flag. The keyword build and loadIndexFile read it after each event pass and stop
// before writing or continuing.
void HelpDialog::lastWinClosed()
{
    appClosing = true;
}

// Events are pumped after every update so the bar repaints and a quit can be noticed during
// indexing.
void HelpDialog::setIndexingProgress(int progress)
{
    form.progressPrepare->setValue(progress);
    processEvents();
}

// An empty term leaves the search button disabled.
void HelpDialog::updateSearchButton(const QString &text)
{
    form.searchButton->setEnabled(!text.isEmpty());
}

// ---- tabs, topics, keys -------------------------------------------------------------------

void HelpDialog::currentTabChanged(int index)
{
    // Dispatches on the page's object name rather than its index. The index, contents and search
    // loaders are queued on a zero-delay timer, so the tab switch paints before the possibly long
    // load starts. The index and contents loaders return at once once they have loaded.
    const QWidget *page = form.tabWidget->widget(index);
    if (!page)
        return;
    const QString name = page->objectName();
    if (name == QLatin1String("indexPage"))
        QTimer::singleShot(0, this, &HelpDialog::loadIndexFile);
    else if (name == QLatin1String("bookmarkPage"))
        insertBookmarks();
    else if (name == QLatin1String("contentPage"))
        QTimer::singleShot(0, this, &HelpDialog::insertContents);
    else if (name == QLatin1String("searchPage"))
        QTimer::singleShot(0, this, &HelpDialog::setupFullTextIndex);
}

// The item itself is ignored. Only null is filtered out, and showTopic() then reads the current
// item of the current tab.
void HelpDialog::showTopic(QTreeWidgetItem *item)
{
    if (item)
        showTopic();
}

// Acts on the current item or row of the visible tab. On the search page nothing happens here.
void HelpDialog::showTopic()
{
    const QString name = form.tabWidget->currentWidget()->objectName();
    if (name == QLatin1String("indexPage"))
        openKeywordTopic();
    else if (name == QLatin1String("bookmarkPage"))
        openBookmarkItem();
    else if (name == QLatin1String("contentPage"))
        openContentsItem();
}

bool HelpDialog::eventFilter(QObject *object, QEvent *event)
{
    // Up, Down, PageUp and PageDown are also sent to the keyword list, so the selection moves
    // while the focus stays in the edit. The event is still passed to the base filter afterwards.
    if (object == form.editIndex && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(form.listIndex, event);
            break;
        default:
            break;
        }
    } else if (object == form.listContents->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The click opens a topic only when it lands inside the item's visual rectangle, so a
        // click in the indentation or on a branch arrow does not open the page.
        if (mouse->button() == Qt::LeftButton) {
            QTreeWidgetItem *item = form.listContents->itemAt(mouse->pos());
            if (item && form.listContents->visualItemRect(item).contains(mouse->pos()))
                showTopic();
        }
    }
    return QWidget::eventFilter(object, event);
}

// The dock is the parent widget when there is one. Asking for the tab that is already showing
// hides the dock; any other request shows the dock on that tab.
void HelpDialog::toggleTab(int index)
{
    QWidget *dock = parentWidget() ? parentWidget() : this;
    if (isVisible() && form.tabWidget->currentIndex() == index) {
        dock->hide();
    } else {
        form.tabWidget->setCurrentIndex(index);
        dock->show();
    }
}

// Index 0 is the contents tab, the same order toggleIndex, toggleBookmarks and toggleSearch rely
// on with 1, 2 and 3.
void HelpDialog::toggleContents()
{
    toggleTab(0);
}

// Unlike toggleTab, hiding also needs the focus in the keyword edit. A first press while the index
// tab is visible but unfocused only moves the focus into the edit.
void HelpDialog::toggleIndex()
{
    QWidget *dock = parentWidget() ? parentWidget() : this;
    if (isVisible() && form.tabWidget->currentIndex() == 1 && form.editIndex->hasFocus()) {
        dock->hide();
    } else {
        form.tabWidget->setCurrentIndex(1);
        dock->show();
        form.editIndex->setFocus();
    }
}

// Index 2 is the bookmarks tab.
void HelpDialog::toggleBookmarks()
{
    toggleTab(2);
}

// Index 3 is the search tab.
void HelpDialog::toggleSearch()
{
    toggleTab(3);
}

// ---- fade-out after the keyword index failed ------------------------------------------------

void HelpDialog::timerEvent(QTimerEvent *event)
{
    // The level is static, so it is shared by every instance and survives between fades. It is put
    // back to 255 when a fade ends.
    static int fadeLevel = 255;
    // Any other timer, and any tick after the fade has stopped, goes to the base class.
    if (event->timerId() != fadeTimerId || fadeTimerId == 0) {
        QWidget::timerEvent(event);
        return;
    }
    // The timer runs every 50 ms, so 64 ticks take the level from 255 to -1, about 3.2 s, with
    // opacity at level/255.
    fadeLevel -= 4;
    if (mainWindow)
        mainWindow->setWindowOpacity(fadeLevel / 255.0);
    if (fadeLevel <= 0) {
        killTimer(fadeTimerId);
        fadeTimerId = 0;
        fadeLevel = 255;
        if (mainWindow) {
            mainWindow->hide();
            // Hidden, the window may be shown again by the application: it must then be seen.
            mainWindow->setWindowOpacity(1.0);
        }
    }
}

// ---- contents -----------------------------------------------------------------------------

void HelpDialog::prepareTitleMap()
{
    // Builds linkTitles, which maps each contents reference to its trimmed title. When one
    // reference appears more than once, the entry read last wins.
    if (titlesReady)
        return;
    Config *config = Config::current;
    bool recreated = false;
    // For the default profile only, a single missing documentation file makes the whole default
    // profile be rewritten from the built-in one and read again. That then forces all caches to be
    // rebuilt.
    if (config->currentProfileName() == QLatin1String("default")) {
        const QStringList docFiles = config->docFileList();
        for (const QString &file : docFiles) {
            if (QFile::exists(file))
                continue;
            HelpProfile *builtIn = HelpProfile::createBuiltIn();
            config->writeDefaultProfile(builtIn);
            delete builtIn;
            config->readDefaultProfile();
            recreated = true;
            break;
        }
    }
    // Removes the contents and keyword caches as well as the full-text ones, so every cache is
    // rebuilt from the current profile's files.
    if (config->rebuildCaches || recreated) {
        deleteCacheFiles(false);
        config->rebuildCaches = false;
        // Stored now rather than when the window closes, which may never happen: the caches
        // built from here on would otherwise be deleted again at every start.
        config->writeRebuildFlag();
        config->writeDefaultProfile(config->helpProfile);
    }
    // A contents list already in memory, for example one built earlier in this run, is not read
    // again.
    if (contentsByFile.isEmpty())
        readContentsCache();

    titlesReady = true;
    linkTitles.clear();
    for (const auto &block : qAsConst(contentsByFile)) {
        for (const ContentsEntry &entry : block.second)
            linkTitles[entry.reference] = entry.title.trimmed();
    }
    processEvents();
}

// Fills contentsByFile from the cache when it carries the current documentation age, and otherwise
// rebuilds the list by parsing the files.
void HelpDialog::readContentsCache()
{
    contentsByFile.clear();
    // The switch has no default, so any other result leaves the list as read and does nothing
    // more.
    switch (ContentsCache::read(cacheFileName(CachePrefix::contents), docFilesAge(), &contentsByFile)) {
    case ContentsCache::Missing:
    case ContentsCache::Damaged:
        buildContentsCache();
        return;
    case ContentsCache::Stale:
        // The documents changed, so the full-text index no longer matches them either.
        deleteCacheFiles(true);
        buildContentsCache();
        return;
    case ContentsCache::Read:
        processEvents();
        return;
    }
}

// Returns a parser that has finished parsing, or null after showing a box to the user. Every
// existing file adds its time to ageSum, including incompatible or unparsable ones, which keeps
// the stored sum equal to what docFilesAge() computes later.
std::unique_ptr<DocuParser> HelpDialog::parseDocumentation(const QString &fileName, quint32 *ageSum)
{
    const QFileInfo info(fileName);
    if (!info.exists()) {
        QMessageBox::warning(this, tr("Warning"),
                             tr("Documentation file %1 does not exist!\nSkipping file.").arg(info.absoluteFilePath()));
        return nullptr;
    }
    // The time as it was before the file was read: an edit made while the caches are built
    // (a box waits for the user, events run between files) then makes them stale.
    addModificationTime(info, ageSum);
    std::unique_ptr<DocuParser> parser(DocuParser::forFile(fileName));
    if (!parser) {
        QMessageBox::warning(this, tr("Warning"),
                             tr("Documentation file %1 is not compatible!\nSkipping file.").arg(info.absoluteFilePath()));
        return nullptr;
    }
    QFile file(fileName);
    if (!parser->parseFile(&file)) {
        QMessageBox::critical(this, tr("Parse Error"),
                              tr("In file %1:\n%2").arg(info.absoluteFilePath(), parser->errorProtocol()));
        return nullptr;
    }
    return parser;
}

// Appends one block per parsable file, in profile order, to a list that readContentsCache has just
// cleared. The stored age covers every existing file, as docFilesAge() does.
void HelpDialog::buildContentsCache()
{
    const QStringList docFiles = Config::current->docFileList();
    quint32 age = 0;
    for (const QString &fileName : docFiles) {
        if (const std::unique_ptr<DocuParser> parser = parseDocumentation(fileName, &age))
            contentsByFile.append(qMakePair(fileName, parser->contentsList()));
    }
    // A missing cache folder would otherwise keep the contents from ever being cached.
    if (ensureCacheDirectory(cacheDirectory))
        ContentsCache::write(cacheFileName(CachePrefix::contents), wrappedAge(age), contentsByFile);
}

// Turns each file's flat list of depth-numbered entries into the tree. A depth-0 entry starts a
// new top-level book, and parents holds the chain of items that deeper entries attach to. The loop
// is re-entered only when climbing back up.
void HelpDialog::insertContents()
{
    if (contentsLoaded)
        return;
    if (contentsByFile.isEmpty())
        readContentsCache();
    contentsLoaded = true;
    // The tree is cleared only once contentsLoaded is set, so a second call cannot add the books
    // twice.
    form.listContents->clear();
    setCursor(Qt::WaitCursor);
    if (!titlesReady)
        prepareTitleMap();

    const QIcon bookIcon(QStringLiteral(":/davirurad/assistant/images/win/book.png"));
    for (const auto &block : qAsConst(contentsByFile)) {
        QStack<QTreeWidgetItem *> parents;
        // Sized MaxDepth + 1 so that every depth allowed by the guard below is a valid index. It
        // is reset for each file, so siblings never chain across files.
        QTreeWidgetItem *lastAtDepth[ContentsCache::MaxDepth + 1] = {};
        QTreeWidgetItem *lastItem = nullptr;
        // Entries before the first depth-0 entry of a file have no book to hang on and are dropped
        // by the final break.
        bool rootSeen = false;
        int depth = 0;
        for (const ContentsEntry &entry : block.second) {
            const int d = entry.depth;
            // The cache reader refuses depths the parsers never give; the guards below keep
            // the tree sound should any reach here all the same.
            if (d < 0 || d > ContentsCache::MaxDepth)
                continue;
            // Worked example with depths 0, 1, 2, 1. The 0 creates book A, with parents = [A] and
            // depth 1. The first 1 adds B under A. The 2 pushes B, sets depth to 2 and adds C
            // under B. The last 1 pops B, brings depth back to 1 and adds D under A after B.
            for (;;) {
                if (d == 0) {
                    auto *item = new QTreeWidgetItem(form.listContents);
                    item->setIcon(0, bookIcon);
                    item->setText(0, entry.title);
                    item->setData(0, LinkRole, entry.reference);
                    parents.push(item);
                    depth = 1;
                    rootSeen = true;
                    lastItem = item;
                    lastAtDepth[0] = item;
                    break;
                }
                // A jump of more than one level, say from 1 to 3, pushes only the last item and
                // sets depth straight to d.
                if (d > depth && rootSeen) {
                    parents.push(lastItem);
                    depth = d;
                }
                if (d == depth && rootSeen) {
                    QTreeWidgetItem *parent = parents.top();
                    QTreeWidgetItem *previous = lastAtDepth[d];
                    QTreeWidgetItem *item;
                    // A new item goes right after the previous item at that depth when both share
                    // the parent. Otherwise it becomes the first child, which is also the case for
                    // the first child of a parent.
                    if (previous && previous->parent() == parent) {
                        item = new QTreeWidgetItem(parent, previous);
                    } else {
                        item = new QTreeWidgetItem;
                        parent->insertChild(0, item);
                    }
                    item->setText(0, entry.title);
                    item->setData(0, LinkRole, entry.reference);
                    lastAtDepth[d] = item;
                    lastItem = item;
                    break;
                }
                // Climbs one level per pass and never pops the book itself, so a depth between 1
                // and the current depth always finds a parent.
                if (d < depth && parents.count() > 1) {
                    parents.pop();
                    --depth;
                    continue;
                }
                break; // before the first documentation set, or nowhere left to climb to
            }
        }
        processEvents();
    }
    setCursor(Qt::ArrowCursor);
    showDoneMessage();
}

// Searches depth-first and checks each child before that child's descendants. The first item whose
// link is a case-insensitive prefix of the target is returned, so a chapter link such as a.html is
// chosen over a.html#sec when it comes first.
QTreeWidgetItem *HelpDialog::findContentsItem(QTreeWidgetItem *item, const QString &link) const
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (link.startsWith(linkOf(child), Qt::CaseInsensitive))
            return child;
        if (child->childCount() > 0) {
            if (QTreeWidgetItem *found = findContentsItem(child, link))
                return found;
        }
    }
    return nullptr;
}

// Falls back to the link itself when neither form of the address has a contents title. The anchor
// is stripped before lookup, so every anchor on a page shares the page's title.
QString HelpDialog::linkTitle(const QString &link) const
{
    // A page's source reads file:///..., the contents' references file:/...: both are tried.
    QString title = linkTitles.value(stripAnchor(link));
    if (title.isEmpty())
        title = linkTitles.value(stripAnchor(contentsForm(link)));
    return title.isEmpty() ? link : title;
}

// Emits nothing when no item is current.
void HelpDialog::openContentsItem()
{
    if (const QTreeWidgetItem *item = form.listContents->currentItem())
        emit showLink(linkOf(item));
}

// Selects and scrolls to the contents item that matches the page being shown, loading the tree
// first if it has not been built yet.
void HelpDialog::locateContents(const QString &link)
{
    if (!contentsLoaded)
        insertContents();

    const QString target = contentsForm(link);

    QTreeWidget *tree = form.listContents;
    QTreeWidgetItem *chosen = nullptr;
    // Top-level books are tried first across the whole tree, so a book whose link is a prefix of
    // the target wins over a deeper, more exact match.
    for (int i = 0; i < tree->topLevelItemCount() && !chosen; ++i) {
        if (target.startsWith(linkOf(tree->topLevelItem(i)), Qt::CaseInsensitive))
            chosen = tree->topLevelItem(i);
    }
    for (int i = 0; i < tree->topLevelItemCount() && !chosen; ++i)
        chosen = findContentsItem(tree->topLevelItem(i), target);

    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    for (QTreeWidgetItem *item : selected)
        item->setSelected(false);
    // When nothing matches, the current item is cleared along with the selection.
    tree->setCurrentItem(chosen);
    if (chosen) {
        chosen->setSelected(true);
        tree->scrollToItem(chosen, QAbstractItemView::EnsureVisible);
    }
}

// ---- keyword index ------------------------------------------------------------------------

void HelpDialog::buildKeywordIndex()
{
    // A range of 0 to 0 shows a busy indicator, because the number of keywords is unknown until
    // every file has been parsed.
    form.labelPrepare->setText(tr("Prepare..."));
    form.progressPrepare->setRange(0, 0);
    form.progressPrepare->setValue(0);
    processEvents();

    QList<KeywordLink> records;
    const QStringList docFiles = Config::current->docFileList();
    quint32 age = 0;
    for (const QString &fileName : docFiles) {
        const std::unique_ptr<DocuParser> parser = parseDocumentation(fileName, &age);
        if (!parser)
            continue;
        const QList<KeywordEntry> keywords = parser->keywordList();
        // The counter starts again for each file. Events are pumped every 100 keywords, and a quit
        // stops the build at once without writing a partial cache.
        int counter = 0;
        for (const KeywordEntry &entry : keywords) {
            records.append(KeywordLink(entry.keyword, entry.reference));
            if (++counter % 100 == 0) {
                form.progressPrepare->setValue(counter);
                processEvents();
                if (appClosing)
                    return;
            }
        }
    }
    // A quit asked for while a box about a file waited, or in the last pass, is seen here,
    // before anything is written.
    processEvents();
    if (appClosing)
        return;
    // Stable, so that the links of one keyword keep their document order.
    std::stable_sort(records.begin(), records.end());
    // The stored age covers every existing file, matching the docFilesAge() value that
    // readKeywordIndex compares against.
    if (ensureCacheDirectory(cacheDirectory))
        KeywordIndexCache::write(cacheFileName(CachePrefix::keywords), wrappedAge(age), records);
}

// The index is loaded at most once per initialize(). The flag is set before reading, so a second
// request that arrives during the read's event passes returns at once.
void HelpDialog::loadIndexFile()
{
    if (keywordIndexLoaded)
        return;
    keywordIndexLoaded = true;
    // Stays true only while the read runs, including all its event passes.
    keywordIndexLoading = true;
    readKeywordIndex();
    keywordIndexLoading = false;
    // A full-text set-up asked for meanwhile waited for the keywords' pages (and a search for
    // the set-up): both run now.
    if (fullTextWaiting && !appClosing) {
        fullTextWaiting = false;
        setupFullTextIndex();
        if (searchWaiting) {
            searchWaiting = false;
            startSearch();
        }
    }
}

// Loads the keyword cache into the model, building the cache first when needed, and records each
// link's page without its anchor in keywordPages. Duplicate pages are kept there.
void HelpDialog::readKeywordIndex()
{
    setCursor(Qt::WaitCursor);
    form.labelPrepare->setText(tr("Prepare..."));
    form.framePrepare->show();
    processEvents();
    form.progressPrepare->setMaximum(100);
    form.progressPrepare->setValue(0);
    keywordPages.clear();

    const QString fileName = cacheFileName(CachePrefix::keywords);
    QList<KeywordLink> records;
    KeywordIndexCache::ReadResult result = KeywordIndexCache::read(fileName, docFilesAge(), &records);
    // A cache that is still missing after a fresh build leaves the panel without an index. The
    // main window is then faded out and hidden by timerEvent.
    if (result == KeywordIndexCache::Missing) {
        buildKeywordIndex();
        processEvents();
        if (appClosing)
            return;
        result = KeywordIndexCache::read(fileName, docFilesAge(), &records);
        // If this second read finds the file stale or damaged instead, it falls into the branch
        // below and is built once more.
        if (result == KeywordIndexCache::Missing) {
            QMessageBox::warning(mainWindow, tr("Za Zuverodez"),
                                 tr("Failed to load keyword index file\nAssistant will not work!"));
            fadeTimerId = startTimer(50);
            return;
        }
    }
    if (result == KeywordIndexCache::Stale || result == KeywordIndexCache::Damaged) {
        buildKeywordIndex();
        if (appClosing)
            return;
        // Whatever age the file now carries, it is the newest there is.
        result = KeywordIndexCache::read(fileName, 0, &records, false);
        if (result == KeywordIndexCache::Missing) {
            QMessageBox::warning(mainWindow, tr("Za Zuverodez"),
                                 tr("Cannot open the index file %1").arg(QFileInfo(fileName).absoluteFilePath()));
            return;
        }
    }

    form.progressPrepare->setValue(form.progressPrepare->maximum());
    processEvents();
    // Records arrive in the order they were sorted in at build time. The model gets every link of
    // a keyword before refresh() is called once.
    for (const KeywordLink &record : qAsConst(records)) {
        keywordModel->addLink(record.keyword, record.link);
        keywordPages.append(stripAnchor(record.link));
    }
    keywordModel->refresh();
    form.framePrepare->hide();
    showDoneMessage();
    setCursor(Qt::ArrowCursor);
}

void HelpDialog::searchInIndex(const QString &text)
{
    const QRegExp capital(QStringLiteral("[A-Z]"));
    const int capitals = text.count(capital);
    QModelIndex index;
    // Text without capitals, or text already holding ".*", is used as the pattern unchanged. The
    // raw text is passed as well in every case.
    if (capitals == 0 || text.contains(QLatin1String(".*"))) {
        index = keywordModel->applyFilter(text, text);
    } else {
        // Camel-case typing: setText looks for set.*Text, QWidget for Q.*Widget.
        QString pattern;
        int start = 0;
        // Worked example for setText: the first capital after position 0 is T at 3, which gives
        // "set.*" and moves start to 3. The rest is then appended, which gives "set.*Text".
        for (int i = 0; i < capitals; ++i) {
            // The search for the next capital starts one past the current piece, so a leading
            // capital never splits. QWidget gives Q.*Widget because the second pass finds no later
            // capital and adds nothing.
            const int next = capital.indexIn(text, start + 1);
            if (next > start) {
                pattern += text.mid(start, next - start) + QLatin1String(".*");
                start = next;
            }
        }
        pattern += text.mid(start);
        index = keywordModel->applyFilter(pattern, text);
    }
    form.listIndex->setCurrentIndex(index);
}

// A single link is returned without asking. Otherwise the user picks from the titles in a chooser,
// and an empty result means nothing was chosen. The list is taken by value, so sorting it leaves
// the model's links untouched.
QString HelpDialog::chooseKeywordLink(const QString &keyword, QStringList links, bool sorted)
{
    if (links.count() == 1)
        return links.first();
    if (sorted)
        links.sort();
    QStringList titles;
    for (const QString &link : qAsConst(links))
        titles.append(linkTitle(link));
    return TopicChooser::chooseLink(this, titles, links, keyword);
}

// Opens the link the user chooses for the current keyword, then reselects that keyword's row and
// scrolls it to the top of the list.
void HelpDialog::openKeywordTopic()
{
    const QModelIndex current = form.listIndex->currentIndex();
    if (!current.isValid() || current.row() >= keywordModel->rowCount())
        return;
    const QString keyword = keywordModel->keywordAt(current.row());
    const QStringList links = keywordModel->linksAt(current.row());
    {
        // The edit's signals are held back while its text is set here, so writing the chosen
        // keyword back does not start a new filter pass.
        const QSignalBlocker blocker(form.editIndex);
        form.editIndex->setText(keyword);
    }
    const QString link = chooseKeywordLink(keyword, links, true);
    if (!link.isEmpty())
        emit showLink(link);

    // The row is found again by its keyword text and the first match is used. When the keyword is
    // no longer listed, the current index is cleared.
    const int row = keywordModel->stringList().indexOf(keyword);
    const QModelIndex index = row >= 0 ? keywordModel->index(row, 0) : QModelIndex();
    form.listIndex->setCurrentIndex(index);
    if (index.isValid())
        form.listIndex->scrollTo(index, QAbstractItemView::PositionAtTop);
}

// ---- bookmarks ----------------------------------------------------------------------------

void HelpDialog::insertBookmarks()
{
    // Reads the bookmarks file once per initialize(). Every bookmark becomes a top-level item. If
    // the read fails, the tree stays empty and the remove button and bookmark menu are left as
    // they are.
    if (bookmarksLoaded)
        return;
    bookmarksLoaded = true;
    form.listBookmarks->clear();
    QList<Bookmark> bookmarks;
    if (!BookmarksFile::read(cacheFileName(CachePrefix::bookmarks), &bookmarks))
        return;
    for (const Bookmark &bookmark : qAsConst(bookmarks)) {
        auto *item = new QTreeWidgetItem(form.listBookmarks);
        item->setText(0, bookmark.title);
        item->setData(0, LinkRole, bookmark.link);
    }
    form.buttonRemove->setEnabled(form.listBookmarks->topLevelItemCount() > 0);
    if (mainWindow)
        mainWindow->updateBookmarkMenu();
    showDoneMessage();
}

void HelpDialog::addBookmark()
{
    // Loading the bookmarks first matters: writeBookmarks saves exactly what the tree holds, so an
    // unloaded tree would replace the file with only the new bookmark.
    if (!bookmarksLoaded)
        insertBookmarks();
    // A non-null page implies that mainWindow is set, which the menu update at the end relies on.
    const HelpWindow *page = mainWindow ? mainWindow->browsers()->currentPage() : nullptr;
    if (!page)
        return;
    const QString link = page->source().toString();
    // The title is the document's own title, then its contents title, and finally the link itself.
    QString title = page->documentTitle();
    if (title.isEmpty())
        title = linkTitle(link);
    auto *item = new QTreeWidgetItem(form.listBookmarks);
    item->setText(0, title);
    item->setData(0, LinkRole, link);
    if (!writeBookmarks()) {
        // The file is what the menus and the next start see: the tree stays as the file is.
        delete item;
        return;
    }
    form.buttonRemove->setEnabled(true);
    mainWindow->updateBookmarkMenu();
}

void HelpDialog::on_buttonAdd_clicked()
{
    addBookmark();
}

// Removes the current bookmark from the tree, saves the file, and frees the item only after the
// save has succeeded.
void HelpDialog::on_buttonRemove_clicked()
{
    QTreeWidget *tree = form.listBookmarks;
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    // The position is remembered so that a failed write can put the item back exactly where it
    // was.
    const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    if (parent)
        parent->takeChild(index);
    else
        tree->takeTopLevelItem(index);
    if (!writeBookmarks()) {
        // Still in the file, so still in the tree.
        if (parent)
            parent->insertChild(index, item);
        else
            tree->insertTopLevelItem(index, item);
        tree->setCurrentItem(item);
        return;
    }
    // Taken items no longer belong to the tree, so the item has to be freed here.
    delete item;
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    form.buttonRemove->setEnabled(tree->topLevelItemCount() > 0);
    if (mainWindow)
        mainWindow->updateBookmarkMenu();
}

// Saves the whole tree, children included, flattened in pre-order. Returns false after telling the
// user when the folder or the file cannot be written.
bool HelpDialog::writeBookmarks()
{
    QList<Bookmark> bookmarks;
    for (int i = 0; i < form.listBookmarks->topLevelItemCount(); ++i)
        appendBookmarks(form.listBookmarks->topLevelItem(i), &bookmarks);
    // The bookmarks live only in this file: the folder is made when it has gone, and a change
    // that cannot be written is said, not lost at the next start.
    const QString file = cacheFileName(CachePrefix::bookmarks);
    if (ensureCacheDirectory(cacheDirectory) && BookmarksFile::write(file, bookmarks))
        return true;
    QMessageBox::warning(this, tr("Za Zuverodez"),
                         tr("Não foi possível gravar os marcadores no ficheiro %1.\nA alteração não foi guardada.")
                             .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath())));
    return false;
}

// Emits nothing when no bookmark is current.
void HelpDialog::openBookmarkItem()
{
    if (const QTreeWidgetItem *item = form.listBookmarks->currentItem())
        emit showLink(linkOf(item));
}

// ---- context menus ------------------------------------------------------------------------

void HelpDialog::openInNewTab(const QString &link)
{
    // Nothing happens without a main window or a current page. The new tab is opened through the
    // current page.
    if (HelpWindow *page = mainWindow ? mainWindow->browsers()->currentPage() : nullptr)
        page->openPageInNewTab(link);
}

// Without a main window the link is dropped.
void HelpDialog::openInNewWindow(const QString &link)
{
    if (mainWindow)
        mainWindow->openInNewWindow(link);
}

// Shows the shared menu for the keyword under the pointer. "Open here" goes through showTopic,
// which acts on the view's current row, while the tab and window choices use the row under the
// pointer. Here the links are shown unsorted.
void HelpDialog::showIndexItemMenu(const QPoint &pos)
{
    auto *view = qobject_cast<QListView *>(sender());
    if (!view)
        return;
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return;
    const QAction *action = itemMenu->exec(view->viewport()->mapToGlobal(pos));
    if (action == openHereAction) {
        showTopic();
    } else if (action == openInTabAction || action == openInWindowAction) {
        const QString keyword = keywordModel->keywordAt(index.row());
        form.editIndex->setText(keyword);
        const QString link = chooseKeywordLink(keyword, keywordModel->linksAt(index.row()), false);
        if (link.isEmpty())
            return;
        if (action == openInTabAction)
            openInNewTab(link);
        else
            openInNewWindow(link);
    }
}

// The rows of the result list are expected to line up with foundDocuments. The bounds check keeps
// the tab and window choices within that list.
void HelpDialog::showListItemMenu(const QPoint &pos)
{
    auto *view = qobject_cast<QListWidget *>(sender());
    if (!view)
        return;
    QListWidgetItem *item = view->itemAt(pos);
    if (!item)
        return;
    const QAction *action = itemMenu->exec(view->viewport()->mapToGlobal(pos));
    // The row is read after the menu closes, while the item pointer from before the menu is still
    // in use.
    const int row = view->row(item);
    if (action == openHereAction) {
        showResultPage(item);
    } else if ((action == openInTabAction || action == openInWindowAction) && row >= 0
               && row < foundDocuments.count()) {
        if (action == openInTabAction)
            openInNewTab(foundDocuments.at(row));
        else
            openInNewWindow(foundDocuments.at(row));
    }
}

// Serves both the contents tree and the bookmarks tree. "Open here" picks the opener from the
// current tab and acts on the current item, while the tab and window choices use the item under
// the pointer.
void HelpDialog::showTreeItemMenu(const QPoint &pos)
{
    auto *view = qobject_cast<QTreeWidget *>(sender());
    if (!view)
        return;
    const QTreeWidgetItem *item = view->itemAt(pos);
    if (!item)
        return;
    const QAction *action = itemMenu->exec(view->viewport()->mapToGlobal(pos));
    if (action == openHereAction) {
        if (form.tabWidget->currentWidget()->objectName() == QLatin1String("contentPage"))
            openContentsItem();
        else
            openBookmarkItem();
    } else if (action == openInTabAction) {
        openInNewTab(linkOf(item));
    } else if (action == openInWindowAction) {
        openInNewWindow(linkOf(item));
    }
}

} // namespace assistantLib
