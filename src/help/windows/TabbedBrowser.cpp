/*
 * Shows the help pages (HelpWindow) in tabs, with corner buttons to add and close tabs, a context
 * menu on the tab bar, history and zoom commands for the current page, and an incremental find
 * bar. makePage creates every page and connects it: back/forward availability goes to the main
 * window, and source changes come back to sourceChanged, which retitles the tab and the window.
 * Closing a tab first drops the page's queued loads in the main window, then removes the tab and
 * defers the page's deletion. The close paths in this file leave at least one tab. Text typed over
 * a page while the find bar is open, including Space, edits the search text through keyPressEvent
 * and eventFilter.
 */
#include "TabbedBrowser.h"

#include "Config.h"
#include "HelpWindow.h"
#include "MainWindow.h"

#include <QKeyEvent>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace assistantLib {

namespace {

// Pages zoom only to sizes the font dialog offers: the help reads no other back from its
// settings. (A pixel-sized page font has no point size to zoom; Qt leaves it as it is.)
bool canZoomBy(const QFont &font, int step)
{
    // pointSizeF() is -1 for a pixel-sized font, so such fonts pass through to Qt. Otherwise the
    // target size must be one the font dialog offers: a 10 pt page zooms in only if 11 pt is
    // choosable for its family.
    return font.pointSizeF() <= 0 || HelpFontSettings::isChoosablePointSize(font.pointSizeF() + step, font.family());
}

} // namespace

TabbedBrowser::TabbedBrowser(MainWindow *parent)
    : QWidget(parent), mainWindow(parent)
{
    form.setupUi(this);
    // setupUi may leave designer tabs in form.tab; init removes them before any help page is made.
    init();

    // The tab widget's inner stack also reports page switches to the main window's
    // browserTabChanged.
    if (auto *stack = form.tab->findChild<QStackedWidget *>()) {
        stack->setContentsMargins(0, 0, 0, 0);
        connect(stack, &QStackedWidget::currentChanged, mainWindow, &MainWindow::browserTabChanged);
    }

    // Selections look the same when the window is not active.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

TabbedBrowser::~TabbedBrowser() = default;

void TabbedBrowser::init()
{
    // removeTab does not delete the widget, so each designer page is deleted here by hand.
    while (form.tab->count() != 0) {
        QWidget *page = form.tab->widget(0);
        form.tab->removeTab(0);
        delete page;
    }
    connect(form.tab, &QTabWidget::currentChanged, this, &TabbedBrowser::transferFocus);

    // The tab bar is taken as present; its context menu is built by openTabMenu.
    QTabBar *bar = form.tab->findChild<QTabBar *>();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, &TabbedBrowser::openTabMenu);

    // Button colour matches the window colour in every colour group; this palette is given to the
    // close button only.
    QPalette buttonPalette = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
        buttonPalette.setColor(group, QPalette::Button, buttonPalette.color(group, QPalette::Window));

    const QString imagePath = QStringLiteral(":davirurad/assistant/images/win/");
    newTabButton = new QToolButton(this);
    form.tab->setCornerWidget(newTabButton, Qt::TopLeftCorner);
    newTabButton->setCursor(Qt::ArrowCursor);
    newTabButton->setAutoRaise(true);
    newTabButton->setIcon(QIcon(imagePath + QLatin1String("addtab.png")));
    // newTab is overloaded, so the no-argument form is chosen for the clicked signal.
    connect(newTabButton, &QToolButton::clicked, this, QOverload<>::of(&TabbedBrowser::newTab));
    newTabButton->setToolTip(tr("Add page"));

    closeTabButton = new QToolButton(this);
    closeTabButton->setPalette(buttonPalette);
    form.tab->setCornerWidget(closeTabButton, Qt::TopRightCorner);
    closeTabButton->setCursor(Qt::ArrowCursor);
    closeTabButton->setAutoRaise(true);
    closeTabButton->setIcon(QIcon(imagePath + QLatin1String("closetab.png")));
    connect(closeTabButton, &QToolButton::clicked, this, &TabbedBrowser::closeTab);
    closeTabButton->setToolTip(tr("Close page"));
    // Enabled again by makePage or tabsClosed once there are two or more tabs.
    closeTabButton->setEnabled(false);

    connect(form.toolClose, &QToolButton::clicked, form.frameFind, &QWidget::hide);
    connect(form.toolPrevious, &QToolButton::clicked, this, &TabbedBrowser::findPrevious);
    connect(form.toolNext, &QToolButton::clicked, this, &TabbedBrowser::findNext);
    connect(form.editFind, &QLineEdit::returnPressed, this, &TabbedBrowser::findNext);
    // Each edit searches with find(text), which starts at the current match's anchor, so a growing
    // search text keeps extending the same match where it can.
    connect(form.editFind, &QLineEdit::textEdited, this, QOverload<const QString &>::of(&TabbedBrowser::find));
    form.frameFind->hide();
    form.labelWrapped->hide();

    // The find bar hides 5 s after a search run while the field lacks focus. focusing the field
    // (eventFilter) or opening the bar with find() stops it.
    autoHideTimer = new QTimer(this);
    autoHideTimer->setInterval(5000);
    autoHideTimer->setSingleShot(true);
    connect(autoHideTimer, &QTimer::timeout, form.frameFind, &QWidget::hide);
}

