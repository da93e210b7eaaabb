// The help page: where each link goes (the page itself, the desktop, the not-found page), the
// files it never reads, new tabs from the middle button and the context menu, a new window with
// Shift, and the side buttons. URL handlers stand in for the desktop, so nothing is launched.

#include "HelpTestWindow.h"
#include "Index.h"
#include "ModalAnswerer.h"
#include "OddFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>

using namespace assistantLib;

// Records what the "desktop" was asked to open.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class HelpPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void linkRouting_data();
    void linkRouting();
    void failedHandOverShowsTheBox();
    void notFoundPageEscapesTheLink();
    void anchorOnlyLinkResolvesToThePage();
    void oddFilesAreNeverRead_data();
    void oddFilesAreNeverRead();
    void pictureOverTheCapShowsAsMissing_data();
    void pictureOverTheCapShowsAsMissing();

    void middleClickOpensANewTab();
    void shiftClickOpensANewWindow();
    void sideButtonsGoBackAndForward();
    void contextMenu_data();
    void contextMenu();
    void scrollLockKeepsThePagePut();

private:
    QPoint linkPoint(HelpWindow *page, const QString &anchorText);
    DesktopRecorder desktop;
};

void HelpPageTest::initTestCase()
{
    // Registering all five schemes, file included, sends every hand-over to the desktop, local
    // PDFs too, into desktop.opened, so no outside program starts during the run.
    for (const char *scheme : {"http", "https", "ftp", "mailto", "file"})
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
}

