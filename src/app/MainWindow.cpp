#include "MainWindow.h"


#include "ActionButton.h"
#include "AppResources.h"
#include "AppOptions.h"
#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "EffectChain.h"
#include "Evento.h"
#include "HelpLauncher.h"
#include "ImageExpand.h"
#include "JackRateNotice.h"
#include "NoDefaultsNotice.h"
#include "nivelAudio.h"
#include "poeImagem.h"
#include "ui_guiAppClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QTimer>

#include <cstdio>

namespace {

const char productName[] = "Kalvoro";

QString product()
{
    return QString::fromLatin1(productName);
}

// A question box with two buttons of the old kind: no escape button, so neither the Escape key
// nor the box's close button can answer it. Returns 0 for the first button, 1 for the second.
int askTwoButtons(QWidget *parent, const QString &title, const QString &text,
                  const QString &first, const QString &second)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QAbstractButton *firstButton = box.addButton(first, QMessageBox::ActionRole);
    QAbstractButton *secondButton = box.addButton(second, QMessageBox::ActionRole);
    box.setDefaultButton(static_cast<QPushButton *>(firstButton));
    box.exec();
    if (box.clickedButton() == firstButton)
        return 0;
    if (box.clickedButton() == secondButton)
        return 1;
    return -1;
}

// The balloon is meant to show for as short a time as the desktop allows. Windows keeps a
// balloon up for its own minimum whatever the hint says, so the hint there is 1 ms; where Qt
// draws the balloon itself the hint is taken literally and 1 ms would never be seen.
int trayBalloonTimeoutMs()
{
#if defined(Q_OS_WIN)
    return 1;
#else
    return 5000;
#endif
}

// ImageExpand: state 0 shows the collapse picture (panel open), state 1 the expand picture.
constexpr int PanelOpen = 0;
constexpr int PanelClosed = 1;

} // namespace

MainWindow::MainWindow(int lang)
    : QMainWindow(nullptr), language(lang)
{
    ui = new Ui_guiAppClass;
    ui->setupUi(this);
    setWindowTitle(product());
    // All three sizes: the title bar takes the 16-pixel picture, task bars and window switchers
    // the larger ones, which they would otherwise blow up from the smallest.
    setWindowIcon(applicationIcon());
    restartRequested = false;

    helpLauncher = new HelpLauncher(this, language,
                                    language == QLocale::English ? "help/en/helpIndex.adp"
                                                                 : "help/pt/helpIndex.adp");

    audioOps = new AudioOperations;
    settings = new AppSettings;
    decideStartup();
    audioOps->settings = settings;

    options = new AppOptions(this, audioOps, settings);
    audioOps->options = options;
    effectChain = new EffectChain;
    audioOps->effectChain = effectChain;
    plots = new DrawPlots(ui->timePlotBox, ui->specPlotBox, audioOps);
    audioOps->plots = plots;

    // Every Evento and the minimise of the window pass through the filter.
    qApp->installEventFilter(this);

    init_ui();
    create_tray_icon();
    create_connections();
    plots->configureScales();

    set_ui_state(startupMessage.isEmpty() ? UI_READY : UI_NO_DEVICE);

    move(200, 200);
    show();

    initmsgTriggered();
}