HelpWindow *TabbedBrowser::currentPage() const
{
    return qobject_cast<HelpWindow *>(form.tab->currentWidget());
}

QList<HelpWindow *> TabbedBrowser::pageList() const
{
    QList<HelpWindow *> pages;
    for (int i = 0; i < form.tab->count(); ++i) {
        if (auto *page = qobject_cast<HelpWindow *>(form.tab->widget(i)))
            pages.append(page);
    }
    return pages;
}

HelpWindow *TabbedBrowser::makePage()
{
    // Pages are made with the main window as parent and take their search paths from the current
    // configuration when there is one.
    auto *page = new HelpWindow(mainWindow);
    page->setFrameStyle(QFrame::NoFrame);
    page->setPalette(palette());
    if (Config::current)
        page->setSearchPaths(Config::current->searchPaths());
    // "..." stays as the tab text until sourceChanged gives the page's title.
    form.tab->addTab(page, tr("..."));
    connect(page, &QTextBrowser::backwardAvailable, mainWindow, &MainWindow::backwardAvailable);
    connect(page, &QTextBrowser::forwardAvailable, mainWindow, &MainWindow::forwardAvailable);
    connect(page, &QTextBrowser::sourceChanged, this, &TabbedBrowser::sourceChanged);
    closeTabButton->setEnabled(form.tab->count() > 1);
    // Key presses on the page and its viewport reach eventFilter, which lets Space extend the
    // search text.
    page->installEventFilter(this);
    page->viewport()->installEventFilter(this);
    form.editFind->installEventFilter(this);
    return page;
}

void TabbedBrowser::newTab(const QString &lnk)
{
    QString link = lnk;
    // Only a null link means "copy the current page". An empty but non-null link is still passed
    // to setSource below.
    if (link.isNull() && currentPage()) {
        link = currentPage()->source().toString();
        // An empty page has nothing to copy into the new tab.
        if (link.isEmpty())
            link = QString();
    }
    HelpWindow *page = makePage();
    form.tab->setCurrentWidget(page);
    if (!link.isNull())
        page->setSource(QUrl(link));
    emit tabCountChanged(form.tab->count());
}

void TabbedBrowser::newTab()
{
    newTab(QString());
}

// The first tab starts blank, or as a copy of the current page if one exists.
void TabbedBrowser::setup()
{
    newTab(QString());
}

void TabbedBrowser::initHelpWindow(HelpWindow *)
{
}