void HelpPageTest::cleanupTestCase()
{
    // Each handler is removed while desktop still exists, so no registration outlives the object
    // it calls.
    for (const char *scheme : {"http", "https", "ftp", "mailto", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

// Finds the first match of anchorText and steps one character past its start, so the point falls
// inside the text and not on its left edge. With "ligação" starting at position n, the cursor sits
// at n+1 and the centre of its rectangle lies between 'l' and 'i'. The point is in viewport
// coordinates, which is where the tests send their clicks.
QPoint HelpPageTest::linkPoint(HelpWindow *page, const QString &anchorText)
{
    QTextCursor c = page->document()->find(anchorText);
    c.setPosition(c.selectionStart() + 1);
    return page->cursorRect(c).center();
}

void HelpPageTest::linkRouting_data()
{
    QTest::addColumn<QString>("link");     // %1 is the documentation folder
    QTest::addColumn<QString>("expected"); // "page", "desktop" or "not found"
    // "page" means the help window loads the link itself, and the shown source must then equal the
    // link, fragment included.
    QTest::newRow("local page") << "file:%1/other.html" << "page";
    QTest::newRow("page with anchor") << "file:%1/other.html#part" << "page";
    QTest::newRow("http") << "http://example.org/x.html" << "desktop";
    QTest::newRow("https") << "https://example.org/x.html" << "desktop";
    QTest::newRow("ftp") << "ftp://example.org/file.txt" << "desktop";
    QTest::newRow("mailto") << "mailto:apoio@example.org" << "desktop";
    // manual.pdf holds HTML, yet it goes to the desktop: the route rests on the name and on the
    // file existing, not on what is in it.
    QTest::newRow("local pdf") << "file:%1/manual.pdf" << "desktop";
    QTest::newRow("local pdf at a page") << "file:%1/manual.pdf#page=2" << "desktop";
    // Manual.PDF exists and goes to the desktop, so the suffix is matched without regard to case.
    QTest::newRow("PDF in capitals") << "file:%1/Manual.PDF" << "desktop";
    // Only an existing local file named *.pdf is a PDF document.
    QTest::newRow("name ending in pdf without the dot") << "file:%1/readmepdf" << "page";
    // The suffix alone is not enough: a .pdf name with no file behind it ends on the not-found
    // page.
    QTest::newRow("missing pdf") << "file:%1/nowhere.pdf" << "not found";
    // No handler is registered for smb, and the .pdf ending does not send it to the desktop.
    QTest::newRow("pdf on a share") << "smb://h/x.pdf" << "not found";
    QTest::newRow("script ending in pdf") << "javascript:x//.pdf" << "not found";
    QTest::newRow("missing page") << "file:%1/nowhere.html" << "not found";
    QTest::newRow("other scheme") << "gopher://example.org/x" << "not found";
    // A bare relative name passed straight to setSource is not resolved against start.html and
    // ends on the not-found page.
    QTest::newRow("relative without scheme") << "other.html" << "not found";
}

void HelpPageTest::linkRouting()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    HelpTestWindow t;
    // The start page's path is kept to check that hand-overs leave the page where it was.
    const QString start = t.docs.page("start.html", "Start", "<p>inicio</p>");
    t.docs.page("other.html", "Other", "<p>outra</p><a name=\"part\"></a><p>parte</p>");
    t.docs.page("Manual.PDF", "Upper", "<p>maiusculas</p>");
    t.docs.page("manual.pdf", "Lower", "<p>binary</p>");
    t.docs.page("readmepdf", "Readme", "<p>leia-me</p>");
    QVERIFY(t.load(start));
    // Cleared after loading, so only the hand-over of the link under test is compared.
    desktop.opened.clear();
    // A scheme without a handler would reach the platform, whose refusal is a box.
    ModalAnswerer answerer;

    // arg runs only when %1 is present: with the folder at /d, "file:%1/other.html" becomes
    // "file:/d/other.html", while the other links stay as written.
    const QUrl url(link.contains("%1") ? link.arg(t.docs.dir.path()) : link);
    t.page()->setSource(url);
    if (expected == "desktop") {
        // Exactly one URL goes out, equal to the link, fragment and all (#page=2 included).
        QCOMPARE(desktop.opened, QList<QUrl>{url});
        QCOMPARE(t.page()->source().toLocalFile(), start);
        QVERIFY(t.page()->toPlainText().contains("inicio"));
    } else if (expected == "page") {
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(t.page()->source(), url);
    } else {
        QVERIFY(desktop.opened.isEmpty());
        // The not-found page names the failed link as text, and the status bar repeats it.
        QVERIFY(t.page()->toPlainText().contains("The page could not be found"));
        QVERIFY(t.page()->toPlainText().contains(url.toString()));
        QCOMPARE(t.window->statusBar()->currentMessage(), QString("Failed to open link: '%1'").arg(url.toString()));
        // Only one tab exists here, so index 0 is the tab whose title turned into "Error...".
        QCOMPARE(t.tabs()->form.tab->tabText(0), QString("Error..."));
    }
}

void HelpPageTest::failedHandOverShowsTheBox()
{
    HelpTestWindow t;
    const QString start = t.docs.page("start.html", "Start", "<p>inicio</p>");
    QVERIFY(t.load(start));
    // A handler without the method named fails the hand-over, as a desktop without a browser.
    QDesktopServices::setUrlHandler("http", &desktop, "noSuchMethod");
    ModalAnswerer answerer;
    // Qt Test fails the test if this warning never arrives, so the line also proves the hand-over
    // was tried.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*No such method.*"));
    t.page()->setSource(QUrl("http://example.org/"));
    // Restored before any check that could end the test early, so later tests still record into
    // desktop.
    QDesktopServices::setUrlHandler("http", &desktop, "open");
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QString("Help"));
    QCOMPARE(answerer.seen().first().text, QString("Unable to launch web browser.\n"));
    QCOMPARE(answerer.seen().first().icon, QMessageBox::Information);
    QCOMPARE(answerer.seen().first().buttons, QStringList{"OK"});
    // After the refusal box, the page stays on the start page.
    QCOMPARE(t.page()->source().toLocalFile(), start);
}

void HelpPageTest::notFoundPageEscapesTheLink()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("start.html", "Start", "<p>inicio</p>")));
    // A link to a missing page whose name holds markup.
    const QUrl url("file:" + t.docs.dir.path() + "/a&lt;b&gt;c<i>d</i>.html");
    t.page()->setSource(url);
    const QString shown = t.page()->toPlainText();
    QVERIFY2(shown.contains(url.toString()), qPrintable(shown));
    // The raw <i>d</i> from the link must not come through into the page as markup.
    QVERIFY(!t.page()->toHtml().contains("<i>d</i>"));
}

