#pragma once
// One page of the help browser: a text browser in one tab of a help main window.
//
// Every link the page follows, and every page the tabs or the window open, goes through
// setSource(): local files are shown here, web, FTP, mail and PDF links go to the desktop
// (DesktopLinks), anything else shows a not-found page in the tab. A page and what it names
// (pictures, style sheets) are read only from regular files of at most 16 MiB (loadResource):
// a pipe, a device, a folder or a larger file is never opened as one. A page is read and
// bounded (PageText) before the browser lays it out: one that is not text is refused as a
// larger one is, and a run of text without a break gets invisible ones.
//
// Shift held at the last press opens a local link in a new help window; the middle button and
// the context menu open a link in a new tab; the mouse's side buttons go back and forward.

#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QMenu;

namespace assistantLib {

class MainWindow;

class HelpWindow : public QTextBrowser
{
    Q_OBJECT

public:
    explicit HelpWindow(MainWindow *mainWindow);
    ~HelpWindow() override;

    void setSource(const QUrl &url) override;
    QVariant loadResource(int type, const QUrl &name) override;

    // Whether a link lies at a point of the viewport; it is kept in rememberedLink, resolved
    // against the page's source.
    bool resolveLink(const QPoint &position);
    void openPageInNewTab(const QString &link);

    // The context menu for a point of the viewport; the caller runs and deletes it.
    QMenu *buildContextMenu(const QPoint &position);

    MainWindow *mainWindow = nullptr;
    QString rememberedLink;
    // While set, moving the text cursor does not scroll: the window marks search hits under it.
    bool scrollLocked = false;
    bool shiftHeld = false;

signals:
    void chooseWebBrowser();
    void choosePDFReader();

protected slots:
    void ensureCursorVisible();

private slots:
    void openLinkInNewWindow();
    void openLinkInNewPage();
    bool isKDERunning();

private:
    // Reads the page and makes its text (PageText); false when it is refused. The text waits
    // in preparedText for the browser's loadResource() call for that page.
    bool preparePage(const QUrl &url);
    void dropPreparedPage();
    QUrl preparedUrl;
    QString preparedText;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace assistantLib
