#pragma once
// The options dialog: audio interface, input and output devices, sample rate, buffers and the
// two behaviour switches.
//
// Every opening lists the devices of both interfaces afresh, through one RtAudio object per
// interface that lives only while the dialog is open, so a device plugged in since the last
// opening shows up. A new choice is test-opened through the engine before anything is written;
// the dialog writes the settings store and the engine's device fields, never the file itself.

#include <QDialog>
#include <QString>

#include <RtAudio.h>

class QTreeWidgetItem;

class AppSettings;
class AudioOperations;
class ImageExpand;
class Ui_AppOptions;

class AppOptions : public QDialog
{
    Q_OBJECT

public:
    AppOptions(QWidget *parent, AudioOperations *engine, AppSettings *settings);
    ~AppOptions() override;

    // Opens the dialog modally. True only when the user confirmed and the new choice was
    // test-opened and applied to the settings store and the engine.
    bool showOptions(bool fileCheck);

    // The dialog's state, open to the program's other parts and to the tests like the engine's
    // fields are: plain members, GUI thread only.
    Ui_AppOptions *form = nullptr;
    QWidget *mainWindow = nullptr;
    RtAudio *currentAudio = nullptr;
    RtAudio *dsAudio = nullptr;    // the desktop interface (stored number 6)
    RtAudio *asioAudio = nullptr;  // the low-latency interface (stored number 5)
    AudioOperations *engine = nullptr;
    AppSettings *settings = nullptr;
    ImageExpand *advancedToggle = nullptr;
    QString inputName;
    int inputDeviceId = 0;
    int inputChannels = 0;
    QString outputName;
    int outputDeviceId = 0;
    int outputChannels = 0;
    int sampleRate = 0;
    int bufferSize = 0;
    int numberOfBuffers = 0;
    int apiNumber = 0;
    int inputApi = 0;
    int outputApi = 0;
    bool inputDuplex = false;
    bool inputDefaultTaken = false;
    bool inputMatched = false;
    bool outputDuplex = false;
    bool outputDefaultTaken = false;
    bool outputMatched = false;
    QTreeWidgetItem *inputItem = nullptr;
    QTreeWidgetItem *outputItem = nullptr;
    bool rateListReady = false;
    bool advancedVisible = false;
    bool fileCheck = false;

private slots:
    void cancelOptions();
    void confirmOptions();
    void show_expand_collapse(int action);
    void sampleRateChanged(int index);
    void nmrBuffersChange(int index);
    void bufferSizeChange(int index);
    void inpDevicePressed(QTreeWidgetItem *item);
    void outDevicePressed(QTreeWidgetItem *item);
    void update_auto_start(bool state);
    void update_auto_save(bool state);

private:
    void makeConnections();
    void loadOptions();
    void listDevices();
    void addApiDevices(RtAudio *audio, int api, const QString &label);
    void addDeviceItem(QTreeWidgetItem *parentRow, int api, const RtAudio::DeviceInfo &info, int index,
                       bool isInput);
    RtAudio *interfaceObject(int api) const;
    void fillBufferCounts(int size, int selectedCount);
    bool showDeviceInfo(QTreeWidgetItem *item, bool isInput);
    void fillSampleRates();
    bool applyAudioOptions();
    void releaseAudio();
};