void HelpPageTest::anchorOnlyLinkResolvesToThePage()
{
    HelpTestWindow t;
    const QString page = t.docs.page("a.html", "A", "<p><a href=\"#uso\">ver uso</a></p><a name=\"uso\"></a><p>secção</p>");
    QVERIFY(t.load(page));
    // Shown and exposed so the layout has real geometry for linkPoint.
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QVERIFY(t.page()->resolveLink(linkPoint(t.page(), "ver uso")));
    // An href of "#uso" becomes this page's own file with the fragment uso.
    QCOMPARE(QUrl(t.page()->rememberedLink).toLocalFile(), page);
    QCOMPARE(QUrl(t.page()->rememberedLink).fragment(), QString("uso"));
    // Ordinary text is no link, so resolveLink returns false there.
    QVERIFY(!t.page()->resolveLink(linkPoint(t.page(), "secção")));
}

void HelpPageTest::oddFilesAreNeverRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asPicture"); // else as a link clicked in the page
    // Each kind gives two rows, one where the file is the target of a clicked link and one where
    // it is the source of a picture.
    for (const QString &kind : OddFiles::kinds()) {
        QTest::addRow("%s, link clicked", qPrintable(kind)) << kind << false;
        QTest::addRow("%s, picture", qPrintable(kind)) << kind << true;
    }
}

// A page opens only a regular file of at most 16 MiB: a pipe would hang the window, an endless
// device or a huge file would fill the memory.
void HelpPageTest::oddFilesAreNeverRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, asPicture);
    HelpTestWindow t;
    const QString target = OddFiles::make(kind, t.docs.dir.path(), "alvo.html", Index::maxPageBytes);
    // An empty path means the odd file could not be made, and the row fails here.
    QVERIFY(!target.isEmpty());
    const QString link = QUrl::fromLocalFile(target).toString();
    const QString body = asPicture ? QString("<p>imagem <img src=\"%1\"></p>")
                                   : QString("<p>texto <a href=\"%1\">alvo</a></p>");
    QVERIFY(t.load(t.docs.page("a.html", "A", body.arg(link))));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *page = t.page();
    if (asPicture) {
        // The layout asks for the picture; the page shows without it.
        page->document()->documentLayout()->documentSize();
        QVERIFY(page->toPlainText().contains("imagem"));
        return;
    }
    // A real left click sends the link through the page's own routing, not through setSource.
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, linkPoint(page, "alvo"));
    QVERIFY2(page->toPlainText().contains("The page could not be found"), qPrintable(page->toPlainText().left(200)));
    QVERIFY(page->toPlainText().contains(link));
    QCOMPARE(t.window->statusBar()->currentMessage(), QString("Failed to open link: '%1'").arg(link));
}

void HelpPageTest::pictureOverTheCapShowsAsMissing_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("shown");
    // The cap includes its own value: a file of exactly maxPageBytes bytes is read, and one byte
    // more is not.
    QTest::newRow("at the cap") << Index::maxPageBytes << true;
    QTest::newRow("a byte over the cap") << Index::maxPageBytes + 1 << false;
}

