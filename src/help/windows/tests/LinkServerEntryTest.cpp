// The help browser started with "-server", end to end: the entry prints the link server's port
// on the standard output, and a file name sent to that port over a loopback connection shows
// the help window with that page; a name that is no page to read gets the not-found page.

#include "HelpEntry.h"
#include "HelpWindow.h"
#include "Index.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "OddFiles.h"
#include "StderrCapture.h"
#include "TabbedBrowser.h"

#include <QApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace assistantLib;

class LinkServerEntryTest : public QObject
{
    Q_OBJECT

    // The default profile's documentation is not installed here: the navigation panel says so
    // for each missing file, and those boxes are answered.
    std::unique_ptr<ModalAnswerer> answers;

    // Starts the help browser with the server; the port it printed, or 0.
    int startWithServer()
    {
        QByteArray program("assistant.exe"), server("-server"), hide("-hidesidebar");
        char *argv[] = {program.data(), server.data(), hide.data()};
        answers = std::make_unique<ModalAnswerer>();
        StderrCapture output(stdout, STDOUT_FILENO);
        const int result = startHelpBrowser(QLocale::Portuguese, argv);
        const QByteArray printed = output.text();
        if (result != 0 || !helpWindow || helpWindow->isVisible())
            return 0;
        // A line of its own with the port in decimal (the test framework's own messages go to
        // the same stream).
        QList<int> ports;
        for (const QByteArray &line : printed.split('\n')) {
            bool isNumber = false;
            const int number = line.toInt(&isNumber);
            if (isNumber)
                ports << number;
        }
        return ports.size() == 1 && ports.first() > 0 && ports.first() < 65536 ? ports.first() : 0;
    }

    static QString installedPage() { return QStringLiteral(KALVORO_HELP_BUILD_DIR "/pt/bypass.html"); }

    static HelpWindow *shownPage() { return helpWindow->browsers()->currentPage(); }

private slots:
    void cleanup()
    {
        closeHelpBrowser();
        answers.reset();
        QSettings().clear();
    }

    void pageSentToThePrintedPortIsShown()
    {
        const int port = startWithServer();
        QVERIFY(port != 0);

        const QString page = installedPage();
        QVERIFY(QFileInfo::exists(page));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(client.waitForConnected(30000));
        client.write(QFile::encodeName(page) + "\r\n");

        QTRY_VERIFY_WITH_TIMEOUT(helpWindow->isVisible(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(shownPage()->source().toLocalFile(), page, 30000);
    }

    void oddFileSentToThePortIsNeverRead_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : OddFiles::kinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }

    // Any local process may connect: a name that would hang the window or fill the memory gets
    // the not-found page, and the window goes on serving.
    void oddFileSentToThePortIsNeverRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString odd = OddFiles::make(kind, dir.path(), QStringLiteral("page.html"), Index::maxPageBytes);
        QVERIFY(!odd.isEmpty());
        const int port = startWithServer();
        QVERIFY(port != 0);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(client.waitForConnected(30000));

        client.write(QFile::encodeName(odd) + "\n");
        QTRY_VERIFY_WITH_TIMEOUT(helpWindow->isVisible(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shownPage()->toPlainText().contains(QLatin1String("The page could not be found")), 30000);
        QVERIFY(shownPage()->toPlainText().contains(odd));

        client.write(QFile::encodeName(installedPage()) + "\n");
        QTRY_COMPARE_WITH_TIMEOUT(shownPage()->source().toLocalFile(), installedPage(), 30000);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LinkServerEntryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LinkServerEntryTest.moc"
