// The link server when its port cannot be bound. This executable runs with tests/support's
// FailingBind preloaded, so bind() fails for real: the server shows its critical box and
// throws -1, and the entry's "-server" start deletes the new help window and returns -1.

#include "AssistantServer.h"
#include "HelpEntry.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QHostAddress>
#include <QLocale>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

using namespace assistantLib;

class LinkServerBindTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTcpServer probe;
        QVERIFY2(!probe.listen(QHostAddress::LocalHost, 0), "bind() works here: FailingBind is not preloaded");
    }

    void cleanup()
    {
        closeHelpBrowser();
        QSettings().clear();
    }

    void failureIsReported_data()
    {
        QTest::addColumn<bool>("throughTheEntry");
        QTest::newRow("server") << false;
        QTest::newRow("entry with -server") << true;
    }

    void failureIsReported()
    {
        QFETCH(bool, throughTheEntry);
        ModalAnswerer answers;
        int result = 0;
        if (throughTheEntry) {
            QByteArray program("assistant.exe"), server("-server");
            char *argv[] = {program.data(), server.data(), nullptr};
            result = startHelpBrowser(QLocale::Portuguese, argv);
            QVERIFY(!helpWindow);
        } else {
            try {
                AssistantServer server;
            } catch (int code) {
                result = code;
            }
        }
        QCOMPARE(result, -1);
        // While the box waits, the new window's deferred set-up may run and report the default
        // profile's documentation, which is not installed here: those boxes are warnings.
        QVector<ModalRecord> critical;
        for (const ModalRecord &record : answers.seen()) {
            if (record.icon == QMessageBox::Critical)
                critical << record;
        }
        QCOMPARE(critical.size(), 1);
        const ModalRecord &box = critical.first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Za Zuverodez"));
        QCOMPARE(box.text, QStringLiteral("Failed to bind to port 0"));
        QCOMPARE(box.buttons.size(), 1); // Ok
        QVERIFY(!box.parent);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LinkServerBindTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LinkServerBindTest.moc"