// A real picture made as large as the cap, or a byte larger, by a sparse tail that its reader
// never gets to: the first is shown, the second shows as a missing picture. (A tail of zeros
// alone would decode as nothing either way.)
void HelpPageTest::pictureOverTheCapShowsAsMissing()
{
    QFETCH(qint64, size);
    QFETCH(bool, shown);
    HelpTestWindow t;
    const QString picture = t.docs.image("green.png", QColor(0, 255, 0), 40);
    {
        QFile file(picture);
        // A start under 4096 bytes means almost all of the resized file is tail. The block closes
        // the file before the page reads it.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.size() < 4096 && file.resize(size));
    }
    const QString link = QUrl::fromLocalFile(picture).toString();
    QVERIFY(t.load(t.docs.page("a.html", "A", QString("<p>imagem</p><p><img src=\"%1\"></p>").arg(link))));
    // 600 by 400 leaves room for the 40-pixel picture to fall inside the grab.
    t.window->resize(600, 400);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *page = t.page();
    page->document()->documentLayout()->documentSize();

    const QImage view = page->viewport()->grab().toImage();
    int green = 0;
    // Counts pixels of pure green. A shown 40 by 40 picture gives at least 1600; a missing one
    // gives none.
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x)
            green += view.pixel(x, y) == qRgb(0, 255, 0);
    }
    // The document's resource for the picture URL is checked both when the picture is shown and
    // when it is missing.
    const QImage resource = page->document()->resource(QTextDocument::ImageResource, QUrl(link)).value<QImage>();
    if (shown) {
        QVERIFY2(green >= 40 * 40, qPrintable(QString::number(green)));
        QCOMPARE(resource.size(), QSize(40, 40));
    } else {
        QCOMPARE(green, 0);
        const QImage missing(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        QVERIFY(!resource.isNull());
        // Compared with the common style's file icon only when that resource is built in;
        // otherwise only a non-null image is required.
        if (!missing.isNull())
            QCOMPARE(resource, missing);
    }
}

void HelpPageTest::middleClickOpensANewTab()
{
    HelpTestWindow t;
    const QString target = t.docs.page("b.html", "B", "<p>b</p>");
    QVERIFY(t.load(t.docs.page("a.html", "A", "<p>texto <a href=\"b.html\">ligação</a></p>")));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *first = t.page();

    // A middle click on the link opens a second tab and makes it current.
    QTest::mouseClick(first->viewport(), Qt::MiddleButton, {}, linkPoint(first, "ligação"));
    QCOMPARE(t.tabs()->pageList().size(), 2);
    QVERIFY(t.page() != first);
    QCOMPARE(t.page()->source().toLocalFile(), target);
    // The link remembered for the click is cleared once it is used.
    QVERIFY(first->rememberedLink.isEmpty());

    // Elsewhere the middle button opens nothing.
    t.tabs()->form.tab->setCurrentIndex(0);
    QTest::mouseClick(first->viewport(), Qt::MiddleButton, {}, linkPoint(first, "texto"));
    QCOMPARE(t.tabs()->pageList().size(), 2);
}

void HelpPageTest::shiftClickOpensANewWindow()
{
    HelpTestWindow t;
    const QString target = t.docs.page("b.html", "B", "<p>b</p>");
    const QString start = t.docs.page("a.html", "A", "<p>texto <a href=\"b.html\">ligação</a></p>");
    QVERIFY(t.load(start));
    // A known position lets the new window's position be checked against this one's.
    t.window->move(120, 90);
    t.window->show();
    // Waits until the window is active, so the page can take focus and the modifier presses reach
    // it.
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    HelpWindow *page = t.page();
    page->setFocus();
    QTRY_VERIFY(page->hasFocus());
    const int windowsBefore = MainWindow::allWindows.size();

    const QPoint at = linkPoint(page, "ligação");
    // Shift is held on both the press and the release; the new window opens on the release.
    QTest::mousePress(page->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    // The press is not passed on: it would have started a selection.
    QVERIFY(!page->textCursor().hasSelection());
    QVERIFY(page->shiftHeld);
    QTest::mouseRelease(page->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);

    QCOMPARE(MainWindow::allWindows.size(), windowsBefore + 1);
    // Takes the window added last to allWindows and deletes it when the test ends.
    std::unique_ptr<MainWindow> other(MainWindow::allWindows.last());
    QCOMPARE(other->browsers()->currentPage()->source().toLocalFile(), target);
    QCOMPARE(other->pos(), t.window->geometry().topLeft());
    QVERIFY(other->isVisible());
    QCOMPARE(page->source().toLocalFile(), start);
    // The release clears the Shift state, so the plain click that follows is not taken as a
    // Shift-click.
    QVERIFY(!page->shiftHeld);

    // Without Shift the same click follows the link in the page.
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(page->source().toLocalFile(), target);
    QCOMPARE(MainWindow::allWindows.size(), windowsBefore + 1);
}

void HelpPageTest::sideButtonsGoBackAndForward()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "B", "<p>b</p>");
    QVERIFY(t.load(a));
    // Loading a and then b gives a history one step long.
    QVERIFY(t.load(b));
    HelpWindow *page = t.page();
    // XButton1 goes back and XButton2 forward; the point is arbitrary, away from any link.
    QTest::mouseClick(page->viewport(), Qt::XButton1, {}, QPoint(5, 5));
    QCOMPARE(page->source().toLocalFile(), a);
    QTest::mouseClick(page->viewport(), Qt::XButton2, {}, QPoint(5, 5));
    QCOMPARE(page->source().toLocalFile(), b);
}