MainWindow::~MainWindow()
{
    disconnect(this, nullptr, this, nullptr);
    // The engine's last signals must not reach a window that is going away.
    disconnect(audioOps, nullptr, this, nullptr);
    qApp->removeEventFilter(this);

    // The engine first: its destructor stops a running stream and waits for the callback to
    // let go, and the callback uses the chain and the plots deleted below.
    delete audioOps;
    audioOps = nullptr;

    options->done(0);
    delete options;
    delete settings;
    delete effectChain;
    delete plots;
    delete pitchDownMeter;
    delete pitchUpMeter;
    delete volumeMeter;
    delete timeToggle;
    delete specToggle;
    delete trayIcon;
    delete trayMenu;
    delete restoreAction;
    delete startAction;
    delete bypassAction;
    delete stopAction;
    delete closeAction;
    delete ui;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void MainWindow::decideStartup()
{
    const QString loadError =
        tr("Ocorreu um erro ao carregar as definições dos dispositivos\nde áudio utilizados pelo %1.\n"
           "Por favor seleccione um dispositivo compatível do menu de opções da aplicação.")
            .arg(product());

    const bool loaded = settings->load();
    if (settings->firstExecution) {
        settings->resetToDefaults();
        settings->audioSettingsInvalid = true;
        startupMessage =
            tr("Bem-vindo ao %1.\nNeste momento não existem quaisquer dispositivos de áudio pré-definidos.\n"
               "Por favor seleccione um dispositivo compatível do menu de opções da aplicação.")
                .arg(product());
    } else if (!loaded) {
        startupMessage = loadError;
    } else if (audioOps->probeDevices(settings->recordDeviceId, settings->recordDeviceChannels,
                                      settings->playBackDeviceId, settings->playBackDeviceChannels,
                                      settings->sampleRate, static_cast<unsigned int>(settings->bufferSize),
                                      settings->nmrBuffers, settings->apiNumber, settings->recordDeviceName(),
                                      settings->playBackDeviceName(), settings->recordDeviceServerId,
                                      settings->playBackDeviceServerId)) {
        settings->audioSettingsInvalid = false;
    } else if (audioOps->serverFault == ServerFault::NoDefaults) {
        // Neither the settings nor the device are at fault: the server has nothing to offer, or
        // nothing that makes its devices and links the streams.
        settings->audioSettingsInvalid = true;
        startupMessage = noDefaultsText();
    } else if (!audioOps->missingDevice.isEmpty()) {
        // The settings are sound; a device they name is not there (unplugged, its server's
        // session without it). The dialog shows it as missing and chooses nothing in its place.
        settings->audioSettingsInvalid = true;
        startupMessage = tr("O dispositivo \"%1\" escolhido nas opções não está disponível.\n"
                            "Ligue-o, ou escolha outro dispositivo nas opções da aplicação.")
                             .arg(audioOps->missingDevice);
    } else {
        settings->audioSettingsInvalid = true;
        startupMessage = loadError;
        if (audioOps->serverRate > 0)
            startupMessage += QLatin1Char('\n') + JackRateNotice::text(audioOps->serverRate, product());
    }

    // A damaged file was put aside rather than read: the values are the defaults, as on a first
    // run, and the user learns where the old ones are kept.
    const QString selectDevice = tr("Por favor seleccione um dispositivo compatível do menu de opções da aplicação.");
    if (!settings->setAsideFile().isEmpty()) {
        startupMessage = tr("O ficheiro de definições do %1 estava danificado: as definições voltaram às de origem.\n"
                            "Foi guardada uma cópia do ficheiro em\n%2\n")
                             .arg(product(), QDir::toNativeSeparators(settings->setAsideFile()))
                         + selectDevice;
    } else if (settings->damagedFileKept()) {
        startupMessage = tr("O ficheiro de definições do %1 em\n%2\nestá danificado e não pôde ser posto de parte:\n"
                            "as definições desta sessão não serão guardadas.\n")
                             .arg(product(), QDir::toNativeSeparators(settings->fileName()))
                         + selectDevice;
    }

    // The "PlayBack" keys name the capture device, the "Record" keys the playback device.
    audioOps->inputDeviceId = settings->playBackDeviceId;
    audioOps->inputDeviceName = settings->playBackDeviceName();
    audioOps->inputDeviceServerId = settings->playBackDeviceServerId;
    audioOps->inputChannels = settings->playBackDeviceChannels;
    audioOps->outputDeviceId = settings->recordDeviceId;
    audioOps->outputDeviceName = settings->recordDeviceName();
    audioOps->outputDeviceServerId = settings->recordDeviceServerId;
    audioOps->outputChannels = settings->recordDeviceChannels;
    audioOps->sampleRate = settings->sampleRate;
    audioOps->bufferSize = settings->bufferSize;
    audioOps->numberOfBuffers = settings->nmrBuffers;
    audioOps->apiNumber = settings->apiNumber;
}

void MainWindow::init_ui()
{
    ui->paramsBoxLabel->setText(tr("Parâmetros de biofeedback"));
    ui->delayLabel->setText(tr("Atraso"));
    ui->delaySlider->setToolTip(tr("Ajustar atraso"));
    ui->delayValEdit->setToolTip(tr("Atraso actual"));
    ui->pitchLabel->setText(tr("Pitch"));
    ui->pitchSlider->setToolTip(tr("Modificar tonalidade"));
    ui->pitchValEdit->setToolTip(tr("Pitch actual"));
    ui->volumeLabel->setText(tr("Volume"));
    ui->volumeSlider->setToolTip(tr("Ajustar volume"));
    ui->volumeValEdit->setToolTip(tr("Volume actual"));
    ui->bypassCheckBox->setText(tr("Bypass do áudio"));
    ui->tpitchBtn->setText(tr("Processamento no tempo"));
    ui->fpitchBtn->setText(tr("Processamento na frequência"));
    ui->timePlotLabelBox->setText(tr("Representação temporal do sinal de entrada"));
    ui->spectralLabel->setText(tr("Representação espectral do sinal de entrada"));
    ui->helpButton->setText(tr("Ajuda"));
    ui->helpButton->setToolTip(tr("Ajuda do %1").arg(product()));
    ui->optButton->setText(tr("Opções"));
    ui->optButton->setToolTip(tr("Opções do %1").arg(product()));
    ui->closeButton->setText(tr("Sair"));
    ui->closeButton->setToolTip(tr("Sair do %1").arg(product()));

    // The form's height holds both plot panels; the width follows the plot background.
    heightBase = height();
    const QPixmap timeBackground(QStringLiteral(":/image/timeplot.png"));
    // Without the picture the panel itself gives the width, so the window never collapses.
    widthBase = (timeBackground.isNull() ? ui->timePlotBox->width() : timeBackground.width()) + 10;

    if (QLayout *page = centralWidget()->layout())
        page->setContentsMargins(5, 0, 5, 0);
    centralWidget()->setContentsMargins(0, 0, 0, 0);

    delete new poeImagem(ui->copyright, ":/image/orvennacopyright.png");
    delete new poeImagem(ui->timePlotBox, ":/image/timeplot.png");
    delete new poeImagem(ui->specPlotBox, ":/image/specplot.png");

    pitchDownMeter = new nivelAudio(ui->frameLeftScale, 1, 0);
    pitchUpMeter = new nivelAudio(ui->frameRightScale, 0, 1);
    volumeMeter = new nivelAudio(ui->frameVScale, 0, 1);

    playButton = new ActionButton(ui->playBtnFrame);
    playButton->setPixmaps(QStringLiteral(":/image/play-enable.png"), QStringLiteral(":/image/play-disable.png"),
                           QStringLiteral(":/image/play-over.png"), QStringLiteral(":/image/play-enable.png"),
                           QStringLiteral(":/image/play-active.png"));
    playButton->scalePixmaps(ui->playBtnFrame->width(), ui->playBtnFrame->height());
    playButton->setToolTip(tr("Iniciar feedback de áudio"));
    playButton->toggleMode = true;
    playButton->stayActive = true;

    stopButton = new ActionButton(ui->stopBtnFrame);
    stopButton->setPixmaps(QStringLiteral(":/image/stop-enable.png"), QString(),
                           QStringLiteral(":/image/stop-over.png"), QString(),
                           QStringLiteral(":/image/stop-disable.png"));
    stopButton->scalePixmaps(ui->stopBtnFrame->width(), ui->stopBtnFrame->height());
    stopButton->setToolTip(tr("Parar feedback de áudio"));
    stopButton->toggleMode = true;
    stopButton->stayActive = true;

    timeToggle = new ImageExpand(ui->timeExpandBtnFrame);
    timeToggle->setPixmaps(QStringLiteral(":/image/expand.png"), QStringLiteral(":/image/collapse.png"));
    timeToggle->scalePixmaps(ui->timeExpandBtnFrame->width(), ui->timeExpandBtnFrame->height());
    specToggle = new ImageExpand(ui->spectralExpandBtnFrame);
    specToggle->setPixmaps(QStringLiteral(":/image/expand.png"), QStringLiteral(":/image/collapse.png"));
    specToggle->scalePixmaps(ui->spectralExpandBtnFrame->width(), ui->spectralExpandBtnFrame->height());
    ui->timePlotBox->hide();
    ui->specPlotBox->hide();

    // Without autoSave every run starts from the defaults, whatever the file holds.
    const bool stored = settings->autoSave;
    const bool timeShown = stored ? settings->timeVis : settings->defaultTimeVis;
    const bool specShown = stored ? settings->specVis : settings->defaultSpecVis;
    ui->timePlotBox->setVisible(timeShown);
    timeToggle->setState(timeShown ? PanelOpen : PanelClosed);
    ui->specPlotBox->setVisible(specShown);
    specToggle->setState(specShown ? PanelOpen : PanelClosed);
    update_window_size();

    delay = stored ? settings->delayValue : settings->defaultDelayValue;
    ui->delaySlider->setValue(delay);
    ui->delayValEdit->setText(QString::number(delay) + tr(" ms"));
    effectChain->maxDelayMs = static_cast<float>(ui->delaySlider->maximum());
    effectChain->minDelayMs = static_cast<float>(ui->delaySlider->minimum());
    handleDelay();

    pitch = stored ? settings->pitchValue : settings->defaultPitchValue;
    ui->pitchSlider->setValue(pitch);
    update_pitch(pitch);

    volume = stored ? settings->volumnValue : settings->defaultVolumnValue;
    ui->volumeSlider->setValue(volume);
    update_volume(volume);

    algorithm = stored ? settings->algorithm : settings->defaultAlgorithm;
    if (algorithm == EffectChain::FrequencyDomain) {
        ui->fpitchBtn->setChecked(true);
    } else {
        algorithm = EffectChain::TimeDomain;
        ui->tpitchBtn->setChecked(true);
    }
    update_algorithm();

    confirmClose = true;
}

void MainWindow::create_connections()
{
    connect(audioOps, SIGNAL(audioStop()), this, SLOT(stop_audio_byaudioops()));
    connect(audioOps, SIGNAL(throwErrorSignal()), this, SLOT(decode_error_message()));
    // The devices are opened by name; where one was found at another number, or a device known
    // by its description alone was found under the server's name, the settings keep what the
    // start found, as the options dialog would have stored it.
    connect(audioOps, &AudioOperations::deviceNumbersChanged, this, [this] {
        settings->playBackDeviceId = audioOps->inputDeviceId;
        settings->recordDeviceId = audioOps->outputDeviceId;
        if (!audioOps->inputDeviceServerId.isEmpty())
            settings->playBackDeviceServerId = audioOps->inputDeviceServerId;
        if (!audioOps->outputDeviceServerId.isEmpty())
            settings->recordDeviceServerId = audioOps->outputDeviceServerId;
    });
    connect(ui->delaySlider, SIGNAL(valueChanged(int)), this, SLOT(update_delay_valuechange(int)));
    connect(ui->delaySlider, SIGNAL(sliderReleased()), this, SLOT(update_delay_released()));
    connect(ui->pitchSlider, SIGNAL(valueChanged(int)), this, SLOT(update_pitch(int)));
    connect(ui->volumeSlider, SIGNAL(valueChanged(int)), this, SLOT(update_volume(int)));
    connect(ui->tpitchBtn, SIGNAL(clicked(bool)), this, SLOT(update_algorithm()));
    connect(ui->fpitchBtn, SIGNAL(clicked(bool)), this, SLOT(update_algorithm()));
    connect(ui->bypassCheckBox, SIGNAL(toggled(bool)), this, SLOT(update_bypass(bool)));
    connect(ui->helpButton, SIGNAL(clicked(bool)), this, SLOT(open_help()));
    connect(ui->optButton, SIGNAL(clicked(bool)), this, SLOT(open_option_dialog()));
    connect(ui->closeButton, SIGNAL(clicked(bool)), this, SLOT(close()));
    connect(playButton, SIGNAL(actived()), this, SLOT(start_feedback()));
    connect(stopButton, SIGNAL(actived()), this, SLOT(stop_audio()));
    connect(timeToggle, SIGNAL(shownew(int)), this, SLOT(show_hide_timePlot()));
    connect(specToggle, SIGNAL(shownew(int)), this, SLOT(show_hide_specPlot()));
}

void MainWindow::initmsgTriggered()
{
    postEvento(Evento::EV_INIT_MESSAGE);
}

// ---------------------------------------------------------------------------------------------
// Custom events

void MainWindow::postEvento(int type)
{
    QCoreApplication::postEvent(this, new Evento(type));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    const int type = static_cast<int>(event->type());

    Evento *evento = nullptr;
    if (Evento::isEventoType(type)) {
        evento = dynamic_cast<Evento *>(event);
        // A newer event of the same type is on its way and will act with the newest values.
        if (evento && !evento->isNewest())
            return true;
    }

    if (event->type() == QEvent::WindowStateChange && watched == this
        && windowState() == Qt::WindowMinimized) {
        // Only a desktop with a tray can give the window back; anywhere else the window
        // minimises as usual, because a hidden window without an icon could never return.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            confirmClose = false;
            QCoreApplication::postEvent(this, new QCloseEvent);
            event->ignore();
            return true;
        }
        return false;
    }

    if (!evento)
        return false;

    switch (type) {
    case Evento::EV_BYPASS:
        handleBypass();
        return true;
    case Evento::EV_START:
        handleStart();
        return true;
    case Evento::EV_STOPPED:
        handleStopped();
        return true;
    case Evento::EV_DELAY:
        handleDelay();
        return true;
    case Evento::EV_PITCH:
        handlePitch();
        return true;
    case Evento::EV_VOLUME:
        handleVolume();
        return true;
    case Evento::EV_INIT_MESSAGE:
        handleInitMessage();
        return true;
    default:
        return false;
    }
}

