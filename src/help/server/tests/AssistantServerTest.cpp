// The link server with real sockets on the loopback address: clients in this process connect,
// send lines and are read by the server on the same event loop. Every wait is bounded.
//
// A batch is made to arrive in one piece by writing it while the event loop does not run and
// letting it reach the server's socket before the loop runs again.

#include "AssistantServer.h"
#include "AssistantSocket.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <sys/ioctl.h>

using assistantLib::AssistantServer;
using assistantLib::AssistantSocket;

namespace {

// Generous: a loaded machine may be slow to carry a few bytes over the loopback, never this slow.
const int waitMs = 30000;

} // namespace

class AssistantServerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistantServer> server;
    std::unique_ptr<QSignalSpy> links;
    QTemporaryDir currentDir;

    // A client connected to the server, with the server's socket for it.
    std::unique_ptr<QTcpSocket> connectClient(QPointer<AssistantSocket> *serverSide)
    {
        QSignalSpy connects(server.get(), &AssistantServer::newConnect);
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, server->port);
        if (!client->waitForConnected(waitMs))
            return nullptr;
        if (!connects.wait(waitMs))
            return nullptr;
        const QList<AssistantSocket *> sockets = server->findChildren<AssistantSocket *>();
        *serverSide = sockets.isEmpty() ? nullptr : sockets.last();
        return client;
    }

    // Writes a batch and lets it reach the server's socket whole before the loop reads it: while
    // the loop does not run, the server's socket reads nothing, so the batch waits in the
    // system's buffer of the connection until it is all there. The server reads at most its read
    // buffer at once, so a larger batch comes to it in pieces anyway; that much is waited for.
    static void sendBatch(QTcpSocket *client, const AssistantSocket *serverSide, const QByteArray &batch)
    {
        client->write(batch);
        client->waitForBytesWritten(waitMs);
        if (!serverSide)
            return; // dropped already; the caller's check reports it
        const int whole = int(qMin(qint64(batch.size()), serverSide->readBufferSize()));
        QElapsedTimer waited;
        waited.start();
        int arrived = 0;
        while (::ioctl(int(serverSide->socketDescriptor()), FIONREAD, &arrived) == 0 && arrived < whole
               && waited.elapsed() < waitMs)
            QThread::msleep(1);
    }

    QStringList shownLinks() const
    {
        QStringList shown;
        for (const QList<QVariant> &arguments : *links)
            shown << arguments.at(0).toString();
        return shown;
    }