void TabbedBrowser::dropTab(int index)
{
    auto *page = qobject_cast<HelpWindow *>(form.tab->widget(index));
    // Queued loads go before the tab, so the main window's timer has nothing left to load into
    // this page.
    if (page)
        mainWindow->dropPendingLinks(page);
    form.tab->removeTab(index);
    // Deletion waits for the event loop, so signals or events still being handled for the page do
    // not reach a deleted object.
    if (page)
        QTimer::singleShot(0, page, &QObject::deleteLater);
}

// Callers drop every tab they close first and call this once, so the button state and the count
// signal reflect the final tab count.
void TabbedBrowser::tabsClosed()
{
    closeTabButton->setEnabled(form.tab->count() > 1);
    emit tabCountChanged(form.tab->count());
}

void TabbedBrowser::closeTab()
{
    // The last tab is never closed.
    if (form.tab->count() <= 1)
        return;
    dropTab(form.tab->currentIndex());
    tabsClosed();
}

QMenu *TabbedBrowser::buildTabMenu()
{
    QTabBar *bar = form.tab->findChild<QTabBar *>();
    auto *menu = new QMenu(bar);
    // openTabMenu acts on these entries by position (0 new, 1 close, 2 close others), so their
    // order must stay as it is.
    menu->addAction(tr("New Tab"));
    QAction *closeOne = menu->addAction(tr("Close Tab"));
    QAction *closeOthers = menu->addAction(tr("Close Other Tabs"));
    if (bar->count() < 2) {
        closeOne->setEnabled(false);
        closeOthers->setEnabled(false);
    }
    return menu;
}

void TabbedBrowser::openTabMenu(const QPoint &pos)
{
    QTabBar *bar = form.tab->findChild<QTabBar *>();
    QMenu *menu = buildTabMenu();
    const QList<QAction *> entries = menu->actions();
    // exec returns null when the menu is dismissed; indexOf then gives -1 and nothing is done. The
    // menu is deleted before the chosen action runs.
    QAction *chosen = menu->exec(bar->mapToGlobal(pos));
    const int entry = entries.indexOf(chosen);
    delete menu;
    if (entry == 0)
        newTab();
    else if (entry == 1)
        closeTabAt(pos);
    else if (entry == 2)
        closeOtherTabs(pos);
}

// pos is in the tab bar's own coordinates, as customContextMenuRequested gives it. The result is
// -1 when the point lies over no tab.
static int tabIndexAt(const QTabBar *bar, const QPoint &pos)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabRect(i).contains(pos))
            return i;
    }
    return -1;
}

void TabbedBrowser::closeTabAt(const QPoint &pos)
{
    const int index = tabIndexAt(form.tab->findChild<QTabBar *>(), pos);
    if (index < 0 || form.tab->count() <= 1)
        return;
    dropTab(index);
    tabsClosed();
}

void TabbedBrowser::closeOtherTabs(const QPoint &pos)
{
    // With no tab under the pointer there is no tab to keep, and the browser never closes
    // them all: nothing is closed.
    const int keep = tabIndexAt(form.tab->findChild<QTabBar *>(), pos);
    if (keep < 0)
        return;
    // Going from the last index down, each removal leaves the indices still to visit unchanged,
    // keep included. With four tabs and keep = 1, tabs 3, 2 and 0 go and the original tab 1
    // remains.
    for (int i = form.tab->count() - 1; i >= 0; --i) {
        if (i != keep)
            dropTab(i);
    }
    tabsClosed();
}

void TabbedBrowser::forward()
{
    if (HelpWindow *page = currentPage()) {
        page->forward();
        // The address is reported after the history move, so listeners see the page now shown.
        emit browserUrlChanged(page->source().toString());
    }
}

void TabbedBrowser::backward()
{
    if (HelpWindow *page = currentPage()) {
        page->backward();
        emit browserUrlChanged(page->source().toString());
    }
}

void TabbedBrowser::setSource(const QString &ref)
{
    if (HelpWindow *page = currentPage())
        page->setSource(QUrl(ref));
}

