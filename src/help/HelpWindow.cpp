/*
 * A help page view that routes every link through setSource. Desktop links go to the system, local
 * files that exist load here or, with shift, in a new window, and anything else shows an error
 * page. Mouse and context-menu handlers resolve the link under the pointer into rememberedLink,
 * which openLinkInNewPage clears and opens as a new tab of the main window's browsers. shiftHeld
 * is set by the latest mouse or key press and is read by setSource.
 */
#include "HelpWindow.h"

#include "Config.h"
#include "DesktopLinks.h"
#include "MainWindow.h"
#include "TabbedBrowser.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>

namespace assistantLib {

HelpWindow::HelpWindow(MainWindow *window)
    : QTextBrowser(nullptr), mainWindow(window)
{
    // With no current Config the default font stays.
    if (Config::current)
        setFont(Config::current->fonts().browserFont);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::setSource(const QUrl &url)
{
    // An invalid URL falls through to the error page, as do unknown schemes and local files that
    // do not exist.
    if (url.isValid()) {
        if (isDesktopLink(url)) {
            if (!openOnDesktop(url))
                QMessageBox::information(mainWindow, tr("Help"), tr("Unable to launch web browser.\n"),
                                         tr("OK"));
            return;
        }
        if (url.scheme() == QLatin1String("file") && QFileInfo::exists(url.toLocalFile())) {
            // The flag is cleared so that the next link opens in place.
            if (shiftHeld && hasFocus()) {
                shiftHeld = false;
                mainWindow->openInNewWindow(url.toString());
                return;
            }
            QTextBrowser::setSource(url);
            scrollToAnchor(url.fragment());
            return;
        }
    }

    const QString shown = url.toString();
    // The message stays on the status bar for 5000 ms.
    mainWindow->statusBar()->showMessage(tr("Failed to open link: '%1'").arg(shown), 5000);
    // The link comes from a page or from the user: it is shown as text, never as markup.
    setHtml(tr("<div align=\"center\"><h1>The page could not be found</h1><br><h3>'%1'</h3></div>")
                .arg(shown.toHtmlEscaped()));
    // The page's own tab: a start page loaded into a tab behind the current one must not
    // rename the tab the user is looking at.
    TabbedBrowser *tabs = mainWindow->browsers();
    // indexOf gives -1 when this page is not a tab of that widget; updateTitle then names the
    // current tab.
    const int index = tabs->form.tab->indexOf(this);
    if (index >= 0 && index != tabs->form.tab->currentIndex())
        tabs->form.tab->setTabText(index, tr("Error..."));
    else
        tabs->updateTitle(tr("Error..."));
}

bool HelpWindow::resolveLink(const QPoint &position)
{
    rememberedLink = anchorAt(position);
    if (rememberedLink.isEmpty())
        return false;
    // Resolved against the current page, so a relative href becomes absolute. A result still
    // starting with '#' gets the page's address without its fragment in front: for source
    // a.html#top, the link #end becomes a.html#end.
    rememberedLink = source().resolved(QUrl(rememberedLink)).toString();
    if (rememberedLink.startsWith(QLatin1Char('#'))) {
        const QString src = source().toString();
        rememberedLink = src.left(src.indexOf(QLatin1Char('#'))) + rememberedLink;
    }
    return true;
}

void HelpWindow::openLinkInNewPage()
{
    if (rememberedLink.isEmpty())
        return;
    const QString link = rememberedLink;
    // Cleared before the tab opens, so a later menu or click cannot reuse it.
    rememberedLink.clear();
    mainWindow->browsers()->newTab(link);
}

void HelpWindow::openPageInNewTab(const QString &link)
{
    rememberedLink = link;
    openLinkInNewPage();
}

void HelpWindow::openLinkInNewWindow()
{
}

bool HelpWindow::isKDERunning()
{
    return !qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}

void HelpWindow::ensureCursorVisible()
{
    // scrollLocked suppresses the base class's scroll to the cursor.
    if (!scrollLocked)
        QTextBrowser::ensureCursorVisible();
}

QMenu *HelpWindow::buildContextMenu(const QPoint &position)
{
    auto *menu = new QMenu;
    if (resolveLink(position)) {
        QAction *open = menu->addAction(tr("Open Link in New Tab"));
        connect(open, &QAction::triggered, this, &HelpWindow::openLinkInNewPage);
    }
    mainWindow->fillNavigationMenu(menu);
    return menu;
}

void HelpWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu has no parent and is built anew for each event, then deleted once exec returns.
    QMenu *menu = buildContextMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}

void HelpWindow::mousePressEvent(QMouseEvent *event)
{
    shiftHeld = event->modifiers() & Qt::ShiftModifier;
    // A shift-press on a link is not passed to the base class; shiftHeld stays set for the
    // setSource that follows.
    if (shiftHeld && resolveLink(event->pos()))
        return;
    QTextBrowser::mousePressEvent(event);
}

void HelpWindow::mouseReleaseEvent(QMouseEvent *event)
{
    switch (event->button()) {
    // The side buttons step back and forward through history. The middle button opens the link
    // under the pointer in a new tab; off a link it falls through to the base class.
    case Qt::XButton1:
        QTextBrowser::backward();
        return;
    case Qt::XButton2:
        QTextBrowser::forward();
        return;
    case Qt::MiddleButton:
        if (resolveLink(event->pos())) {
            openLinkInNewPage();
            return;
        }
        break;
    default:
        break;
    }
    QTextBrowser::mouseReleaseEvent(event);
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    shiftHeld = event->modifiers() & Qt::ShiftModifier;
    QTextBrowser::keyPressEvent(event);
}

} // namespace assistantLib
