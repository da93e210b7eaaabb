// The servers a test starts end with it, also when the test itself dies without a word: a test
// that aborts (an assertion in the code under test, a crash) or is killed at its time-out must
// not leave a jackd holding one of JACK's eight places, nor a daemon or display running.

#include "JackServerSlot.h"
#include "PulseServer.h"
#include "XvfbDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <cstdio>

namespace {

// A process that ended but was not reaped yet (its parent, the dead test, cannot) counts as gone.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const int afterName = fields.lastIndexOf(')');
    return afterName >= 0 && !fields.mid(afterName + 1).trimmed().startsWith('Z');
}

// The child: starts each server, tells the parent their process ids, then dies as told.
int runChild(const QString &how)
{
    JackDummyServer jack;
    PulseServer pulse;
    XvfbDisplay display;
    if (!startJackServerWhenFree(jack) || !pulse.start() || !display.start(false))
        return 3;
    std::printf("%lld %lld %lld\n", static_cast<long long>(jack.processId()),
                static_cast<long long>(pulse.processId()), static_cast<long long>(display.processId()));
    std::fflush(stdout);
    if (how == QLatin1String("abort"))
        std::abort();
    ::raise(SIGKILL);
    return 0;
}

} // namespace

class ChildProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void serversEndWithTheirTest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("aborted") << QStringLiteral("abort");
        QTest::newRow("killed") << QStringLiteral("kill");
    }

    void serversEndWithTheirTest()
    {
        QFETCH(QString, how);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), how});
        QVERIFY(child.waitForFinished(200000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList pids = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
        QCOMPARE(pids.size(), 3);

        for (const QString &pid : pids) {
            const qint64 id = pid.trimmed().toLongLong();
            QVERIFY(id > 0);
            // The servers are told at once; give them their time to end cleanly.
            QTRY_VERIFY2_WITH_TIMEOUT(!isAlive(id), qPrintable(QStringLiteral("%1 still runs").arg(id)), 20000);
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLatin1(argv[2]));
    ChildProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ChildProcessTest.moc"
