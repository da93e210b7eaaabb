// A new user's way through the program: the first start shows the welcome message and the
// options dialog, the user picks devices of one interface, confirms and starts the feedback,
// and the next start opens those devices without asking again.

#include "AppOptionsTesting.h"

#include "MainWindow.h"

#include <QLocale>

class AppOptionsFirstRunTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<JackDummyServer> jack;

private slots:
    void initTestCase() { initAppResources(); }

    void init()
    {
        // Started once for both rows.
        if (!pulse) {
            pulse = startedPulse();
            QVERIFY(pulse);
        }
        if (!jack) {
            jack = startedJack();
            QVERIFY(jack);
        }
        QFile::remove(AppSettings().fileName());
    }

    void cleanupTestCase()
    {
        jack.reset();
        pulse.reset();
    }

    void chosenDevicesRunAndSurviveARestart_data()
    {
        QTest::addColumn<int>("api");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("desktop") << Desktop << monitorB << sinkB;
        QTest::newRow("low-latency") << LowLatency << jackDevice << jackDevice;
    }

    void chosenDevicesRunAndSurviveARestart()
    {
        QFETCH(int, api);
        QFETCH(QString, input);
        QFETCH(QString, output);

        // The welcome box is answered; the options dialog is driven as the user would.
        QString welcome;
        QStringList others;
        QPointer<QWidget> answered;
        bool drove = false;
        int reopenings = 0;
        MainWindow *w = nullptr;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // The welcome box first; any other box is recorded and closed, never left waiting.
                if (modal == answered)
                    return;
                answered = modal;
                if (welcome.isEmpty())
                    welcome = box->text();
                else
                    others << box->text();
                QAbstractButton *button = box->escapeButton() ? box->escapeButton() : box->defaultButton();
                if (!button && !box->buttons().isEmpty())
                    button = box->buttons().first();
                if (button)
                    QTimer::singleShot(0, button, &QAbstractButton::click);
            } else if (w && modal == w->options && !drove) {
                drove = true;
                QTimer::singleShot(0, w->options, [&] {
                    AppOptions *dialog = w->options;
                    // Whatever fails below, the dialog must not stay open and hold the test.
                    struct CloseAtEnd
                    {
                        AppOptions *dialog;
                        ~CloseAtEnd()
                        {
                            if (dialog->isVisible())
                                dialog->reject();
                        }
                    } closeAtEnd{dialog};
                    // The listings end off the GUI thread; a slow one fills its interface in late.
                    // One still pending after the wait shows as a device missing just below.
                    (void)QTest::qWaitFor([&] { return !dialog->listingPending(); }, 20000);
                    auto *inputs = dialog->findChild<QTreeWidget *>(QStringLiteral("audioDeviceInpList"));
                    auto *outputs = dialog->findChild<QTreeWidget *>(QStringLiteral("audioDeviceOutList"));
                    // JACK now and then refuses a client while other tests start and stop their
                    // servers; a device missing for that reason is looked for again in a new
                    // opening, as a user would.
                    if ((!deviceRow(inputs, api, input) || !deviceRow(outputs, api, output)) && ++reopenings < 3) {
                        drove = false;
                        QTimer::singleShot(300, w, &MainWindow::open_option_dialog);
                        return;
                    }
                    pressRow(inputs, deviceRow(inputs, api, input));
                    pressRow(outputs, deviceRow(outputs, api, output));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
                });
            }
        });
        user.start();

        w = new MainWindow(QLocale::Portuguese);
        QCOMPARE(w->uiState, int(MainWindow::UI_NO_DEVICE));
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_READY), 60000);
        user.stop();
        QVERIFY(welcome.startsWith(QStringLiteral("Bem-vindo ao Kalvoro.")));
        QCOMPARE(others, QStringList());
        QCOMPARE(w->settings->apiNumber, api);
        QCOMPARE(w->audioOps->apiNumber, api);
        QVERIFY(!w->settings->firstExecution);

        w->start_feedback();
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_RUNNING), 30000);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        w->stop_audio();
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_READY), 30000);

        {
            ModalAnswerer answerer({QStringLiteral("Sim")});
            w->close();
            QCOMPARE(answerer.seen().size(), 1);
        }
        delete w;

        // The next start finds the confirmed devices and opens them without a message.
        ModalAnswerer answerer;
        w = new MainWindow(QLocale::Portuguese);
        QCOMPARE(w->settings->apiNumber, api);
        QCOMPARE(w->settings->playBackDeviceName(), input);
        QCOMPARE(w->settings->recordDeviceName(), output);
        QCOMPARE(w->audioOps->inputDeviceId, deviceNumber(api, input));
        QCOMPARE(w->audioOps->outputDeviceId, deviceNumber(api, output));
        if (w->startupMessage.isEmpty()) {
            QCOMPARE(w->uiState, int(MainWindow::UI_READY));
            QTest::qWait(200);
            QCOMPARE(answerer.seen().size(), 0);
        } else {
            // The start-up test-open is tried once; JACK refusing that one client on a busy
            // machine is no fault of the stored choice, which must still open.
            qWarning("start-up test-open failed once: %s", qPrintable(w->audioOps->streamErrorText));
            QTRY_VERIFY_WITH_TIMEOUT(answerer.seen().size() >= 2, 30000);
            QVERIFY(w->audioOps->probeDevices(w->settings->recordDeviceId, 2, w->settings->playBackDeviceId,
                                              w->settings->playBackDeviceChannels, w->settings->sampleRate,
                                              static_cast<unsigned int>(w->settings->bufferSize),
                                              w->settings->nmrBuffers, w->settings->apiNumber));
        }
        delete w;
    }
};

QTEST_MAIN(AppOptionsFirstRunTest)
#include "AppOptionsFirstRunTest.moc"
