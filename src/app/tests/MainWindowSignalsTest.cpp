// The program ended by a signal, as a logout or a shutdown (SIGTERM), a terminal (SIGINT) or a
// closed session (SIGHUP) ends it: the real program, on a private X display and a private
// PulseAudio daemon, has a value changed through its window (the volume slider turned, the time panel
// opened), gets the signal and ends as a confirmed "Sair" ends it, with the values saved in its
// settings file; also with the options dialog (modal) open. A second signal ends it at once.

#include <QtTest>

#include <QProcess>
#include <QSettings>

#include <csignal>
#include <memory>

#include "AppResources.h"
#include "InterfaceLook.h"
#include "AudioInterfaces.h"
#include "PulseServer.h"
#include "TestWaits.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "XvfbDisplay.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

QString centreOf(const QWidget *widget)
{
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    return QStringLiteral("%1 %2").arg(p.x()).arg(p.y());
}

} // namespace

class MainWindowSignalsTest : public QObject
{
    Q_OBJECT

public:
    MainWindowSignalsTest(XvfbDisplay *display, bool haveDisplay) : display(display), haveDisplay(haveDisplay) {}

private:
    XvfbDisplay *display;
    bool haveDisplay;
    PulseServer server{QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050};
    Values configuration;
    // Where the volume slider, the time panel's toggle and the options button are on the screen:
    // the program puts its window at the same place, with the same look.
    QStringList volumeAt, toggleAt, optionsAt;

    bool xdotool(const QStringList &arguments, QByteArray *output = nullptr)
    {
        return display->runClient(QStringLiteral("xdotool"), arguments, output);
    }

    // Whether a window whose title matches the pattern is on the screen.
    bool windowShown(const QString &pattern)
    {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    }

    void pointAndDo(const QStringList &at, const QStringList &action)
    {
        QVERIFY(xdotool(QStringList{QStringLiteral("mousemove")} + at + action));
    }

private slots:
    void initTestCase()
    {
        if (!haveDisplay)
            QSKIP("no Xvfb");
        initAppResources();
        applyInterfaceLook();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(server.start(20000), server.log().constData());
        const int output = pulseDevice("KalvoroLoop");
        const int input = pulseDevice("Monitor of KalvoroLoop");
        QVERIFY(output >= 0 && input >= 0);
        configuration = jackConfiguration();
        configuration[QStringLiteral("AudioIO/PlayBackDeviceName")] = QStringLiteral("Monitor of KalvoroLoop");
        configuration[QStringLiteral("AudioIO/PlayBackDeviceId")] = input;
        configuration[QStringLiteral("AudioIO/RecordDeviceName")] = QStringLiteral("KalvoroLoop");
        configuration[QStringLiteral("AudioIO/RecordDeviceId")] = output;
        configuration[QStringLiteral("AudioIO/APINumber")] = AudioInterfaces::Desktop;
        writeSettings(configuration, {{QStringLiteral("GUI/timeVis"), false}});
        ModalAnswerer answerer;
        QByteArray why;
        std::unique_ptr<MainWindow> w(openReadyWindow(answerer, &why));
        QVERIFY2(w, why.constData());
        QVERIFY(MainWindowTesting::waitFor([&] { return w->isVisible() && w->pos() == QPoint(200, 200); }));
        volumeAt = centreOf(w->ui->volumeSlider).split(QLatin1Char(' '));
        toggleAt = centreOf(w->ui->timeExpandBtnFrame).split(QLatin1Char(' '));
        // The options button moves down as the time panel opens.
        w->show_hide_timePlot();
        QVERIFY(w->ui->timePlotBox->isVisible());
        optionsAt = centreOf(w->ui->optButton).split(QLatin1Char(' '));
    }

    void endsAsSairDoes_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("optionsOpen");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM, options dialog open") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP, options dialog open") << int(SIGHUP) << true;
    }

    void endsAsSairDoes()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, optionsOpen);
        writeSettings(configuration, {{QStringLiteral("Settings/volumnValue"), 50},
                                            {QStringLiteral("GUI/timeVis"), false}});

        QProcess program;
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(KALVORO_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY2(MainWindowTesting::waitFor([&] { return windowShown(QStringLiteral("^Kalvoro$")); }), program.readAllStandardError());
        const QByteArray shown = "***** TEMPO VISIVEL";
        QVERIFY(!program.readAllStandardOutput().contains(shown));

        // Through the window, as a user: the volume slider turned by the wheel, then the time
        // panel opened, which the program reports on its output once it has handled the click
        // (and so the wheel before it).
        pointAndDo(volumeAt, {QStringLiteral("click"), QStringLiteral("4"), QStringLiteral("click"),
                              QStringLiteral("4")});
        pointAndDo(toggleAt, {QStringLiteral("click"), QStringLiteral("1")});
        QByteArray output;
        QVERIFY2(MainWindowTesting::waitFor([&] {
                     output += program.readAllStandardOutput();
                     return output.contains(shown);
                 }),
                 output.constData());
        if (optionsOpen) {
            pointAndDo(optionsAt, {QStringLiteral("click"), QStringLiteral("1")});
            QVERIFY(MainWindowTesting::waitFor([&] { return windowShown(QStringLiteral("^Kalvoro - Op")); }));
        }

        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.processId()), signalNumber);
        const bool ended = program.waitForFinished(20000);
        std::printf("the program ended %lld ms after signal %d\n", static_cast<long long>(ending.elapsed()),
                    signalNumber);
        const QByteArray errors = program.readAllStandardError();
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY2(ended, errors.constData());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(program.exitCode(), 0);

        QSettings stored(settingsPath(), QSettings::IniFormat);
        QVERIFY2(stored.value(QStringLiteral("Settings/volumnValue")).toInt() != 50, readRaw().constData());
        QCOMPARE(stored.value(QStringLiteral("GUI/timeVis")).toBool(), true);
    }

    // Two signals one after the other: the second ends the program there and then, whatever the
    // first is still doing.
    void secondSignalEndsAtOnce()
    {
        writeSettings(configuration);
        QProcess program;
        program.start(QStringLiteral(KALVORO_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted(10000));
        QVERIFY(MainWindowTesting::waitFor([&] { return windowShown(QStringLiteral("^Kalvoro$")); }));
        const auto pid = static_cast<pid_t>(program.processId());
        ::kill(pid, SIGTERM);
        ::kill(pid, SIGINT);
        const bool ended = program.waitForFinished(20000);
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        QVERIFY(ended);
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    }
};

int main(int argc, char **argv)
{
    XvfbDisplay display;
    const bool haveDisplay = display.start(false);
    QApplication app(argc, argv);
    MainWindowSignalsTest test(&display, haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowSignalsTest.moc"
