// The main window's controls by UI state, starting and stopping the feedback with the picture
// buttons on a private JACK server, a failed start, the panels and the window size, help and
// options.

#include <QtTest>

#include <QCheckBox>
#include <QGradient>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>

#include <qwt_thermo.h>

#include "ActionButton.h"
#include "AppResources.h"
#include "AudioOperations.h"
#include "AudioStream.h"
#include "DrawPlots.h"
#include "EffectChain.h"
#include "Evento.h"
#include "ImageExpand.h"
#include "JackDummyServer.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "nivelAudio.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

// A meter counts as active when its thermometer's fill brush is a gradient with at least one stop
// in pure green; a plain brush without a gradient counts as inactive.
bool meterActive(const nivelAudio *meter)
{
    const QGradient *g = meter->thermo->fillBrush().gradient();
    if (!g)
        return false;
    for (const QGradientStop &stop : g->stops())
        if (stop.second == QColor(Qt::green))
            return true;
    return false;
}

// Used after set_ui_state, so the events a state change posts have been handled before the
// controls are checked.
void drain()
{
    // An event handler may post a follow-up; that one is delivered by the next pass.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The JACK server is started once for all tests. Each test gets a freshly written settings file, a
// new answerer and a window in UI_READY, and cleanup deletes both, so answerer counts start at
// zero in every test.
class MainWindowUiStateTest : public QObject
{
    Q_OBJECT

    JackDummyServer jack;
    MainWindow *w = nullptr;
    ModalAnswerer *answerer = nullptr;
    // Collects describe() output from each failed start attempt of startWithPlayButton, so that a
    // final failure prints every reason.
    QByteArray why;

    // Up to eight attempts by default. A start that JACK turns away is answered and retried, and
    // only a run that reaches UI_RUNNING returns true.
    bool startWithPlayButton()
    {
        return MainWindowTesting::startFeedback(w, *answerer, [this] { click(w->playButton); }, &why);
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        // Windows are deleted and remade between tests, and message boxes close while the answerer
        // works, so the application must not quit when its last window closes.
        QApplication::setQuitOnLastWindowClosed(false);
        // If the server cannot be started, its log becomes the failure message.
        QVERIFY2(startJackServerWhenFree(jack), jack.log().constData());
    }

    void init()
    {
        writeSettings(jackConfiguration());
        answerer = new ModalAnswerer;
        // This local shadows the member, so start-up failures of the window are printed here and
        // not carried into later start messages.
        QByteArray why;
        w = openReadyWindow(*answerer, &why);
        QVERIFY2(w, why.constData());
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
        // Delivers events the window's construction posted, before a test looks at the controls.
        QCoreApplication::sendPostedEvents();
    }

    void cleanup()
    {
        delete w;
        w = nullptr;
        delete answerer;
        answerer = nullptr;
    }

    // One row per UI state, giving what each control must show: whether the parameter meters and
    // controls are usable, the bypass box, the method buttons, the play and stop button states,
    // and the options button.
    void controlsByState_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("params");
        QTest::addColumn<bool>("bypassBox");
        QTest::addColumn<bool>("methods");
        QTest::addColumn<int>("play");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("optionsButton");
        QTest::newRow("no device") << int(MainWindow::UI_NO_DEVICE) << false << false << false
                                   << int(ActionButton::Disabled) << int(ActionButton::Active) << true;
        QTest::newRow("ready") << int(MainWindow::UI_READY) << true << false << true << int(ActionButton::Enabled)
                               << int(ActionButton::Active) << true;
        QTest::newRow("running") << int(MainWindow::UI_RUNNING) << true << true << false
                                 << int(ActionButton::Active) << int(ActionButton::Enabled) << false;
        // A state value matching no named state must give exactly the no-device row.
        QTest::newRow("unknown value") << 7 << false << false << false << int(ActionButton::Disabled)
                                       << int(ActionButton::Active) << true;
    }

    void controlsByState()
    {
        QFETCH(int, state);
        QFETCH(bool, params);
        QFETCH(bool, bypassBox);
        QFETCH(bool, methods);
        QFETCH(int, play);
        QFETCH(int, stop);
        QFETCH(bool, optionsButton);

        // Start from the opposite corner so every control has to change.
        w->set_ui_state(state == MainWindow::UI_RUNNING ? MainWindow::UI_NO_DEVICE : MainWindow::UI_RUNNING);
        // Without this, the events posted by the opposite state would arrive after the second
        // set_ui_state and could change the controls being checked.
        drain();

        w->set_ui_state(state);
        QCOMPARE(w->uiState, state);
        // Right after set_ui_state, before the posted events run, all three meters follow params.
        for (nivelAudio *meter : {w->pitchDownMeter, w->pitchUpMeter, w->volumeMeter})
            QCOMPARE(meterActive(meter), params);
        drain();
        // The bypass event that every state but running posts gives the pitch meters back
        // their colours; without a device the group box keeps the pitch slider unusable.
        QCOMPARE(meterActive(w->volumeMeter), params);
        QCOMPARE(meterActive(w->pitchDownMeter), true);
        QCOMPARE(w->ui->paramGroupBox->isEnabled(), params);
        QCOMPARE(w->ui->delaySlider->isEnabled(), params);
        // The slider alone may stay enabled inside a disabled box, so usable means both the slider
        // and its group box are enabled.
        QCOMPARE(w->ui->pitchSlider->isEnabled() && w->ui->paramGroupBox->isEnabled(), params);
        QCOMPARE(w->ui->bypassCheckBox->isEnabled(), bypassBox);
        // In every row the bypass flag and its box stay off, even where the box is enabled.
        QVERIFY(!w->bypass);
        QVERIFY(!w->ui->bypassCheckBox->isChecked());
        QCOMPARE(w->ui->tpitchBtn->isEnabled(), methods);
        QCOMPARE(w->ui->fpitchBtn->isEnabled(), methods);
        QCOMPARE(w->playButton->state, play);
        QCOMPARE(w->stopButton->state, stop);
        QCOMPARE(w->ui->optButton->isEnabled(), optionsButton);
        QCOMPARE(answerer->seen().size(), 0);
    }

    void startAndStopWithTheButtons()
    {
        // Comparing the serial of the last start event before and after a click shows whether the
        // click produced a start; a stop click while ready must not.
        const int starts = Evento::lastSerial[Evento::EV_START];
        click(w->stopButton);
        QCOMPARE(Evento::lastSerial[Evento::EV_START], starts);

        QVERIFY2(startWithPlayButton(), why.constData());
        const int startsAfter = Evento::lastSerial[Evento::EV_START];
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        QCOMPARE(w->playButton->state, int(ActionButton::Active));
        QCOMPARE(w->stopButton->state, int(ActionButton::Enabled));
        QVERIFY(!w->plots->stopped);
        // Kept so that, after an extra start event, the same pointer shows the stream was not
        // reopened.
        AudioStream *stream = w->audioOps->audio;

        // A second click on the active play button does nothing; a start event while running
        // does not restart the stream.
        click(w->playButton);
        QCOMPARE(Evento::lastSerial[Evento::EV_START], startsAfter);
        QCoreApplication::postEvent(w, new Evento(Evento::EV_START));
        // Gives the posted start event time to be handled before the stream is compared.
        QTest::qWait(200);
        QCOMPARE(w->audioOps->audio, stream);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));

        click(w->stopButton);
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
        QCOMPARE(w->playButton->state, int(ActionButton::Enabled));
        QCOMPARE(w->stopButton->state, int(ActionButton::Active));
        QVERIFY(w->plots->stopped);
        QCOMPARE(answerer->seen().size(), 0);

        // And again: the stream of the first run has let go of the engine.
        QVERIFY2(startWithPlayButton(), why.constData());
        click(w->stopButton);
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
    }

    // A server that dies under a running stream never calls back again; the stop still ends
    // in the ready state with the engine free, and the next start works on a new server.
    void stopAfterTheServerDied()
    {
        QVERIFY2(startWithPlayButton(), why.constData());
        // The stream is left running on a server that no longer exists.
        jack.kill();
        click(w->stopButton);
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
        // The stream lock's single permit comes back once the engine is free. It is polled rather
        // than checked once, so a release that lands after the state change still counts.
        QVERIFY(waitFor([this] { return w->audioOps->streamLock->available() == 1; }));
        QCOMPARE(w->playButton->state, int(ActionButton::Enabled));

        // The same server object is started again, and a start must then work on it.
        QVERIFY2(startJackServerWhenFree(jack), jack.log().constData());
        QVERIFY2(startWithPlayButton(), why.constData());
        click(w->stopButton);
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
    }

    void failedStartShowsMessageAndReturnsToReady()
    {
        // Devices of names the server does not have (one that was unplugged).
        w->audioOps->inputDeviceName = QStringLiteral("USB Headset");
        w->audioOps->outputDeviceName = QStringLiteral("USB Headset");
        w->audioOps->inputDeviceId = 42;
        w->audioOps->outputDeviceId = 42;
        click(w->playButton);
        // The box is shown after the start attempt fails, not during the click, so its arrival is
        // awaited.
        QTRY_COMPARE_WITH_TIMEOUT(answerer->seen().size(), 1, 30000);
        const ModalRecord box = answerer->seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QCOMPARE(box.text, QStringLiteral("Não foi possível inicializar o processamento de áudio.\n"
                                                    "O dispositivo \"USB Headset\" não está disponível."));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(w->audioOps->errorCode, int(AudioOperations::StreamOpenError));
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
        // The state is checked again after a pause, to see that the window stays ready rather than
        // passing through ready.
        QTest::qWait(100);
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
        QCOMPARE(w->playButton->state, int(ActionButton::Enabled));
        // Equal cache keys mean the button shows its normal picture again, not the pressed or
        // active one.
        QCOMPARE(w->playButton->currentPixmap.cacheKey(), w->playButton->normalPixmap.cacheKey());
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
        QCOMPARE(w->audioOps->streamLock->available(), 1);
    }

    // Each code with the text of its box. Codes 0 and 12 must show no box at all.
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("4") << 4 << QStringLiteral("Não foi possível inicializar o processamento de áudio.");
        QTest::newRow("5") << 5 << QStringLiteral("Não foi possível inicializar o \"streaming\" de áudio.");
        QTest::newRow("9") << 9 << QStringLiteral("Ocorreu um erro durante o processamento do efeito.");
        QTest::newRow("3") << 3 << QStringLiteral("Ocorreu um erro na escrita do ficheiro Wave.\nO ficheiro poderá estar a ser utilizado por outra aplicação.");
        QTest::newRow("11") << 11 << QStringLiteral("Os ficheiros de origem e destino são idênticos");
        QTest::newRow("0 shows nothing") << 0 << QString();
        QTest::newRow("12 shows nothing") << 12 << QString();
    }

    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        w->audioOps->errorCode = code;
        // Called directly; the answerer has recorded the box by the time the call returns, so no
        // wait is needed.
        w->decode_error_message();
        if (text.isEmpty()) {
            QCOMPARE(answerer->seen().size(), 0);
        } else {
            QCOMPARE(answerer->seen().size(), 1);
            QCOMPARE(answerer->seen().at(0).text, text);
        }
    }

    // heightBase is the height with both panels shown, and each hidden panel removes the time
    // box's height plus 4. For example, with a box of height 150 and a heightBase of 600: no panel
    // gives 292, one panel gives 446, and both give 600.
    void panelsSetTheWindowSize()
    {
        QVERIFY(w->ui->timePlotBox->isHidden());
        QVERIFY(w->ui->specPlotBox->isHidden());
        const int width = w->widthBase;
        const int both = w->heightBase;
        // Only the time box's height is measured, so the spec box is taken to be the same height.
        const int panel = w->ui->timePlotBox->height() + 4;
        QCOMPARE(w->minimumSize(), QSize(width, both - 2 * panel));
        QCOMPARE(w->maximumSize(), QSize(width, both - 2 * panel));

        click(w->timeToggle);
        QVERIFY(w->ui->timePlotBox->isVisible());
        // A toggle reads 0 while its panel is shown and 1 while it is hidden.
        QCOMPARE(w->timeToggle->state, 0);
        QCOMPARE(w->maximumSize(), QSize(width, both - panel));
        QVERIFY(w->plots->timeVisible);
        QVERIFY(!w->plots->specVisible);

        click(w->specToggle);
        QCOMPARE(w->maximumSize(), QSize(width, both));
        QVERIFY(w->plots->specVisible);

        click(w->timeToggle);
        QVERIFY(w->ui->timePlotBox->isHidden());
        QCOMPARE(w->timeToggle->state, 1);
        QCOMPARE(w->minimumSize(), QSize(width, both - panel));
        QCOMPARE(w->maximumSize(), QSize(width, both - panel));
        QVERIFY(!w->plots->timeVisible);
        QCOMPARE(w->widthBase, width);
    }

    void helpButtonReportsMissingHelp()
    {
        // No help file loads in the test's environment, so the click must end in an error box
        // while the window stays ready.
        click(w->ui->helpButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer->seen().size(), 1, 30000);
        const ModalRecord box = answerer->seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QCOMPARE(box.text, QStringLiteral("Não foi possível carregar o ficheiro de ajuda do Kalvoro"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
    }

    void optionsCancelledOrRefusedChangeNothing()
    {
        // Cancelled while ready.
        click(w->ui->optButton);
        QTRY_COMPARE_WITH_TIMEOUT(answerer->seen().size(), 1, 30000);
        QCOMPARE(answerer->seen().at(0).className, QStringLiteral("AppOptions"));
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));

        // While the sound runs the dialog refuses to open and the stream goes on.
        QVERIFY2(startWithPlayButton(), why.constData());
        QVERIFY(!w->ui->optButton->isEnabled());
        // Cleared so that the refusal is the only record checked below.
        answerer->clear();
        // Called directly because the options button is disabled while running, and a click on a
        // disabled button does nothing.
        w->open_option_dialog();
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().at(0).text, QStringLiteral("Não é possível modificar opções durante o processamento"));
        QCOMPARE(w->uiState, int(MainWindow::UI_RUNNING));
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
    }

    void methodButtonsConfigureTheChain()
    {
        // The frequency-domain choice must reach the effect chain with a phase vocoder and a frame
        // size of 512; the time-domain choice must reach it with a PSOLA object.
        click(w->ui->fpitchBtn);
        QCOMPARE(w->algorithm, int(EffectChain::FrequencyDomain));
        QCOMPARE(w->effectChain->algorithm, int(EffectChain::FrequencyDomain));
        QVERIFY(w->effectChain->phaseVocoder != nullptr);
        QCOMPARE(w->effectChain->frameSize, 512);
        click(w->ui->tpitchBtn);
        QCOMPARE(w->effectChain->algorithm, int(EffectChain::TimeDomain));
        QVERIFY(w->effectChain->psola != nullptr);
    }
};

// QTEST_MAIN makes the QApplication and runs the private slots in order, with init and cleanup
// around each test.
QTEST_MAIN(MainWindowUiStateTest)
#include "MainWindowUiStateTest.moc"