void MainWindow::handleBypass()
{
    ui->bypassCheckBox->setChecked(bypass);
    if (bypass) {
        ui->pitchSlider->setEnabled(false);
        pitchDownMeter->setInactiveColours();
        pitchUpMeter->setInactiveColours();
    } else {
        ui->pitchSlider->setEnabled(true);
        pitchDownMeter->setActiveColours();
        pitchUpMeter->setActiveColours();
    }
    audioOps->bypass = bypass;
}

void MainWindow::handleStart()
{
    audioOps->inputFileName.clear();
    audioOps->outputFileName.clear();
    plots->configureScales();
    effectChain->fullBypass = false;
    if (audioOps->state != AudioOperations::Stopped)
        return;
    audioOps->bypass = false;
    // A failed start has shown its message already: the engine emits throwErrorSignal() on
    // this thread before startProcessing returns.
    if (!audioOps->startProcessing()) {
        set_ui_state(UI_READY);
        return;
    }
    plots->startPlots();
    set_ui_state(UI_RUNNING);
}

void MainWindow::handleStopped()
{
    plots->stopped = true;
    plots->snapshotReady = true;
    set_ui_state(UI_READY);
}

void MainWindow::handleDelay()
{
    delayMs = static_cast<float>(delay);
    effectChain->delayMs = delayMs;
    if (delayMs >= effectChain->minDelayMs)
        effectChain->updateDelay();
    else
        effectChain->delaySamples = 0;
}