private slots:
    void initTestCase()
    {
        // Relative names are resolved against the help browser's current directory.
        QVERIFY(currentDir.isValid());
        QVERIFY(QDir::setCurrent(currentDir.path()));
    }

    void init()
    {
        server = std::make_unique<AssistantServer>();
        links = std::make_unique<QSignalSpy>(server.get(), &AssistantServer::showLinkRequest);
    }

    void cleanup()
    {
        links.reset();
        server.reset();
    }

    void listensOnTheLoopbackAddressOnly()
    {
        QVERIFY(server->isListening());
        QVERIFY(server->port != 0);
        QCOMPARE(server->port, server->serverPort());
        QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));

        QTcpSocket reachable;
        reachable.connectToHost(QHostAddress::LocalHost, server->port);
        QVERIFY(reachable.waitForConnected(waitMs));

        // A server bound to every address would also answer on any other address of this
        // machine. 127.0.0.2 stands for them without leaving the loopback device: the system
        // accepts connections there, only not for a server bound to 127.0.0.1.
        QTcpServer control;
        if (!control.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0))
            QSKIP("this machine has no second loopback address");
        QTcpSocket other;
        other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server->port);
        QVERIFY(!other.waitForConnected(waitMs));
        QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);
    }

    void showsTheLastCompleteLineOfEachBatch_data()
    {
        QTest::addColumn<QList<QByteArray>>("batches");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three lines at once")
            << QList<QByteArray>{"one.html\ntwo.html\nthree.html\n"} << QStringList{"three.html"};
        QTest::newRow("unfinished line waits for its end")
            << QList<QByteArray>{"part", "ial.html\n"} << QStringList{"partial.html"};
        QTest::newRow("a line, then the start of the next")
            << QList<QByteArray>{"first.html\nsec", "ond.html\n"} << QStringList{"first.html", "second.html"};
        QTest::newRow("carriage return dropped")
            << QList<QByteArray>{"page.html\r\n", "other.html\r\n"} << QStringList{"page.html", "other.html"};
        QTest::newRow("relative name in a folder")
            << QList<QByteArray>{"docs/sub/page.html#part\n"} << QStringList{"docs/sub/page.html#part"};
        QTest::newRow("absolute name kept")
            << QList<QByteArray>{"/usr/share/doc/page.html\n"} << QStringList{"/usr/share/doc/page.html"};
        QTest::newRow("local 8-bit name")
            << QList<QByteArray>{QFile::encodeName(QStringLiteral("definições.html")) + "\n"}
            << QStringList{QStringLiteral("definições.html")};
    }

    void showsTheLastCompleteLineOfEachBatch()
    {
        QFETCH(QList<QByteArray>, batches);
        QFETCH(QStringList, expected);
        QPointer<AssistantSocket> serverSide;
        const auto client = connectClient(&serverSide);
        QVERIFY(client && serverSide);

        QByteArray sent;
        int shown = 0;
        for (const QByteArray &batch : batches) {
            sendBatch(client.get(), serverSide, batch);
            sent += batch;
            if (batch.contains('\n'))
                ++shown;
            // One request per batch with a line end; what follows the last line end waits.
            const qint64 pending = sent.size() - (sent.lastIndexOf('\n') + 1);
            // A server that drops the connection ends the wait, and fails the test, at once.
            QTRY_VERIFY_WITH_TIMEOUT(!serverSide || (links->count() == shown && serverSide->bytesAvailable() == pending),
                                     waitMs);
            QVERIFY2(serverSide, "the server dropped the connection");
        }
        QStringList absolute;
        for (const QString &name : expected)
            absolute << QFileInfo(QDir(currentDir.path()), name).absoluteFilePath();
        QCOMPARE(shownLinks(), absolute);
    }

    void disconnectDeletesTheSocket()
    {
        QPointer<AssistantSocket> serverSide;
        const auto client = connectClient(&serverSide);
        QVERIFY(client && serverSide);
        QCOMPARE(serverSide->parent(), server.get());
        client->disconnectFromHost();
        QTRY_VERIFY_WITH_TIMEOUT(serverSide.isNull(), waitMs);
        QVERIFY(server->findChildren<AssistantSocket *>().isEmpty());
    }

    // The server owns its connections: deleting it closes them, and nothing signals from a
    // socket half destroyed.
    void deletingTheServerClosesItsConnections()
    {
        QPointer<AssistantSocket> serverSide;
        const auto client = connectClient(&serverSide);
        QVERIFY(client && serverSide);
        sendBatch(client.get(), serverSide, "unfinished");
        QTRY_VERIFY_WITH_TIMEOUT(!serverSide || serverSide->bytesAvailable() == 10, waitMs);
        QVERIFY2(serverSide, "the server dropped the connection");
        links.reset();
        server.reset();
        QVERIFY(serverSide.isNull());
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, waitMs);
    }

    void lineLimitEndsTheConnection_data()
    {
        const int limit = int(AssistantSocket::maxLineLength);
        QTest::addColumn<QByteArray>("batch");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("line of the limit") << QByteArray(limit - 1, 'a') + '\n' << false;
        QTest::newRow("line over the limit") << QByteArray(limit, 'a') + '\n' << true;
        QTest::newRow("unfinished line that may still end") << QByteArray(limit - 1, 'a') << false;
        QTest::newRow("unfinished line at the limit") << QByteArray(limit, 'a') << true;
        QTest::newRow("megabyte without a line end") << QByteArray(1 << 20, 'a') << true;
        QTest::newRow("good line, then one over the limit")
            << QByteArray("good.html\n") + QByteArray(limit + 10, 'a') + '\n' << true;
    }

    void lineLimitEndsTheConnection()
    {
        QFETCH(QByteArray, batch);
        QFETCH(bool, dropped);
        QPointer<AssistantSocket> serverSide;
        const auto client = connectClient(&serverSide);
        QVERIFY(client && serverSide);

        sendBatch(client.get(), serverSide, batch);
        if (dropped) {
            QTRY_VERIFY_WITH_TIMEOUT(serverSide.isNull(), waitMs);
            QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, waitMs);
            QCOMPARE(links->count(), 0);
        } else {
            // The connection stays and goes on: a line after it is still shown.
            client->write("\nnext.html\n");
            QTRY_VERIFY_WITH_TIMEOUT(shownLinks().endsWith(QDir(currentDir.path()).filePath("next.html")), waitMs);
            QVERIFY(serverSide);
            QCOMPARE(client->state(), QAbstractSocket::ConnectedState);
        }

        // The server itself keeps serving.
        QPointer<AssistantSocket> nextSide;
        const auto next = connectClient(&nextSide);
        QVERIFY(next && nextSide);
        sendBatch(next.get(), nextSide, "after.html\n");
        QTRY_VERIFY_WITH_TIMEOUT(shownLinks().endsWith(QDir(currentDir.path()).filePath("after.html")), waitMs);
    }

    void clientsAreServedSideBySide()
    {
        QPointer<AssistantSocket> firstSide, secondSide;
        const auto first = connectClient(&firstSide);
        const auto second = connectClient(&secondSide);
        QVERIFY(first && second && firstSide && secondSide);
        sendBatch(first.get(), firstSide, "from-");
        sendBatch(second.get(), secondSide, "second.html\n");
        QTRY_COMPARE_WITH_TIMEOUT(links->count(), 1, waitMs);
        sendBatch(first.get(), firstSide, "first.html\n");
        QTRY_COMPARE_WITH_TIMEOUT(links->count(), 2, waitMs);
        QCOMPARE(shownLinks(), QStringList({QDir(currentDir.path()).filePath("second.html"),
                                            QDir(currentDir.path()).filePath("from-first.html")}));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AssistantServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AssistantServerTest.moc"
