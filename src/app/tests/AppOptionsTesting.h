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
#include "DeviceListing.h"
#include "ImageExpand.h"

#include "JackDummyServer.h"
#include "ModalAnswerer.h"
#include "PulseServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QThread>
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

// The number the program's own listing gives a device of an interface (its place in the
// listing), looked up the way the program itself sees it; -1 where it is not listed.
inline int deviceNumber(int storedApi, const QString &name)
{
    // On a busy machine a JACK client is now and then refused; ask again before giving up.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const DeviceList list = DeviceListing::listNow(storedApi, DeviceListing::AnswerWaitMs);
        for (std::size_t i = 0; i < list.devices.size(); ++i)
            if (list.devices[i].description == name)
                return static_cast<int>(i);
        QThread::msleep(200);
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

// The device rows under an interface row (notes, such as a server that does not answer or a
// missing device, cannot be chosen and are left out).
inline QStringList childNames(const QTreeWidgetItem *row)
{
    QStringList names;
    for (int i = 0; i < row->childCount(); ++i)
        if (row->child(i)->flags() & Qt::ItemIsSelectable)
            names << row->child(i)->text(0);
    return names;
}

// The rows under an interface row that are notes, not devices.
inline QStringList noteTexts(const QTreeWidgetItem *row)
{
    QStringList notes;
    for (int i = 0; i < row->childCount(); ++i)
        if (!(row->child(i)->flags() & Qt::ItemIsSelectable))
            notes << row->child(i)->text(0);
    return notes;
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

// The machine may be busy with other tests' servers: a server that does not come up in time is
// given up and a fresh one (with a new name) tried, a few times.
inline std::unique_ptr<JackDummyServer> startedJack(const QStringList &driverArguments = {}, int rate = 44100)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto server = std::make_unique<JackDummyServer>(rate, 512, driverArguments);
        if (server->start(20000))
            return server;
        qWarning("JACK test server did not start: %s", server->log().constData());
    }
    return nullptr;
}