void MainWindow::handlePitch()
{
    pitchRatio = static_cast<float>(pitch / 100.0);
    effectChain->setPitch(pitch);
    ui->pitchValEdit->setText(QString::number(pitch) + QStringLiteral(" %"));
    pitchDownMeter->setValue(pitchRatio < 0 ? -pitchRatio : 0.0f);
    pitchUpMeter->setValue(pitchRatio > 0 ? pitchRatio : 0.0f);
}

void MainWindow::handleVolume()
{
    volumeGain = static_cast<float>(volume / 100.0);
    audioOps->targetGain = volumeGain;
    ui->volumeValEdit->setText(QString::number(volume) + QStringLiteral(" %"));
    volumeMeter->setValue(volumeGain > 0 ? volumeGain : 0.0f);
}

void MainWindow::handleInitMessage()
{
    // A prepared message always reaches the user, also for a settings file that could not be
    // read at all: its values were never confirmed, so the feedback does not start by itself.
    if (settings->firstExecution || settings->audioSettingsInvalid || !startupMessage.isEmpty()) {
        QMessageBox::information(this, product(), startupMessage, QMessageBox::Ok);
        open_option_dialog();
    } else if (settings->autoStart) {
        // By now the window is on screen: the open panels take part in the plotting from the
        // first block, as they do for a start with the play button.
        setPlotFlags(ui->timePlotBox->isVisible(), ui->specPlotBox->isVisible());
        postEvento(Evento::EV_START);
    }
}