void HelpPageTest::contextMenu_data()
{
    QTest::addColumn<bool>("onLink");
    QTest::newRow("on a link") << true;
    QTest::newRow("elsewhere") << false;
}

void HelpPageTest::contextMenu()
{
    QFETCH(bool, onLink);
    HelpTestWindow t;
    const QString target = t.docs.page("b.html", "B", "<p>b</p>");
    QVERIFY(t.load(t.docs.page("a.html", "A", "<p>texto <a href=\"b.html\">ligação</a></p>")));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *page = t.page();
    // The test owns the returned menu, and unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(page->buildContextMenu(linkPoint(page, onLink ? "ligação" : "texto")));

    const Ui_MainWindowLibObjAssistant &f = t.window->form;
    // A nullptr marks where a separator must stand.
    QList<QAction *> navigation{f.actionOpenPage, f.actionClosePage, nullptr, f.actionSaveAs, nullptr,
                                f.actionGoPrevious, f.actionGoNext, f.actionGoHome, nullptr,
                                f.actionZoomIn, f.actionZoomOut, nullptr, f.actionEditCopy, f.actionEditFind};
    QList<QAction *> entries = menu->actions();
    if (onLink) {
        QCOMPARE(entries.first()->text(), QString("Open Link in New Tab"));
        QVERIFY(entries.first()->shortcut().isEmpty());
        // Triggering the entry opens the link in a new tab. The entry is then dropped, so the rest
        // is compared the same way as the menu off a link.
        entries.first()->trigger();
        QCOMPARE(t.tabs()->pageList().size(), 2);
        QCOMPARE(t.page()->source().toLocalFile(), target);
        entries.removeFirst();
    }
    QCOMPARE(entries.size(), navigation.size());
    for (int i = 0; i < entries.size(); ++i) {
        if (navigation.at(i))
            QCOMPARE(entries.at(i), navigation.at(i));
        else
            QVERIFY(entries.at(i)->isSeparator());
    }
}

void HelpPageTest::scrollLockKeepsThePagePut()
{
    HelpTestWindow t;
    QString body;
    // 200 paragraphs make the page far taller than the 400-pixel window, so the scroll bar has
    // range.
    for (int i = 0; i < 200; ++i)
        body += QString("<p>linha %1</p>").arg(i);
    QVERIFY(t.load(t.docs.page("long.html", "Long", body)));
    t.window->resize(600, 400);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *page = t.page();
    QTextCursor end(page->document());
    end.movePosition(QTextCursor::End);
    page->setTextCursor(end);
    // The cursor is at the end while the view is at the top, so ensureCursorVisible would need to
    // scroll.
    page->verticalScrollBar()->setValue(0);
    page->scrollLocked = true;
    // Called by name through the meta-object. While scrollLocked is set, the view must not move.
    QMetaObject::invokeMethod(page, "ensureCursorVisible");
    QCOMPARE(page->verticalScrollBar()->value(), 0);
    page->scrollLocked = false;
    QMetaObject::invokeMethod(page, "ensureCursorVisible");
    QVERIFY(page->verticalScrollBar()->value() > 0);
}

// QTEST_MAIN supplies main, which runs every private slot. The .moc include compiles the Q_OBJECT
// classes defined in this file.
QTEST_MAIN(HelpPageTest)
#include "HelpPageTest.moc"
