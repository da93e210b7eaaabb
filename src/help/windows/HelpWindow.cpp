#include "HelpWindow.h"

#include "Config.h"
#include "DesktopLinks.h"
#include "Index.h"
#include "MainWindow.h"
#include "PageText.h"
#include "RegularFile.h"
#include "TabbedBrowser.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTextDocument>

namespace assistantLib {

namespace {

// A page, and every picture or style sheet it names, is read only from a regular file of at
// most Index::maxPageBytes, the full-text index's cap for the same pages: the name may come
// from any local process through the link server, and a pipe would block the window for ever,
// an endless device or a huge file fill the memory.
bool isPageFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() <= Index::maxPageBytes;
}

// What a picture that cannot be read looks like: the text browser's own sign for it.
QImage missingPicture()
{
    QImage picture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    if (picture.isNull()) {
        picture = QImage(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    }
    return picture;
}

} // namespace

HelpWindow::HelpWindow(MainWindow *window)
    : QTextBrowser(nullptr), mainWindow(window)
{
    if (Config::current)
        setFont(Config::current->fonts().browserFont);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::setSource(const QUrl &url)
{
    if (url.isValid()) {
        if (isDesktopLink(url)) {
            if (!openOnDesktop(url))
                QMessageBox::information(mainWindow, tr("Help"), tr("Unable to launch web browser.\n"),
                                         tr("OK"));
            return;
        }
        if (url.scheme() == QLatin1String("file") && isPageFile(url.toLocalFile()) && preparePage(url)) {
            if (shiftHeld && hasFocus()) {
                shiftHeld = false;
                dropPreparedPage();
                mainWindow->openInNewWindow(url.toString());
                return;
            }
            QTextBrowser::setSource(url);
            // The browser does not load again a page it shows (a link to an anchor of it).
            dropPreparedPage();
            scrollToAnchor(url.fragment());
            return;
        }
    }

    const QString shown = url.toString();
    mainWindow->statusBar()->showMessage(tr("Failed to open link: '%1'").arg(shown), 5000);
    // The link comes from a page or from the user: it is shown as text, never as markup.
    setHtml(tr("<div align=\"center\"><h1>The page could not be found</h1><br><h3>'%1'</h3></div>")
                .arg(shown.toHtmlEscaped()));
    // The page's own tab: a start page loaded into a tab behind the current one must not
    // rename the tab the user is looking at.
    TabbedBrowser *tabs = mainWindow->browsers();
    const int index = tabs->form.tab->indexOf(this);
    if (index >= 0 && index != tabs->form.tab->currentIndex())
        tabs->form.tab->setTabText(index, tr("Error..."));
    else
        tabs->updateTitle(tr("Error..."));
}

void HelpWindow::dropPreparedPage()
{
    preparedUrl = QUrl();
    preparedText.clear();
}

bool HelpWindow::preparePage(const QUrl &url)
{
    dropPreparedPage();
    QByteArray bytes;
    if (!RegularFile::readAll(url.toLocalFile(), &bytes, Index::maxPageBytes)
        || !PageText::prepare(bytes, url.fileName(), &preparedText))
        return false;
    preparedUrl = url.adjusted(QUrl::RemoveFragment);
    return true;
}

QVariant HelpWindow::loadResource(int type, const QUrl &name)
{
    // Resolved as the text browser resolves it, but read here: the browser would open any file
    // and read it to its end.
    const QUrl url = name.isRelative() && source().isValid() ? source().resolved(name) : name;
    if (!url.isLocalFile() && !url.scheme().isEmpty())
        return QTextBrowser::loadResource(type, name); // resources and the like: nothing to fear
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    if (QFileInfo(path).isRelative()) {
        const QStringList folders = searchPaths();
        for (const QString &folder : folders) {
            const QString candidate = QDir(folder).filePath(path);
            if (QFileInfo(candidate).isReadable()) {
                path = candidate;
                break;
            }
        }
    }
    if (type == QTextDocument::HtmlResource && url.adjusted(QUrl::RemoveFragment) == preparedUrl) {
        const QString text = preparedText;
        dropPreparedPage();
        return text;
    }
    QByteArray bytes;
    if (RegularFile::readAll(path, &bytes, Index::maxPageBytes)) {
        if (type != QTextDocument::HtmlResource)
            return bytes;
        // A page the browser loads by itself: bounded as those setSource() looks at first.
        QString text;
        PageText::prepare(bytes, QFileInfo(path).fileName(), &text);
        return text;
    }
    // Refused, yet never null: given nothing, the text document opens the file itself, and
    // given no picture, the text layout does.
    if (type == QTextDocument::ImageResource)
        return missingPicture();
    return QByteArray("");
}

bool HelpWindow::resolveLink(const QPoint &position)
{
    rememberedLink = anchorAt(position);
    if (rememberedLink.isEmpty())
        return false;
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
    QMenu *menu = buildContextMenu(event->pos());
    menu->exec(event->globalPos());
    delete menu;
}

void HelpWindow::mousePressEvent(QMouseEvent *event)
{
    shiftHeld = event->modifiers() & Qt::ShiftModifier;
    if (shiftHeld && resolveLink(event->pos()))
        return;
    QTextBrowser::mousePressEvent(event);
}

void HelpWindow::mouseReleaseEvent(QMouseEvent *event)
{
    switch (event->button()) {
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
