#pragma once
// The program's main window: it builds, wires and owns every other part of Kalvoro (the audio
// engine, the settings store, the processing chain, the plotting thread, the options dialog,
// the help launcher, the tray icon) and drives the live feedback from its controls.
//
// Slots never touch the engine or the chain themselves: they store the new value here and post
// an Evento to the window; the event filter, installed on the application, applies the newest
// event of each type. The audio thread reads what the filter writes, a word at a time.

#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QCloseEvent;
class QMenu;
class QResizeEvent;

class ActionButton;
class AppOptions;
class AppSettings;
class AudioOperations;
class DrawPlots;
class EffectChain;
class HelpLauncher;
class ImageExpand;
class nivelAudio;
class Ui_guiAppClass;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum UiState { UI_NO_DEVICE = 0, UI_READY = 1, UI_RUNNING = 2 };

    explicit MainWindow(int language);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void set_ui_state(int state);
    void update_window_size();
    bool save_ui_settings();
    void update_tray_menu();
    void show_tray_message();

    // Connected by the entry to the application's lastWindowClosed(): ends the event loop
    // unless the window is hidden in the tray.
    void last_window_closed();

    // Connected by the entry to TerminationSignals: ends the program as a confirmed "Sair"
    // does (the stop, the settings saved, the help windows closed), also while a dialog or a
    // box is open, and returns every event loop.
    void end_on_signal(int signalNumber);

    // The form and the objects the window owns. They are open to the program's other parts and
    // to the tests in the same way the engine's fields are: plain members, GUI thread only.
    Ui_guiAppClass *ui = nullptr;
    int language;
    bool restartRequested = false;
    int uiState = UI_NO_DEVICE;
    int algorithm = 0;
    int delay = 40;
    int pitch = 0;
    int volume = 50;
    int heightBase = 0;
    int widthBase = 0;
    bool hiddenInTray = false;
    bool bypass = false;
    bool confirmClose = true;
    float delayMs = 40.0f;
    float pitchRatio = 0.0f;
    float volumeGain = 0.5f;
    QString startupMessage;
    HelpLauncher *helpLauncher = nullptr;
    AppSettings *settings = nullptr;
    AppOptions *options = nullptr;
    AudioOperations *audioOps = nullptr;
    EffectChain *effectChain = nullptr;
    DrawPlots *plots = nullptr;
    nivelAudio *pitchDownMeter = nullptr;
    nivelAudio *pitchUpMeter = nullptr;
    nivelAudio *volumeMeter = nullptr;
    ActionButton *playButton = nullptr;
    ActionButton *stopButton = nullptr;
    ImageExpand *timeToggle = nullptr;
    ImageExpand *specToggle = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QAction *restoreAction = nullptr;
    QAction *startAction = nullptr;
    QAction *stopAction = nullptr;
    QAction *bypassAction = nullptr;
    QAction *closeAction = nullptr;

public slots:
    void call_select_language_english();
    void call_select_language_portuguese();
    void update_delay_released();
    void update_pitch(int value);
    void update_volume(int value);
    void update_delay_valuechange(int value);
    void update_tray_bypass();
    void update_bypass(bool state);
    void open_help();
    void open_option_dialog();
    void update_algorithm();
    void show_hide_timePlot();
    void show_hide_specPlot();
    void start_feedback();
    void stop_audio();
    void stop_audio_byaudioops();
    void show_app();
    void tray_icon_activated(QSystemTrayIcon::ActivationReason reason);
    void decode_error_message();
    void initmsgTriggered();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void decideStartup();
    void init_ui();
    void create_tray_icon();
    void create_connections();
    void setPlotFlags(bool timeShown, bool specShown);
    void switchLanguage(int target, const QString &title);
    void postEvento(int type);
    // The message for the engine's last error; empty when there is none to show.
    QString engineErrorText() const;
    // What the user is told of a sound server without any default device, and what to do.
    QString noDefaultsText() const;
    // A two-button question (askTwoButtons) during which the engine's messages wait.
    int askQuestion(const QString &title, const QString &text, const QString &first, const QString &second);
    void showHeldEngineMessage();
    // What a confirmed "Sair" and a signal do before the program ends.
    void endSession(bool askedInWindow);

    // Questions now open, an engine message that waits for them, and whether the program is
    // ending (no message then).
    int questionsOpen = 0;
    QString heldEngineMessage;
    bool ending = false;

    void handleBypass();
    void handleStart();
    void handleStopped();
    void handleDelay();
    void handlePitch();
    void handleVolume();
    void handleInitMessage();
};
