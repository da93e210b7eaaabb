#pragma once
// The options dialog: audio interface, input and output devices, sample rate, buffers and the
// two behaviour switches.
//
// Every opening lists the devices of both interfaces afresh, through the program's own listing
// of each (DeviceListing, the one the streams open from), so a device plugged in since the last
// opening shows up and what the dialog shows is what a start opens. The listings run off the
// GUI thread: the opening waits a moment for them with the event loop turning, and a server
// that does not answer by then leaves the dialog open with its interface saying that it waits,
// then that the server does not answer, until it does. Devices are shown by the server's
// description (two alike told apart by the server's name), chosen and stored by the server's
// name. A stored device that is not listed is shown as missing and nothing else is chosen in
// its place. A new choice is test-opened through the engine before anything is written; the
// dialog writes the settings store and the engine's device fields, never the file itself.
//
// Threads: everything here on the GUI thread; the listings' own threads only list.

#include "DeviceListing.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class QTimer;
class QTreeWidget;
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
    AudioOperations *engine = nullptr;
    AppSettings *settings = nullptr;
    ImageExpand *advancedToggle = nullptr;
    QString inputName;
    QString inputServerId;
    int inputDeviceId = 0;
    int inputChannels = 0;
    QString outputName;
    QString outputServerId;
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

    // One interface's listing while the dialog is open: the desktop interface first, then the
    // low-latency one. A listing that ended is let go; list is what it found.
    struct Interface
    {
        int api = 0;
        std::shared_ptr<DeviceListing> listing;
        DeviceList list;
        bool listed = false;       // list holds an answer of this opening
        bool notAnswering = false; // the server has not answered within DeviceListing::AnswerWaitMs
        QElapsedTimer waiting;
    };
    Interface interfaces[2];

    // Whether a listing of this opening still waits for its server.
    bool listingPending() const;

    // How long an opening waits for the listings, the event loop turning, before it shows the
    // dialog with what it has.
    static constexpr int ShowWaitMs = 500;
    // How often an open dialog looks whether a listing ended.
    static constexpr int PollMs = 25;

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
    void pollListings();
    void makeConnections();
    void loadOptions();
    void startListings();
    void waitForListings(int ms);
    void showInterface(Interface &entry);
    void addDeviceItem(QTreeWidgetItem *parentRow, const Interface &entry, int index, bool isInput);
    void addNoteItem(QTreeWidgetItem *parentRow, const QString &text, bool missing);
    void settleCurrentRows();
    Interface *interfaceOf(int api);
    const ListedDevice *deviceOf(QTreeWidgetItem *item, int *api = nullptr, int *index = nullptr);
    QString shownName(const Interface &entry, const ListedDevice &device, bool isInput) const;
    int defaultsInterface() const;
    bool anyDeviceListed() const;
    bool bothSidesChosen() const;
    void updateCancel();
    void fillBufferCounts(int size, int selectedCount);
    bool showDeviceInfo(QTreeWidgetItem *item, bool isInput);
    void fillSampleRates();
    int confirmedInterface() const;
    // The rate of the server behind the interface a confirmation would open, where that server
    // runs at one rate only (JACK) and the program does not offer it there; 0 otherwise.
    int refusedServerRate() const;
    void showRateState();
    bool applyAudioOptions();
    void releaseAudio();

    QTimer *listingTimer = nullptr;
    bool opening = false;
    // The side's device is the server's default, taken in this opening.
    bool inputFromDefault = false;
    bool outputFromDefault = false;
    bool unconfirmed = false;
    // This opening has shown that its server's rate cannot be confirmed.
    bool rateRefusalShown = false;
};
