// Where the launcher puts the help window on a real screen: a client area of 1100 x 800 centred
// in the available area when the screen allows, the whole available width or height when it
// does not. Each case runs the test program again on an Xvfb screen of its own size.

#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "MainWindow.h"
#include "XvfbDisplay.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace assistantLib;

namespace {

// In the child: make the help window through the launcher and print where it went.
int placeAndReport()
{
    QTemporaryDir docs;
    QFile page(docs.path() + "/index.html");
    page.open(QIODevice::WriteOnly);
    page.write("<html><head><title>P</title></head><body><p>p</p></body></html>");
    page.close();
    QFile profile(docs.path() + "/helpIndex.adp");
    profile.open(QIODevice::WriteOnly);
    profile.write("<assistantconfig version=\"3.2.0\"><profile><property name=\"name\">place</property>"
                  "<property name=\"startpage\">index.html</property></profile>"
                  "<dcf ref=\"index.html\" title=\"P\"/></assistantconfig>\n");
    profile.close();
    HelpLauncher launcher(nullptr, QLocale::Portuguese, QFile::encodeName(profile.fileName()).constData());
    if (!helpWindow)
        return 1;
    const QRect r = helpWindow->geometry();
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    std::printf("client %d %d %d %d available %d %d hidden %d\n", r.x(), r.y(), r.width(), r.height(), a.width(),
                a.height(), int(helpWindow->isHidden()));
    std::fflush(stdout);
    closeHelpBrowser();
    return 0;
}

} // namespace

class HelpWindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
};

void HelpWindowPlacementTest::placement_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("client");
    QTest::newRow("room to spare") << "1280x1024x24" << QRect(90, 112, 1100, 800);
    QTest::newRow("narrow and low") << "1024x768x24" << QRect(0, 0, 1024, 768);
    QTest::newRow("wide but low") << "1600x700x24" << QRect(250, 0, 1100, 700);
}

void HelpWindowPlacementTest::placement()
{
    QFETCH(QString, screen);
    QFETCH(QRect, client);
    XvfbDisplay display;
    if (!display.start(false, 15000, screen))
        QSKIP("no Xvfb display could be started");
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--place"});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    QCOMPARE(child.exitCode(), 0);
    // No window manager draws a frame here, so the client rectangle is the outer one.
    const QString expected = QString("client %1 %2 %3 %4 available %5 %6 hidden 1")
                                 .arg(client.x())
                                 .arg(client.y())
                                 .arg(client.width())
                                 .arg(client.height())
                                 .arg(screen.section('x', 0, 0))
                                 .arg(screen.section('x', 1, 1));
    QVERIFY2(out.contains(expected), qPrintable(out));
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--place") {
        // The parent gave the display; the child runs on it.
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication app(argc, argv);
        return placeAndReport();
    }
    QApplication app(argc, argv);
    HelpWindowPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HelpWindowPlacementTest.moc"