void TabbedBrowser::reload()
{
    if (HelpWindow *page = currentPage())
        page->reload();
}

void TabbedBrowser::home()
{
    if (HelpWindow *page = currentPage())
        page->home();
}

void TabbedBrowser::copy()
{
    if (HelpWindow *page = currentPage())
        page->copy();
}

void TabbedBrowser::nextTab()
{
    // Tab stepping stops at either end; it does not wrap around.
    if (form.tab->currentIndex() < form.tab->count() - 1)
        form.tab->setCurrentIndex(form.tab->currentIndex() + 1);
}

void TabbedBrowser::previousTab()
{
    if (form.tab->currentIndex() > 0)
        form.tab->setCurrentIndex(form.tab->currentIndex() - 1);
}

void TabbedBrowser::zoomIn()
{
    // Zoom moves one point at a time, and only to a size canZoomBy accepts.
    if (HelpWindow *page = currentPage(); page && canZoomBy(page->font(), 1)) {
        page->zoomIn(1);
        zoomed();
    }
}

void TabbedBrowser::zoomOut()
{
    if (HelpWindow *page = currentPage(); page && canZoomBy(page->font(), -1)) {
        page->zoomOut(1);
        zoomed();
    }
}

void TabbedBrowser::zoomed()
{
    // The zoomed size becomes the pages' font size, kept when the window closes.
    Config *config = Config::current;
    if (!config)
        return;
    // Called only after zoomIn or zoomOut has found a current page.
    const qreal size = currentPage()->font().pointSizeF();
    config->browserPointSize = size;
    config->fontSettings.useBrowserFont = true;
    config->fontSettings.browserFont.setPointSizeF(size);
}

void TabbedBrowser::updateTitle(const QString &title)
{
    form.tab->setTabText(form.tab->currentIndex(), title.trimmed());
}

void TabbedBrowser::transferFocus()
{
    if (HelpWindow *page = currentPage()) {
        page->setFocus(Qt::ActiveWindowFocusReason);
        mainWindow->setWindowTitle(Config::current->windowTitle() + QLatin1String(" - ") + page->documentTitle());
    }
}

void TabbedBrowser::sourceChanged()
{
    // The page is taken from sender(), so this works only as a slot connected to a page's
    // sourceChanged.
    auto *page = qobject_cast<HelpWindow *>(sender());
    if (!page)
        return;
    QString title = page->documentTitle();
    if (title.isEmpty())
        title = QStringLiteral("...");
    // Builds "Qt 4.3: " and strips it from page titles that start with it.
    const QString toolkitPrefix = QStringLiteral("Qt %1.%2: ").arg(4).arg(3);
    if (title.startsWith(toolkitPrefix))
        title = title.mid(toolkitPrefix.length());
    setPageTitle(page, title);
    form.frameFind->hide();
    form.labelWrapped->hide();
    // The cursor moves to the first visible position, so a new search starts from what the user
    // sees rather than from a match on the previous page.
    page->setTextCursor(page->cursorForPosition(QPoint(0, 0)));
}

void TabbedBrowser::setPageTitle(HelpWindow *page, const QString &title)
{
    const QString text = title.trimmed();
    form.tab->setTabText(form.tab->indexOf(page), text);
    // Only the current page's title reaches the window title; a background tab just gets its tab
    // text.
    if (page == currentPage())
        mainWindow->setWindowTitle(Config::current->windowTitle() + QLatin1String(" - ") + text);
}

void TabbedBrowser::find()
{
    form.frameFind->show();
    form.editFind->setFocus(Qt::ShortcutFocusReason);
    form.editFind->selectAll();
    // With the bar opened deliberately, it stays up until closed, Escape, or a later search
    // started while the field lacks focus.
    autoHideTimer->stop();
}

void TabbedBrowser::findNext()
{
    find(form.editFind->text(), true, false);
}

void TabbedBrowser::findPrevious()
{
    find(form.editFind->text(), false, true);
}