// ---------------------------------------------------------------------------------------------
// UI states and window size

void MainWindow::set_ui_state(int state)
{
    uiState = state;
    const int s = (state == UI_READY || state == UI_RUNNING) ? state : UI_NO_DEVICE;
    const bool usable = s != UI_NO_DEVICE;

    ui->paramGroupBox->setEnabled(usable);
    ui->delaySlider->setEnabled(usable);
    ui->pitchSlider->setEnabled(usable);
    for (nivelAudio *meter : {pitchDownMeter, pitchUpMeter, volumeMeter}) {
        if (usable)
            meter->setActiveColours();
        else
            meter->setInactiveColours();
    }

    if (s == UI_RUNNING) {
        ui->bypassCheckBox->setEnabled(true);
    } else {
        ui->bypassCheckBox->setEnabled(false);
        update_bypass(false);
    }

    ui->tpitchBtn->setEnabled(s == UI_READY);
    ui->fpitchBtn->setEnabled(s == UI_READY);

    switch (s) {
    case UI_READY:
        playButton->setEnable();
        stopButton->setActive();
        break;
    case UI_RUNNING:
        playButton->setActive();
        stopButton->setEnable();
        break;
    default:
        playButton->setDisable();
        stopButton->setActive();
        break;
    }

    ui->optButton->setEnabled(s != UI_RUNNING);

    update_tray_menu();
}

void MainWindow::update_window_size()
{
    int h = heightBase;
    if (ui->specPlotBox->isHidden())
        h -= ui->specPlotBox->height() + 4;
    if (ui->timePlotBox->isHidden())
        h -= ui->timePlotBox->height() + 4;
    setMinimumSize(widthBase, h);
    setMaximumSize(widthBase, h);

    const bool timeShown = ui->timePlotBox->isVisible();
    const bool specShown = ui->specPlotBox->isVisible();
    setPlotFlags(timeShown, specShown);

    std::fputs(timeShown ? "***** TEMPO VISIVEL\n" : "***** TEMPO ESCONDIDO\n", stdout);
    std::fputs(specShown ? "***** FREQU VISIVEL\n" : "***** FREQU ESCONDIDO\n", stdout);
    std::fflush(stdout);
}

void MainWindow::setPlotFlags(bool timeShown, bool specShown)
{
    plots->setPlotsVisible(timeShown, specShown);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    event->accept();
}

void MainWindow::show_hide_timePlot()
{
    if (ui->timePlotBox->isVisible()) {
        ui->timePlotBox->hide();
        timeToggle->setState(PanelClosed);
    } else {
        ui->timePlotBox->show();
        timeToggle->setState(PanelOpen);
    }
    update_window_size();
}

void MainWindow::show_hide_specPlot()
{
    if (ui->specPlotBox->isVisible()) {
        ui->specPlotBox->hide();
        specToggle->setState(PanelClosed);
    } else {
        ui->specPlotBox->show();
        specToggle->setState(PanelOpen);
    }
    update_window_size();
}

// ---------------------------------------------------------------------------------------------
// Control slots

void MainWindow::update_delay_valuechange(int value)
{
    delay = value;
    // While the slider is held the ring keeps its delay; the release applies the final value.
    if (!ui->delaySlider->isSliderDown())
        postEvento(Evento::EV_DELAY);
    ui->delayValEdit->setText(QString::number(value) + tr(" ms"));
}

void MainWindow::update_delay_released()
{
    postEvento(Evento::EV_DELAY);
}

void MainWindow::update_pitch(int value)
{
    pitch = value;
    postEvento(Evento::EV_PITCH);
}

void MainWindow::update_volume(int value)
{
    volume = value;
    postEvento(Evento::EV_VOLUME);
}

