// The zoom keys of the help window pressed on a real keyboard: a private X server whose layout
// the test sets, and keys sent through the X server itself (xdotool), so that Qt maps them to
// shortcuts as it does for a user. One press zooms once, on every layout, keypad included.

#include "HelpTestWindow.h"
#include "XvfbDisplay.h"

#include <QSignalSpy>

using namespace assistantLib;

class HelpZoomKeysTest : public QObject
{
    Q_OBJECT

public:
    HelpZoomKeysTest(bool haveDisplay, const XvfbDisplay &display) : haveDisplay(haveDisplay), display(display) {}

private slots:
    void initTestCase()
    {
        if (!haveDisplay)
            QSKIP("Xvfb could not be started");
    }

    void onePressZoomsOnce_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("action");
        // On a US keyboard + is Shift and =; on a German one it has a key of its own.
        for (const char *layout : {"us", "de"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl and +").arg(layout)))
                << QString::fromLatin1(layout) << QStringLiteral("ctrl+plus") << QStringLiteral("in");
            QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl and keypad +").arg(layout)))
                << QString::fromLatin1(layout) << QStringLiteral("ctrl+KP_Add") << QStringLiteral("in");
            QTest::newRow(qPrintable(QStringLiteral("%1, Ctrl and -").arg(layout)))
                << QString::fromLatin1(layout) << QStringLiteral("ctrl+minus") << QStringLiteral("out");
        }
    }

    void onePressZoomsOnce()
    {
        QFETCH(QString, layout);
        QFETCH(QString, keys);
        QFETCH(QString, action);
        QByteArray why;
        QVERIFY2(display.runClient(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}, &why),
                 why.constData());

        HelpTestWindow t;
        QVERIFY(t.load(t.docs.page("z.html", "Z", "<p>zoom</p>")));
        t.page()->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        t.window->show();
        t.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        t.page()->setFocus();
        QTRY_VERIFY(t.page()->hasFocus());

        QAction *zoom = action == QLatin1String("in") ? t.window->form.actionZoomIn : t.window->form.actionZoomOut;
        QSignalSpy zoomed(zoom, &QAction::triggered);
        QVERIFY2(display.runClient(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}, &why),
                 why.constData());
        QTRY_COMPARE_WITH_TIMEOUT(zoomed.count(), 1, 10000);
        // A marker key after it: once it has come, every event of the press has been handled.
        QSignalSpy marker(t.tabs()->form.editFind, &QLineEdit::textChanged);
        QVERIFY2(display.runClient(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("x")}, &why),
                 why.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!marker.isEmpty(), 10000);
        QCOMPARE(zoomed.count(), 1);
        QCOMPARE(t.page()->font().pointSize(), action == QLatin1String("in") ? 11 : 9);
    }

private:
    bool haveDisplay;
    const XvfbDisplay &display;
};

int main(int argc, char **argv)
{
    XvfbDisplay server;
    const bool haveDisplay = server.start(false);
    QApplication app(argc, argv);
    HelpZoomKeysTest test(haveDisplay, server);
    return QTest::qExec(&test, argc, argv);
}

#include "HelpZoomKeysTest.moc"