void TabbedBrowser::find(const QString &text, bool forward)
{
    // forward only moves the start point past the current match. The search itself still runs
    // toward the end of the document.
    find(text, forward, false);
}

void TabbedBrowser::find(const QString &text)
{
    find(text, false, false);
}

void TabbedBrowser::find(const QString &text, bool forward, bool backward)
{
    HelpWindow *page = currentPage();
    if (!page)
        return;
    QTextCursor c = page->textCursor();
    QPalette pal = form.editFind->palette();
    // The field's base colour goes back to white on each search and turns red only when the text
    // occurs nowhere.
    pal.setColor(QPalette::Active, QPalette::Base, Qt::white);

    // Going forward the search starts after the current match, otherwise at its start.
    if (c.hasSelection())
        c.setPosition(forward ? c.position() : c.anchor(), QTextCursor::MoveAnchor);

    QTextCursor result = c;
    // An empty search text selects nothing and collapses the cursor at the start point.
    if (!text.isEmpty()) {
        QTextDocument::FindFlags options;
        if (backward)
            options |= QTextDocument::FindBackward;
        if (form.checkCase->isChecked())
            options |= QTextDocument::FindCaseSensitively;
        if (form.checkWholeWords->isChecked())
            options |= QTextDocument::FindWholeWords;

        QTextDocument *doc = page->document();
        result = doc->find(text, c, options);
        form.labelWrapped->hide();
        if (result.isNull()) {
            // With no match between the start point and the document's end (or start, searching
            // backward), the search goes round from the other end. The "wrapped" label marks a
            // match found that way.
            QTextCursor wrap(doc);
            wrap.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
            result = doc->find(text, wrap, options);
            if (result.isNull()) {
                pal.setColor(QPalette::Active, QPalette::Base, QColor(255, 102, 102));
                result = c;
            } else {
                form.labelWrapped->show();
            }
        }
    }
    if (form.frameFind->isHidden())
        form.frameFind->show();
    page->setTextCursor(result);
    form.editFind->setPalette(pal);
    // The timer is started only when the field is not focused, so a bar opened by typing over a
    // page hides by itself.
    if (!form.editFind->hasFocus())
        autoHideTimer->start();
}

void TabbedBrowser::keyPressEvent(QKeyEvent *event)
{
    const QString keyText = event->text();
    // While the bar is open, keys that reach the browser edit the search text directly. Return and
    // Enter are swallowed, Backspace drops one character, and keys without text go to the base
    // handler.
    if (!form.frameFind->isHidden()) {
        QString text = form.editFind->text();
        switch (event->key()) {
        case Qt::Key_Escape:
            form.frameFind->hide();
            form.labelWrapped->hide();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return;
        case Qt::Key_Backspace:
            text.chop(1);
            break;
        default:
            if (keyText.isEmpty()) {
                QWidget::keyPressEvent(event);
                return;
            }
            text += keyText;
            break;
        }
        form.editFind->setText(text);
        // Each edit searches again from the current match's anchor, as typing in the field does.
        find(text, false, false);
        return;
    }

    // With the bar hidden, Space and non-printing keys keep their normal effect, such as
    // scrolling.
    if (keyText.isEmpty() || keyText.at(0).isSpace() || !keyText.at(0).isPrint()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // '/' opens an empty find bar. Any other printable key opens the bar with that character as
    // the search text.
    if (keyText.startsWith(QLatin1Char('/'))) {
        form.editFind->clear();
        find();
        return;
    }
    form.frameFind->show();
    form.editFind->setText(keyText);
    find(keyText, false, false);
}

bool TabbedBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed in the field itself are not intercepted, so Space there is ordinary text.
    if (watched == form.editFind) {
        if (event->type() == QEvent::FocusIn && autoHideTimer->isActive())
            autoHideTimer->stop();
    } else if (event->type() == QEvent::KeyPress && !form.frameFind->isHidden()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space extends the search text instead of scrolling the page.
        if (key->key() == Qt::Key_Space) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace assistantLib