void MainWindow::update_bypass(bool state)
{
    bypass = state;
    if (bypassAction) {
        if (state) {
            bypassAction->setText(tr("Desactivar bypass do áudio"));
            bypassAction->setIcon(QIcon(QStringLiteral(":image/systemtray/bypassdisable-tray.png")));
        } else {
            bypassAction->setText(tr("Activar bypass do áudio"));
            bypassAction->setIcon(QIcon(QStringLiteral(":image/systemtray/bypassenable-tray.png")));
        }
    }
    postEvento(Evento::EV_BYPASS);
}

void MainWindow::update_tray_bypass()
{
    update_bypass(!bypass);
}

void MainWindow::update_algorithm()
{
    if (ui->tpitchBtn->isChecked())
        algorithm = EffectChain::TimeDomain;
    else if (ui->fpitchBtn->isChecked())
        algorithm = EffectChain::FrequencyDomain;
    if (algorithm == EffectChain::TimeDomain || algorithm == EffectChain::FrequencyDomain)
        effectChain->algorithm = algorithm;
    effectChain->bufferSize = settings->bufferSize;
    effectChain->sampleRate = settings->sampleRate;
    effectChain->configure(effectChain->algorithm);
    effectChain->setPitch(pitch);
}

void MainWindow::start_feedback()
{
    setPlotFlags(ui->timePlotBox->isVisible(), ui->specPlotBox->isVisible());
    postEvento(Evento::EV_START);
}

void MainWindow::stop_audio()
{
    if (audioOps->state == AudioOperations::Stopped)
        return;
    audioOps->state = AudioOperations::Stopped;
    // The next callback ends the stream. A driver that has stopped calling back (its server
    // went away, the device vanished) never will, and the window would stay running for good:
    // then the stream is closed from here, which gives the engine back and reports the stop.
    QTimer::singleShot(AudioOperations::StreamWaitMs, this, [this] {
        if (audioOps->streamHeld && audioOps->state == AudioOperations::Stopped)
            audioOps->closeAudio();
    });
}

void MainWindow::stop_audio_byaudioops()
{
    postEvento(Evento::EV_STOPPED);
}

void MainWindow::open_option_dialog()
{
    if (!options->showOptions(false))
        return;
    update_algorithm();
    audioOps->inputFileName.clear();
    plots->configureScales();
    set_ui_state(UI_READY);
}

void MainWindow::open_help()
{
    if (QWidget *help = assistantLib::helpWindowWidget()) {
        help->setVisible(true);
        QApplication::setActiveWindow(help);
        return;
    }
    QMessageBox::critical(this, product(), tr("Não foi possível carregar o ficheiro de ajuda do %1").arg(product()),
                          QMessageBox::Ok);
}

QString MainWindow::engineErrorText() const
{
    const QString interfaceName = AudioInterfaces::displayName(audioOps->apiNumber);
    // A running stream that was lost is told as such, with what became of the server; a device
    // that left keeps the message that names it.
    if (audioOps->streamLost && audioOps->missingDevice.isEmpty()) {
        switch (audioOps->serverFault) {
        case ServerFault::Gone:
            return tr("O biofeedback parou: o servidor de áudio da interface %1 terminou.\n"
                      "Inicie de novo o servidor e carregue em INICIAR.")
                .arg(interfaceName);
        case ServerFault::Silent:
            return tr("O biofeedback parou: o servidor de áudio da interface %1 deixou de responder.\n"
                      "Quando o servidor voltar a responder, carregue em INICIAR.")
                .arg(interfaceName);
        default:
            return tr("O biofeedback parou: a interface de áudio %1 deixou de funcionar.\n"
                      "Carregue de novo em INICIAR.")
                .arg(interfaceName);
        }
    }
    QString text;
    switch (audioOps->errorCode) {
    case AudioOperations::OutputExtensionError:
        text = tr("O ficheiro não possui extensão...");
        break;
    case AudioOperations::WaveReadError:
        text = tr("Ocorreu um erro durante a leitura do ficheiro Wave.");
        break;
    case AudioOperations::WaveWriteError:
        text = tr("Ocorreu um erro na escrita do ficheiro Wave.\n"
                  "O ficheiro poderá estar a ser utilizado por outra aplicação.");
        break;
    case AudioOperations::StreamOpenError:
        text = tr("Não foi possível inicializar o processamento de áudio.");
        if (audioOps->serverFault == ServerFault::NoDefaults)
            text += QLatin1Char('\n') + noDefaultsText();
        else if (!audioOps->missingDevice.isEmpty())
            text += QLatin1Char('\n') + tr("O dispositivo \"%1\" não está disponível.").arg(audioOps->missingDevice);
        else if (audioOps->serverFault == ServerFault::Absent)
            text += QLatin1Char('\n')
                    + tr("Não há nenhum servidor de áudio a correr para a interface %1.\n"
                         "Inicie o servidor (veja \"Resolução de problemas\" no manual) e carregue de novo em INICIAR.")
                          .arg(interfaceName);
        else if (audioOps->serverFault == ServerFault::Silent)
            text += QLatin1Char('\n')
                    + tr("O servidor de áudio da interface %1 não responde.").arg(interfaceName);
        if (audioOps->serverRate > 0)
            text += QLatin1Char('\n') + JackRateNotice::text(audioOps->serverRate, product());
        break;
    case AudioOperations::StreamStartError:
        text = tr("Não foi possível inicializar o \"streaming\" de áudio.");
        if (!audioOps->unlinkedPort.isEmpty())
            text += QLatin1Char('\n')
                    + tr("O servidor JACK não ligou o porto \"%1\" (o dispositivo saiu ou recusou a ligação).\n"
                         "Verifique o dispositivo e carregue de novo em INICIAR.")
                          .arg(audioOps->unlinkedPort);
        break;
    case AudioOperations::InvalidFileError:
        text = tr("Ficheiro inválido.");
        break;
    case AudioOperations::InputFormatError:
        text = tr("O formato do ficheiro de entrada não é suportado.");
        break;
    case AudioOperations::OutputFormatError:
        text = tr("O formato do ficheiro de saída deve ser Wave.");
        break;
    case AudioOperations::EffectError:
        text = tr("Ocorreu um erro durante o processamento do efeito.");
        break;
    case AudioOperations::FileSampleRateError:
        text = tr("A frequência de amostragem deste ficheiro não é suportada pelo dispositivo de áudio actual.");
        break;
    case AudioOperations::SameFilesError:
        text = tr("Os ficheiros de origem e destino são idênticos");
        break;
    default:
        break;
    }
    return text;
}

