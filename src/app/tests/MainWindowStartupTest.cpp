// Start-up of the main window: what the settings file and the devices decide, the message the
// start-up event shows, the options dialog it opens, and the automatic start.

#include <QtTest>

#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>

#include <cmath>

#include "AppResources.h"
#include "AppSettings.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

const QString welcome = QStringLiteral(
    "Bem-vindo ao Kalvoro.\nNeste momento não existem quaisquer dispositivos de áudio pré-definidos.\n"
    "Por favor seleccione um dispositivo compatível do menu de opções da aplicação.");
const QString loadError = QStringLiteral(
    "Ocorreu um erro ao carregar as definições dos dispositivos\nde áudio utilizados pelo Kalvoro.\n"
    "Por favor seleccione um dispositivo compatível do menu de opções da aplicação.");

// What the window says of a file it set aside, named by where the copy went.
QString setAsideMessage(const QString &copy)
{
    return QStringLiteral("O ficheiro de definições do Kalvoro estava danificado: as definições voltaram às de origem.\n"
                          "Foi guardada uma cópia do ficheiro em\n%1\n"
                          "Por favor seleccione um dispositivo compatível do menu de opções da aplicação.")
        .arg(copy);
}

// Stands for setAsideMessage() of the copy beside the settings file.
const QString setAside = QStringLiteral("(set aside)");

// A saved set-up at 44100 Hz on this test's server, which runs at 22050 Hz.
const QString rateError = loadError + QStringLiteral(
    "\nO servidor JACK corre a 22050 Hz, e o Kalvoro só trabalha com o JACK a 44100 Hz.\n"
    "Inicie o servidor JACK a 44100 Hz (jackd -r 44100) ou, com o PipeWire, execute\n"
    "pw-metadata -n settings 0 clock.force-rate 44100 (vale até o PipeWire reiniciar).");

enum Setup { NoFile, FirstExecutionFlag, DamagedFile, InvalidValue, DevicesOpen, DevicesRenumbered, DevicesFail,
             ServerAtAnotherRate };

} // namespace

class MainWindowStartupTest : public QObject
{
    Q_OBJECT

