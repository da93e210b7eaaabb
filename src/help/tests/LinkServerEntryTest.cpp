// The help browser started with "-server", end to end: the entry prints the link server's port
// on the standard output, and a file name sent to that port over a loopback connection shows
// the help window with that page.

#include "HelpEntry.h"
#include "HelpWindow.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "StderrCapture.h"
#include "TabbedBrowser.h"

#include <QApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

using namespace assistantLib;

class LinkServerEntryTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        closeHelpBrowser();
        QSettings().clear();
    }

    void pageSentToThePrintedPortIsShown()
    {
        QByteArray program("assistant.exe"), server("-server"), hide("-hidesidebar");
        char *argv[] = {program.data(), server.data(), hide.data()};
        // The default profile's documentation is not installed here: the navigation panel says
        // so for each missing file, and those boxes are answered.
        ModalAnswerer answers;
        StderrCapture output(stdout, STDOUT_FILENO);
        const int result = startHelpBrowser(QLocale::Portuguese, argv);
        const QByteArray printed = output.text();
        QCOMPARE(result, 0);
        QVERIFY(helpWindow);
        QVERIFY(!helpWindow->isVisible());

        // A line of its own with the port in decimal (the test framework's own messages go to
        // the same stream).
        QList<int> ports;
        for (const QByteArray &line : printed.split('\n')) {
            bool isNumber = false;
            const int number = line.toInt(&isNumber);
            if (isNumber)
                ports << number;
        }
        QCOMPARE(ports.size(), 1);
        const int port = ports.first();
        QVERIFY(port > 0 && port < 65536);

        const QString page = QStringLiteral(KALVORO_HELP_BUILD_DIR "/pt/bypass.html");
        QVERIFY(QFileInfo::exists(page));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(client.waitForConnected(30000));
        client.write(QFile::encodeName(page) + "\r\n");

        QTRY_VERIFY_WITH_TIMEOUT(helpWindow->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(helpWindow->browsers()->currentPage()->source().toLocalFile(), page, 30000);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LinkServerEntryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LinkServerEntryTest.moc"