QString MainWindow::noDefaultsText() const
{
    return NoDefaultsNotice::text(audioOps->serverName, AudioInterfaces::displayName(audioOps->apiNumber));
}

void MainWindow::decode_error_message()
{
    const QString text = engineErrorText();
    if (text.isEmpty())
        return;
    // A question the user is answering keeps the answer: a box raised now would land on top of
    // it and take the click meant for it. The message waits until the question is answered,
    // and goes unshown when the answer ends the program.
    if (questionsOpen > 0 || ending) {
        heldEngineMessage = text;
        return;
    }
    QMessageBox::information(this, product(), text, QMessageBox::Ok);
}

int MainWindow::askQuestion(const QString &title, const QString &text, const QString &first, const QString &second)
{
    ++questionsOpen;
    const int answer = askTwoButtons(this, title, text, first, second);
    --questionsOpen;
    return answer;
}

void MainWindow::showHeldEngineMessage()
{
    if (questionsOpen > 0 || ending || heldEngineMessage.isEmpty())
        return;
    const QString text = heldEngineMessage;
    heldEngineMessage.clear();
    QMessageBox::information(this, product(), text, QMessageBox::Ok);
}

bool MainWindow::save_ui_settings()
{
    if (settings->autoSave) {
        // Whether each panel is open, also while the window itself is hidden in the tray.
        settings->timeVis = !ui->timePlotBox->isHidden();
        settings->specVis = !ui->specPlotBox->isHidden();
        settings->delayValue = delay;
        settings->pitchValue = pitch;
        settings->volumnValue = volume;
        settings->algorithm = algorithm;
    }
    return settings->save();
}

// ---------------------------------------------------------------------------------------------
// Language switch (complete, though no control of this build reaches it)

void MainWindow::call_select_language_english()
{
    switchLanguage(QLocale::English, tr("Modificação de linguagem"));
}

void MainWindow::call_select_language_portuguese()
{
    switchLanguage(QLocale::Portuguese, tr("Change Language"));
}

void MainWindow::switchLanguage(int target, const QString &title)
{
    if (language == target)
        return;
    const int answer = askQuestion(product() + QLatin1Char(' ') + title,
                                   tr("This operation will restart %1.\nConfirm?").arg(product()), tr("Yes"),
                                   tr("No"));
    if (answer != 0) {
        showHeldEngineMessage();
        return;
    }
    language = target;
    restartRequested = true;
    close();
}

// ---------------------------------------------------------------------------------------------
// Tray icon and closing

