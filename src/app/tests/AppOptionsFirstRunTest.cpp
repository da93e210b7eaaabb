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
        pulse = std::make_unique<PulseServer>(sinkA, sinkB);
        QVERIFY2(pulse->start(), pulse->log().constData());
        jack = std::make_unique<JackDummyServer>(44100, 512);
        QVERIFY2(jack->start(), jack->log().constData());
        QFile::remove(AppSettings().fileName());
    }

    void cleanup()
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
        bool drove = false;
        MainWindow *w = nullptr;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (welcome.isEmpty()) {
                    welcome = box->text();
                    QTimer::singleShot(0, box->button(QMessageBox::Ok), &QAbstractButton::click);
                }
            } else if (w && modal == w->options && !drove) {
                drove = true;
                QTimer::singleShot(0, w->options, [&] {
                    AppOptions *dialog = w->options;
                    auto *inputs = dialog->findChild<QTreeWidget *>(QStringLiteral("audioDeviceInpList"));
                    auto *outputs = dialog->findChild<QTreeWidget *>(QStringLiteral("audioDeviceOutList"));
                    pressRow(inputs, deviceRow(inputs, api, input));
                    pressRow(outputs, deviceRow(outputs, api, output));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("okBtn")), Qt::LeftButton);
                    if (dialog->isVisible())
                        dialog->reject();
                });
            }
        });
        user.start();

        w = new MainWindow(QLocale::Portuguese);
        QCOMPARE(w->uiState, int(MainWindow::UI_NO_DEVICE));
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_READY), 20000);
        user.stop();
        QVERIFY(welcome.startsWith(QStringLiteral("Bem vindo ao Kalvoro.")));
        QCOMPARE(w->settings->apiNumber, api);
        QCOMPARE(w->audioOps->apiNumber, api);
        QVERIFY(!w->settings->firstExecution);

        w->start_feedback();
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_RUNNING), 10000);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        w->stop_audio();
        QTRY_COMPARE_WITH_TIMEOUT(w->uiState, int(MainWindow::UI_READY), 10000);

        {
            ModalAnswerer answerer({QStringLiteral("Sim")});
            w->close();
            QCOMPARE(answerer.seen().size(), 1);
        }
        delete w;

        // The next start finds the confirmed devices and opens them without a message.
        ModalAnswerer answerer;
        w = new MainWindow(QLocale::Portuguese);
        QCOMPARE(w->startupMessage, QString());
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
        QCOMPARE(w->settings->apiNumber, api);
        QCOMPARE(w->settings->playBackDeviceName(), input);
        QCOMPARE(w->settings->recordDeviceName(), output);
        QCOMPARE(w->audioOps->inputDeviceId, deviceNumber(api, input));
        QCOMPARE(w->audioOps->outputDeviceId, deviceNumber(api, output));
        QTest::qWait(200);
        QCOMPARE(answerer.seen().size(), 0);
        delete w;
    }
};

QTEST_MAIN(AppOptionsFirstRunTest)
#include "AppOptionsFirstRunTest.moc"
