#pragma once
// Shared by the options dialog tests: a private PulseAudio daemon with two null sinks (the
// desktop interface) and a private JACK server on the dummy driver (the low-latency interface),
// the objects the main window would give the dialog, and a way to drive the modal dialog from
// inside its event loop with real mouse presses and clicks, answering every box it raises.
//
// RtAudio keeps the PulseAudio device list of its last successful look in the process, so a
// test that needs PulseAudio absent runs in a process where it never ran.

#include "AppOptions.h"
#include "AppResources.h"
#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "ImageExpand.h"

#include "JackDummyServer.h"
#include "ModalAnswerer.h"
#include "PulseServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace optionstest {

const int Desktop = AudioInterfaces::Desktop;
const int LowLatency = AudioInterfaces::LowLatency;

const QString sinkA = QStringLiteral("KalvoroSinkA");
const QString sinkB = QStringLiteral("KalvoroSinkB");
const QString monitorA = QStringLiteral("Monitor of KalvoroSinkA");
const QString monitorB = QStringLiteral("Monitor of KalvoroSinkB");
const QString jackDevice = QStringLiteral("system");
const QString dialogTitle = QStringLiteral("Kalvoro - Opções");

// The device number RtAudio gives a device of an interface, looked up the way the program
// itself would see it.
inline int deviceNumber(int storedApi, const QString &name)
{
    try {
        RtAudio audio(AudioInterfaces::rtAudioApi(storedApi));
        for (unsigned int i = 0; i < audio.getDeviceCount(); ++i)
            if (QString::fromStdString(audio.getDeviceInfo(i).name) == name)
                return static_cast<int>(i);
    } catch (RtAudioError &) {
    }
    return -1;
}

inline QStringList comboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

inline QStringList childNames(const QTreeWidgetItem *row)
{
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i)
        names << row->child(i)->text(0);
    return names;
}

inline QTreeWidgetItem *interfaceRow(QTreeWidget *tree, int storedApi)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == AudioInterfaces::displayName(storedApi))
            return tree->topLevelItem(i);
    return nullptr;
}

inline QTreeWidgetItem *deviceRow(QTreeWidget *tree, int storedApi, const QString &name)
{
    QTreeWidgetItem *parent = interfaceRow(tree, storedApi);
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name)
            return parent->child(i);
    return nullptr;
}

// A press as the user makes it, on the row's place in the tree.
inline void pressRow(QTreeWidget *tree, QTreeWidgetItem *row)
{
    QVERIFY(row);
    tree->scrollToItem(row);
    const QPoint at = tree->visualItemRect(row).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

struct Stored
{
    int api;
    QString inputName;
    int inputId;
    int inputChannels;
    QString outputName;
    int outputId;
    int outputChannels;
    int rate;
    int size;
    int count;
};

inline Stored snapshot(const AppSettings &s)
{
    return {s.apiNumber,          s.playBackDeviceName(), s.playBackDeviceId, s.playBackDeviceChannels,
            s.recordDeviceName(), s.recordDeviceId,       s.recordDeviceChannels, s.sampleRate,
            s.bufferSize,         s.nmrBuffers};
}

inline bool operator==(const Stored &a, const Stored &b)
{
    return a.api == b.api && a.inputName == b.inputName && a.inputId == b.inputId
        && a.inputChannels == b.inputChannels && a.outputName == b.outputName && a.outputId == b.outputId
        && a.outputChannels == b.outputChannels && a.rate == b.rate && a.size == b.size && a.count == b.count;
}

} // namespace optionstest

using namespace optionstest;

class OptionsFixture
{
protected:
    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<JackDummyServer> jack;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AudioOperations> engine;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AppOptions> dialog;

    template <class T> T *child(const char *name) const
    {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s in the options dialog", name);
        return w;
    }
    QTreeWidget *inputTree() const { return child<QTreeWidget>("audioDeviceInpList"); }
    QTreeWidget *outputTree() const { return child<QTreeWidget>("audioDeviceOutList"); }
    QPushButton *okButton() const { return child<QPushButton>("okBtn"); }
    QPushButton *cancelButton() const { return child<QPushButton>("cancelBtn"); }

    // A configuration confirmed earlier, as the settings file would give it back.
    void storeChoice(int api, const QString &input, const QString &output, int rate = 22050, int size = 512,
                     int count = 3)
    {
        settings->resetToDefaults();
        settings->firstExecution = false;
        settings->audioSettingsInvalid = false;
        settings->setApiNumber(api);
        settings->setPlayBackDeviceName(input);
        settings->playBackDeviceId = deviceNumber(api, input);
        settings->playBackDeviceChannels = api == LowLatency ? 2 : 2;
        settings->setRecordDeviceName(output);
        settings->recordDeviceId = deviceNumber(api, output);
        settings->recordDeviceChannels = 2;
        settings->sampleRate = rate;
        settings->bufferSize = size;
        settings->nmrBuffers = count;
        QVERIFY(settings->playBackDeviceId >= 0);
        QVERIFY(settings->recordDeviceId >= 0);
    }

    // The state the main window leaves on a first run: defaults, unconfirmed.
    void firstRun()
    {
        settings->resetToDefaults();
        settings->firstExecution = true;
        settings->audioSettingsInvalid = true;
    }

    // Opens the dialog and runs `drive` inside its event loop; whatever the drive leaves open is
    // closed with Escape, as a user leaving the dialog would.
    bool runDialog(const std::function<void()> &drive, bool fileCheck = false)
    {
        bool ran = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            ran = true;
            drive();
            if (dialog->isVisible())
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        const bool accepted = dialog->showOptions(fileCheck);
        if (!ran)
            qWarning("the dialog closed before the test could drive it");
        return accepted;
    }

    // Clicks Confirm and answers the boxes it raises; returns what they showed.
    QVector<ModalRecord> confirm()
    {
        ModalAnswerer answerer;
        QTest::mouseClick(okButton(), Qt::LeftButton);
        return answerer.seen();
    }

    void setUp(bool withPulse, bool withJack)
    {
        initAppResources();
        if (withPulse) {
            pulse = std::make_unique<PulseServer>(sinkA, sinkB);
            QVERIFY2(pulse->start(), pulse->log().constData());
        }
        if (withJack) {
            jack = std::make_unique<JackDummyServer>(44100, 512);
            QVERIFY2(jack->start(), jack->log().constData());
        }
        QFile::remove(AppSettings().fileName());
        window = std::make_unique<QWidget>();
        engine = std::make_unique<AudioOperations>();
        settings = std::make_unique<AppSettings>();
        settings->resetToDefaults();
        dialog = std::make_unique<AppOptions>(window.get(), engine.get(), settings.get());
    }

    void tearDown()
    {
        dialog.reset();
        engine.reset();
        settings.reset();
        window.reset();
        jack.reset();
        pulse.reset();
    }
};