    JackDummyServer jack;

private slots:
    void initTestCase()
    {
        initAppResources();
        QVERIFY2(startJackServerWhenFree(jack), jack.log().constData());
        // Windows close in these tests; the test program itself goes on.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // The entry loads these by path; a wrong path would go unnoticed, the source texts being
    // Portuguese already.
    void entryResources()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":translations/translations/kalvoro_pt")));
        QVERIFY(translator.load(QStringLiteral(":translations/translations/kalvoro_en")));
        QVERIFY(!QIcon(QStringLiteral(":/image/appicons/kalvoro_16x16.png")).isNull());
        QVERIFY(!QPixmap(QStringLiteral(":/image/timeplot.png")).isNull());
    }

    void startup_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<bool>("runs");

        QTest::newRow("first run, no file") << int(NoFile) << false << welcome << int(MainWindow::UI_NO_DEVICE) << true << false;
        QTest::newRow("firstExecution set, devices would open")
            << int(FirstExecutionFlag) << true << welcome << int(MainWindow::UI_NO_DEVICE) << true << false;
        QTest::newRow("damaged file, autoStart set")
            << int(DamagedFile) << true << setAside << int(MainWindow::UI_NO_DEVICE) << false << false;
        QTest::newRow("invalid value") << int(InvalidValue) << true << setAside << int(MainWindow::UI_NO_DEVICE) << true << false;
        QTest::newRow("devices open") << int(DevicesOpen) << false << QString() << int(MainWindow::UI_READY) << false << false;
        QTest::newRow("devices open, autoStart") << int(DevicesOpen) << true << QString() << int(MainWindow::UI_READY) << false << true;
        // The devices are found by the names the settings keep, wherever the server lists them.
        QTest::newRow("devices renumbered, autoStart")
            << int(DevicesRenumbered) << true << QString() << int(MainWindow::UI_READY) << false << true;
        // A stored device that is not listed is named; nothing blames the settings.
        QTest::newRow("devices missing, autoStart")
            << int(DevicesFail) << true
            << QStringLiteral("O dispositivo \"gone\" escolhido nas opções não está disponível.\n"
                              "Ligue-o, ou escolha outro dispositivo nas opções da aplicação.")
            << int(MainWindow::UI_NO_DEVICE) << true << false;
        QTest::newRow("server at another rate, autoStart")
            << int(ServerAtAnotherRate) << true << rateError << int(MainWindow::UI_NO_DEVICE) << true << false;
    }

    void startup()
    {
        QFETCH(int, setup);
        QFETCH(bool, autoStart);
        QFETCH(QString, message);
        QFETCH(int, state);
        QFETCH(bool, invalid);
        QFETCH(bool, runs);

        for (const QString &copy : {settingsPath() + QStringLiteral(".damaged"), settingsPath() + QStringLiteral(".damaged.2")})
            QFile::remove(copy);
        const bool expectCopy = message == setAside;
        if (expectCopy)
            message = setAsideMessage(settingsPath() + QStringLiteral(".damaged"));

        // The time panel is open, so an automatic start has something to plot.
        const Values start = {{QStringLiteral("Settings/autoStart"), autoStart}, {QStringLiteral("GUI/timeVis"), true}};
        switch (setup) {
        case NoFile:
            removeSettings();
            break;
        case FirstExecutionFlag:
            writeSettings(jackConfiguration(), {{QStringLiteral("Settings/firstExecution"), true},
                                                {QStringLiteral("Settings/autoStart"), autoStart}});
            break;
        case DamagedFile: {
            // The settings group reads fine; the broken group header makes the file unreadable.
            writeRaw(QByteArray("[Settings]\nfirstExecution=false\nautoStart=")
                     + (autoStart ? "true" : "false") + "\n[AudioIO\nSampleRate=32000\n");
            // Not read back here: Qt parses a file once per process while it stays unchanged, and
            // reports the damage to the first reader only, which must be the window.
            break;
        }
        case InvalidValue:
            writeSettings(jackConfiguration(), {{QStringLiteral("AudioIO/SampleRate"), 7999},
                                                {QStringLiteral("Settings/autoStart"), autoStart}});
            break;
        case DevicesOpen:
            writeSettings(jackConfiguration(), start);
            break;
        case DevicesRenumbered:
            writeSettings(jackConfiguration(), {{QStringLiteral("AudioIO/PlayBackDeviceId"), 7},
                                                {QStringLiteral("AudioIO/RecordDeviceId"), 7},
                                                {QStringLiteral("Settings/autoStart"), autoStart},
                                                {QStringLiteral("GUI/timeVis"), true}});
            break;
        case DevicesFail:
            writeSettings(jackConfiguration(), {{QStringLiteral("AudioIO/PlayBackDeviceName"), QStringLiteral("gone")},
                                                {QStringLiteral("AudioIO/RecordDeviceName"), QStringLiteral("gone")},
                                                {QStringLiteral("AudioIO/PlayBackDeviceId"), 7},
                                                {QStringLiteral("AudioIO/RecordDeviceId"), 7},
                                                {QStringLiteral("Settings/autoStart"), autoStart}});
            break;
        case ServerAtAnotherRate:
            writeSettings(jackConfiguration(), {{QStringLiteral("AudioIO/SampleRate"), 44100},
                                                {QStringLiteral("Settings/autoStart"), autoStart}});
            break;
        }

        ModalAnswerer answerer;
        QByteArray why;
        MainWindow *w = setup == DevicesOpen || setup == DevicesRenumbered ? openReadyWindow(answerer, &why)
                                                                          : new MainWindow(QLocale::Portuguese);
        QVERIFY2(w, why.constData());
        QCOMPARE(w->startupMessage, message);
        // The file the message names holds what the window refused, and nothing took its place yet.
        QCOMPARE(QFileInfo::exists(settingsPath() + QStringLiteral(".damaged")), expectCopy);
        if (expectCopy)
            QVERIFY(!QFileInfo::exists(settingsPath()));
        QCOMPARE(w->uiState, state);
        QCOMPARE(w->settings->audioSettingsInvalid, invalid);
        QCOMPARE(w->settings->firstExecution, setup == NoFile || setup == FirstExecutionFlag);
        QCOMPARE(w->windowTitle(), QStringLiteral("Kalvoro"));
        QCOMPARE(w->pos(), QPoint(200, 200));
        QVERIFY(w->isVisible());
        // The engine carries the stored devices whatever the start-up decided.
        QCOMPARE(w->audioOps->inputDeviceId, w->settings->playBackDeviceId);
        QCOMPARE(w->audioOps->outputDeviceId, w->settings->recordDeviceId);
        QCOMPARE(w->audioOps->apiNumber, w->settings->apiNumber);
        QCOMPARE(w->audioOps->sampleRate, w->settings->sampleRate);

        if (!message.isEmpty()) {
            // The message first, then the options dialog (which the answerer cancels). A loaded
            // JACK server may make the dialog warn about a device in between.
            QVERIFY(waitForStartupAnswered(answerer));
            // The options dialog opened, or told in a box of its own that it found no device.
            bool options = false;
            for (int i = 1; i < answerer.seen().size(); ++i)
                options = options || answerer.seen().at(i).className == QStringLiteral("AppOptions")
                          || answerer.seen().at(i).title == QStringLiteral("Kalvoro - Opções");
            QVERIFY(options);
            const ModalRecord box = answerer.seen().at(0);
            QCOMPARE(box.className, QStringLiteral("QMessageBox"));
            QCOMPARE(box.title, QStringLiteral("Kalvoro"));
            QCOMPARE(box.text, message);
            QCOMPARE(box.icon, QMessageBox::Information);
            // A cancelled dialog changes nothing.
            QCOMPARE(w->uiState, state);
        }
        if (runs) {
            QVERIFY2(waitForUiState(w, MainWindow::UI_RUNNING), describe(w).constData());
            // The numbers where the names were found, in the engine and in the settings.
            if (setup == DevicesRenumbered) {
                QCOMPARE(w->audioOps->inputDeviceId, 0);
                QCOMPARE(w->settings->playBackDeviceId, 0);
                QCOMPARE(w->settings->recordDeviceId, 0);
            }
            QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
            QVERIFY(w->plots->timeVisible);
            QVERIFY(!w->plots->specVisible);
            QVERIFY(!w->plots->stopped);
            QVERIFY(w->plots->timer->isActive());
        } else {
            QTest::qWait(300);
            QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
            QCOMPARE(w->uiState, state);
        }
        if (message.isEmpty())
            QCOMPARE(answerer.seen().size(), 0);
        delete w;
    }

    // With autoSave the stored controls reach the chain and the engine at set-up; without it
    // the window starts from the defaults whatever the file holds.
    void storedControls_data()
    {
        QTest::addColumn<bool>("autoSave");
        QTest::newRow("autoSave") << true;
        QTest::newRow("no autoSave") << false;
    }

    void storedControls()
    {
        QFETCH(bool, autoSave);
        writeSettings(jackConfiguration(), {{QStringLiteral("Settings/autoSave"), autoSave},
                                            {QStringLiteral("Settings/delayValue"), 120},
                                            {QStringLiteral("Settings/pitchValue"), -50},
                                            {QStringLiteral("Settings/volumnValue"), 80},
                                            {QStringLiteral("Settings/algorithm"), 1},
                                            {QStringLiteral("GUI/timeVis"), true}});
        ModalAnswerer answerer;
        QByteArray why;
        MainWindow *w = openReadyWindow(answerer, &why);
        QVERIFY2(w, why.constData());
        QCoreApplication::sendPostedEvents();

        const int delay = autoSave ? 120 : 40;
        const int pitch = autoSave ? -50 : 0;
        const int volume = autoSave ? 80 : 50;
        const int algorithm = autoSave ? EffectChain::FrequencyDomain : EffectChain::TimeDomain;
        QCOMPARE(w->delay, delay);
        QCOMPARE(w->ui->delaySlider->value(), delay);
        QCOMPARE(w->ui->delayValEdit->text(), QStringLiteral("%1 ms").arg(delay));
        QCOMPARE(w->effectChain->delayMs.load(), float(delay));
        QVERIFY(std::abs(w->effectChain->delaySamples.load() - (delay - 40) * 22050 / 1000) <= 1);
        QCOMPARE(w->ui->pitchSlider->value(), pitch);
        QCOMPARE(w->ui->pitchValEdit->text(), QStringLiteral("%1 %").arg(pitch));
        QCOMPARE(w->ui->volumeValEdit->text(), QStringLiteral("%1 %").arg(volume));
        QCOMPARE(w->audioOps->targetGain.load(), volume / 100.0f);
        QCOMPARE(w->algorithm, algorithm);
        QCOMPARE(w->effectChain->algorithm, algorithm);
        QCOMPARE(w->ui->fpitchBtn->isChecked(), autoSave);
        QCOMPARE(w->ui->tpitchBtn->isChecked(), !autoSave);
        const float factor = autoSave ? std::pow(2.0f, -0.5f) : 0.0f;
        QVERIFY(std::abs(w->effectChain->pitchFactor.load() - factor) < 1e-5f);
        QCOMPARE(w->ui->timePlotBox->isHidden(), !autoSave);
        QVERIFY(w->ui->specPlotBox->isHidden());
        QCOMPARE(answerer.seen().size(), 0);

        // Closing saves the file; without autoSave the controls are not copied into it.
        answerer.setAnswers({QStringLiteral("Sim")});
        w->ui->delaySlider->setValue(150);
        QCoreApplication::sendPostedEvents();
        QVERIFY(w->close());
        QCOMPARE(answerer.seen().size(), 1);
        AppSettings reread;
        QVERIFY(reread.load());
        QCOMPARE(reread.delayValue, autoSave ? 150 : 120);
        QCOMPARE(reread.pitchValue, -50);
        delete w;
    }
};

QTEST_MAIN(MainWindowStartupTest)
#include "MainWindowStartupTest.moc"