inline std::unique_ptr<PulseServer> startedPulse(int sinkChannels = 2)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto server = std::make_unique<PulseServer>(sinkA, sinkB, 48000, sinkChannels);
        if (server->start(20000))
            return server;
        qWarning("PulseAudio test server did not start: %s", server->log().constData());
    }
    return nullptr;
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
    // With KALVORO_SHOT_DIR set (a run under Xvfb for the pictures), the dialog as it stands.
    void shot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("KALVORO_SHOT_DIR");
        if (!folder.isEmpty())
            dialog->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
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

    // Opens the dialog and runs `drive` inside its event loop once the dialog is on screen;
    // whatever the drive leaves open is closed with Escape, as a user leaving the dialog would.
    // A box that comes up instead of the dialog, or that nobody in the drive answers, is
    // recorded, closed and reported as a failure, so a test never waits for ever.
    bool runDialog(const std::function<void()> &drive, bool fileCheck = false)
    {
        // JACK now and then refuses a client while other tests start and stop their servers,
        // and a device then drops out of the listing. Such an opening is left with Escape
        // (nothing is written) and tried again; what the test checks runs on a full listing.
        for (int attempt = 1;; ++attempt) {
            bool incomplete = false;
            const bool accepted = runDialogOnce(drive, fileCheck, attempt < 3 ? &incomplete : nullptr);
            if (!incomplete)
                return accepted;
            qWarning("device listing incomplete, opening the dialog again");
            QTest::qWait(300);
        }
    }

    // The devices the running servers offer are all listed.
    bool listingComplete() const
    {
        auto count = [](QTreeWidget *tree) {
            int n = 0;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                n += childNames(tree->topLevelItem(i)).size();
            return n;
        };
        const bool withPulse = pulse && pulse->isRunning();
        const bool withJack = jack && jack->isRunning();
        const int inputs = (withPulse ? 2 : 0) + (withJack && jackIsStandard ? 1 : 0);
        const int outputs = (withPulse ? 2 : 0) + (withJack ? 1 : 0);
        return count(inputTree()) >= inputs && count(outputTree()) >= outputs;
    }

    bool runDialogOnce(const std::function<void()> &drive, bool fileCheck, bool *incomplete)
    {
        bool ran = false;
        QStringList unexpected;
        QPointer<QWidget> handled;
        QPointer<QWidget> waiting;
        QElapsedTimer waitingSince;
        auto closeBox = [&](QMessageBox *box) {
            handled = box;
            unexpected << box->text();
            QAbstractButton *button = box->escapeButton() ? box->escapeButton() : box->defaultButton();
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().first();
            if (button)
                QTimer::singleShot(0, button, &QAbstractButton::click);
        };

        // While the drive runs its own answerers reply within a few polls; step in only for a
        // box left standing far longer than a loaded machine keeps those polls waiting.
        QTimer guard;
        guard.setInterval(50);
        QObject::connect(&guard, &QTimer::timeout, dialog.get(), [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == handled)
                return;
            if (box != waiting) {
                waiting = box;
                waitingSince.start();
            } else if (waitingSince.elapsed() > 20000) {
                closeBox(box);
            }
        });

        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, dialog.get(), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || ran)
                return;
            if (modal == dialog.get()) {
                ran = true;
                // The listings end off the GUI thread; a slow one fills its interface in late.
                // One still pending after the wait shows as an incomplete listing just below.
                (void)QTest::qWaitFor([&] { return !dialog->listingPending(); }, 20000);
                if (incomplete && !listingComplete()) {
                    *incomplete = true;
                    QTest::keyClick(dialog.get(), Qt::Key_Escape);
                    return;
                }
                guard.start();
                drive();
                if (dialog->isVisible())
                    QTest::keyClick(dialog.get(), Qt::Key_Escape);
                guard.stop();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (box != handled)
                    closeBox(box);
            }
        });
        watch.start();
        const bool accepted = dialog->showOptions(fileCheck);
        watch.stop();
        const QString noDevices = QStringLiteral("Não existem dispositivos de áudio válidos instalados");
        if (incomplete && !ran && unexpected == QStringList(noDevices)
            && ((pulse && pulse->isRunning()) || (jack && jack->isRunning()))) {
            *incomplete = true;
            return accepted;
        }
        if (incomplete && *incomplete)
            return accepted;
        if (!ran || !unexpected.isEmpty())
            QTest::qFail(("the dialog was not driven as planned; boxes left to the test: "
                          + unexpected.join(QStringLiteral(" | ")))
                             .toUtf8()
                             .constData(),
                         __FILE__, __LINE__);
        return accepted;
    }

    // Clicks Confirm and answers the boxes it raises; returns what they showed.
    QVector<ModalRecord> confirm()
    {
        ModalAnswerer answerer;
        QTest::mouseClick(okButton(), Qt::LeftButton);
        return answerer.seen();
    }

    // Servers are started once and kept for the following tests; a test that stopped or
    // replaced one gets a fresh standard one for the next test.
    void setUp(bool withPulse, bool withJack)
    {
        initAppResources();
        if (withPulse && !(pulse && pulse->isRunning() && pulseIsStandard)) {
            pulse.reset();
            pulse = startedPulse();
            QVERIFY(pulse);
            pulseIsStandard = true;
        }
        if (withJack && !(jack && jack->isRunning() && jackIsStandard)) {
            jack.reset();
            jack = startedJack();
            QVERIFY(jack);
            jackIsStandard = true;
        }
        // Both servers answer RtAudio before the dialog looks at them.
        if (withPulse)
            QVERIFY(deviceNumber(Desktop, sinkA) >= 0);
        if (withJack)
            QVERIFY(deviceNumber(LowLatency, jackDevice) >= 0);
        openDialog();
    }

    // A dialog on default settings, as a new user's first start has them.
    void openDialog()
    {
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
    }

    // A JACK server started with other driver options, for this test only.
    void replaceJack(const QStringList &driverArguments)
    {
        jack.reset();
        jackIsStandard = false;
        jack = startedJack(driverArguments);
        QVERIFY(jack);
    }

    // A PulseAudio daemon whose sinks have another channel count, for this test only.
    void replacePulse(int sinkChannels)
    {
        pulse.reset();
        pulseIsStandard = false;
        pulse = startedPulse(sinkChannels);
        QVERIFY(pulse);
    }

    void stopServers()
    {
        jack.reset();
        pulse.reset();
    }

    bool jackIsStandard = false;
    bool pulseIsStandard = false;
};