void MainWindow::create_tray_icon()
{
    restoreAction = new QAction(this);
    connect(restoreAction, SIGNAL(triggered()), this, SLOT(show_app()));
    startAction = new QAction(this);
    connect(startAction, SIGNAL(triggered()), this, SLOT(start_feedback()));
    bypassAction = new QAction(this);
    connect(bypassAction, SIGNAL(triggered()), this, SLOT(update_tray_bypass()));
    stopAction = new QAction(this);
    connect(stopAction, SIGNAL(triggered()), this, SLOT(stop_audio()));
    closeAction = new QAction(this);
    connect(closeAction, SIGNAL(triggered()), this, SLOT(close()));

    trayMenu = new QMenu(this);
    trayMenu->addAction(restoreAction);
    trayMenu->addSeparator();
    trayMenu->addAction(startAction);
    trayMenu->addAction(bypassAction);
    trayMenu->addAction(stopAction);
    trayMenu->addSeparator();
    trayMenu->addAction(closeAction);

    trayIcon = new QSystemTrayIcon(this);
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(tray_icon_activated(QSystemTrayIcon::ActivationReason)));
    trayIcon->setIcon(QIcon(QStringLiteral(":image/appicons/kalvoro_16x16.png")));

    restoreAction->setIcon(QIcon(QStringLiteral(":image/systemtray/restore-tray.png")));
    startAction->setIcon(QIcon(QStringLiteral(":image/systemtray/play-tray.png")));
    stopAction->setIcon(QIcon(QStringLiteral(":image/systemtray/stop-tray.png")));
    closeAction->setIcon(QIcon(QStringLiteral(":/image/systemtray/close-tray.png")));
}

void MainWindow::update_tray_menu()
{
    if (!hiddenInTray)
        return;
    restoreAction->setText(tr("Restaurar o %1").arg(product()));
    startAction->setText(tr("Iniciar biofeedback"));
    stopAction->setText(tr("Parar biofeedback"));
    closeAction->setText(tr("Sair do %1").arg(product()));

    const int s = (uiState == UI_READY || uiState == UI_RUNNING) ? uiState : UI_NO_DEVICE;
    for (QAction *action : {restoreAction, startAction, bypassAction, stopAction, closeAction})
        action->setVisible(true);
    restoreAction->setEnabled(s != UI_NO_DEVICE);
    startAction->setEnabled(s == UI_READY);
    bypassAction->setEnabled(s == UI_RUNNING);
    stopAction->setEnabled(s == UI_RUNNING);
    closeAction->setEnabled(true);
}

void MainWindow::show_tray_message()
{
    const QString text = uiState == UI_RUNNING ? tr("\nBiofeedback de áudio activo.")
                                               : tr("\nBiofeedback de áudio inactivo.");
    trayIcon->showMessage(product(), text, QSystemTrayIcon::Information, trayBalloonTimeoutMs());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (ending) {
        event->accept();
        return;
    }
    if (confirmClose) {
        const int answer = askQuestion(product(), tr("Escolheu terminar o %1. Tem a certeza?").arg(product()),
                                       tr("Sim"), tr("Não"));
        if (answer != 0 || ending) {
            event->ignore();
            showHeldEngineMessage();
            return;
        }
        endSession(true);
        event->accept();
        return;
    }

    // The close event posted by a minimise: hide in the tray, the sound goes on.
    confirmClose = true;
    if (trayIcon->isVisible()) {
        event->ignore();
        return;
    }
    hide();
    hiddenInTray = true;
    plots->timeVisible = false;
    plots->specVisible = false;
    trayIcon->show();
    show_tray_message();
    update_tray_menu();
    event->ignore();
}

void MainWindow::endSession(bool askedInWindow)
{
    ending = true;
    if (audioOps->state != AudioOperations::Stopped) {
        audioOps->state = AudioOperations::Stopped;
        set_ui_state(UI_READY);
    }
    if (!save_ui_settings()) {
        // The program still ends, but the user learns that this session's settings are lost:
        // in a box when the user asked in the window, on the error stream when a signal asked.
        const QString text =
            tr("Não foi possível guardar as definições do %1 em\n%2").arg(product(), settings->fileName());
        if (askedInWindow)
            QMessageBox::information(this, product(), text, QMessageBox::Ok);
        else
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    // The program is ending, not waiting in the tray any more.
    hiddenInTray = false;
    trayIcon->hide();
    // Nor in an open help window: the entry ends the program when the last window closes,
    // and the help windows, which save their settings as they close, go first.
    helpLauncher->closeWindows();
}

void MainWindow::end_on_signal(int signalNumber)
{
    if (ending)
        return;
    std::fprintf(stderr, "%s: ending on signal %d\n", productName, signalNumber);
    endSession(false);
    hide();
    // Every event loop of the GUI thread returns, the loops of open dialogs and boxes (the
    // options dialog is modal) with the entry's own, which then lets the window go.
    QCoreApplication::exit(0);
}

void MainWindow::last_window_closed()
{
    // A message box closed while the window waits in the tray leaves no window on screen, yet
    // the program goes on there: only the close of the window itself ends it.
    if (!hiddenInTray)
        QCoreApplication::quit();
}

void MainWindow::tray_icon_activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
        return;
    if (!trayIcon->isVisible())
        return;
    trayIcon->hide();
    showNormal();
    activateWindow();
    hiddenInTray = false;
    setPlotFlags(ui->timePlotBox->isVisible(), ui->specPlotBox->isVisible());
}

void MainWindow::show_app()
{
    if (!trayIcon->isVisible())
        return;
    hiddenInTray = false;
    trayIcon->hide();
    showNormal();
    setPlotFlags(ui->timePlotBox->isVisible(), ui->specPlotBox->isVisible());
}
