// The main window's custom events: only the newest event of a type acts, with the values the
// window holds when it arrives; the held delay slider posts nothing until it is released.

#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

#include "AppResources.h"
#include "AppSettings.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "Evento.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "nivelAudio.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

// Sees every pitch event before the window does (the filter installed last runs first) and
// tells from the value field whether the window acted on the one before.
class PitchWatch : public QObject
{
public:
    explicit PitchWatch(MainWindow *window) : w(window) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(Evento::EV_PITCH)) {
            countActed();
            ++delivered;
        }
        return false;
    }

    // The field is emptied before each event. A non-empty field therefore means the last delivered
    // pitch event wrote to it.
    void countActed()
    {
        if (!w->ui->pitchValEdit->text().isEmpty())
            ++acted;
        w->ui->pitchValEdit->clear();
    }

    MainWindow *w;
    // Counts every pitch event that was delivered, whether or not the window acted on it.
    int delivered = 0;
    // Counts the deliveries after which the field had been written, that is, the events the window
    // acted on.
    int acted = 0;
};

} // namespace

class MainWindowEventsTest : public QObject
{
    Q_OBJECT

    MainWindow *w = nullptr;
    ModalAnswerer *answerer = nullptr;

private slots:
    void initTestCase()
    {
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        // Removing the settings makes the window start as on a first run. The answerer must exist
        // before the window so that it can answer the start-up boxes.
        removeSettings();
        answerer = new ModalAnswerer;
        w = new MainWindow(QLocale::Portuguese);
        // First run: the welcome message, then the options dialog, both answered.
        QVERIFY(waitForStartupAnswered(*answerer));
        w->set_ui_state(MainWindow::UI_READY);
        // Flushes whatever set_ui_state posted, so each test starts with no pending events.
        QCoreApplication::sendPostedEvents();
    }

    void cleanupTestCase()
    {
        delete w;
        delete answerer;
    }

    void tenPitchChangesApplyOnce()
    {
        // Filters installed last run first, so this one sees each event before the window does. It
        // returns false, so every event still reaches the window. Each pitch event first credits
        // the event before it, then clears the field, so the next check sees only what that event
        // wrote.
        PitchWatch watch(w);
        qApp->installEventFilter(&watch);
        // The field starts empty, so the first delivered event's check counts nothing before it.
        w->ui->pitchValEdit->clear();
        const int before = Evento::lastSerial[Evento::EV_PITCH];
        for (int i = 1; i <= 10; ++i)
            w->ui->pitchSlider->setValue(-5 * i);
        // Each slider move posts one event. Ten moves advance the serial by ten, modulo
        // SerialModulus.
        QCOMPARE(Evento::lastSerial[Evento::EV_PITCH], (before + 10) % Evento::SerialModulus);
        QCOMPARE(w->pitch, -50);
        // The handler reads the window's value when the event arrives, not when it was posted.
        w->pitch = -100;
        QCoreApplication::sendPostedEvents();
        // No later event comes to credit the last delivery, so it is counted by hand here.
        watch.countActed();
        qApp->removeEventFilter(&watch);

        QCOMPARE(watch.delivered, 10);
        QCOMPARE(watch.acted, 1);
        // Only the newest event acts, and it reads pitch −100 at delivery. The test expects that
        // to give a ratio of −1, a full down meter, an empty up meter and a chain factor of −0.5.
        QCOMPARE(w->pitchRatio, -1.0f);
        QCOMPARE(w->pitchDownMeter->value, 1.0f);
        QCOMPARE(w->pitchUpMeter->value, 0.0f);
        QCOMPARE(w->effectChain->pitchFactor.load(), -0.5f);
    }

    void pitchShowsInFieldAndMeters_data()
    {
        QTest::addColumn<int>("pitch");
        QTest::addColumn<QString>("field");
        QTest::addColumn<float>("down");
        QTest::addColumn<float>("up");
        // A negative pitch fills only the down meter and a positive one only the up meter. For
        // example, −50 gives 0.5 down and 100 gives 1.0 up.
        QTest::newRow("-50") << -50 << QStringLiteral("-50 %") << 0.5f << 0.0f;
        QTest::newRow("0") << 0 << QStringLiteral("0 %") << 0.0f << 0.0f;
        QTest::newRow("100") << 100 << QStringLiteral("100 %") << 0.0f << 1.0f;
    }

    void pitchShowsInFieldAndMeters()
    {
        QFETCH(int, pitch);
        QFETCH(QString, field);
        QFETCH(float, down);
        QFETCH(float, up);
        w->update_pitch(pitch);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->ui->pitchValEdit->text(), field);
        QCOMPARE(w->pitchDownMeter->value, down);
        QCOMPARE(w->pitchUpMeter->value, up);
    }

    void heldDelaySliderPostsOnlyOnRelease()
    {
        QSlider *slider = w->ui->delaySlider;
        slider->setValue(60);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->effectChain->delayMs.load(), 60.0f);

        const int before = Evento::lastSerial[Evento::EV_DELAY];
        // While the slider is held down, value changes update the field but post no delay event.
        // Releasing it posts exactly one.
        slider->setSliderDown(true);
        slider->setValue(100);
        slider->setValue(150);
        // The field follows the drag; the ring keeps its delay.
        QCOMPARE(w->ui->delayValEdit->text(), QStringLiteral("150 ms"));
        QCOMPARE(Evento::lastSerial[Evento::EV_DELAY], before);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->effectChain->delayMs.load(), 60.0f);

        slider->setSliderDown(false);
        QCOMPARE(Evento::lastSerial[Evento::EV_DELAY], before + 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->delayMs, 150.0f);
        QCOMPARE(w->effectChain->delayMs.load(), 150.0f);
        // The expected counts fit (delay − 40) ms at 22050 Hz. Here 150 ms gives 110 ms × 22.05 ≈
        // 2426, and the check allows one sample either way.
        QVERIFY(std::abs(w->effectChain->delaySamples.load() - 2426) <= 1);
    }

    void delayToSamples_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("samples");
        QTest::newRow("below the minimum") << 20 << 0;
        QTest::newRow("the minimum") << 40 << 0;
        // At 200 ms, 160 ms × 22.05 gives 3528. At 40 ms or below the count is 0.
        QTest::newRow("the maximum at 22050 Hz") << 200 << 3528;
    }

    void delayToSamples()
    {
        QFETCH(int, delay);
        QFETCH(int, samples);
        // A value the handler never produces, so a row expecting 0 proves the handler wrote the
        // field.
        w->effectChain->delaySamples = 77;
        w->delay = delay;
        w->update_delay_released();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->effectChain->delaySamples.load(), samples);
    }

    void staleEventIsDropped()
    {
        w->update_volume(30);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->ui->volumeValEdit->text(), QStringLiteral("30 %"));

        Evento older(Evento::EV_VOLUME);
        // Built after older, newer takes the later serial, so older is no longer the newest of its
        // type.
        Evento newer(Evento::EV_VOLUME);
        QVERIFY(!older.isNewest());
        w->volume = 77;
        // sendEvent delivers at once, so the stale event is tested without any queue. It must
        // leave the field and the gain untouched, even though volume changed to 77.
        QCoreApplication::sendEvent(w, &older);
        QCOMPARE(w->ui->volumeValEdit->text(), QStringLiteral("30 %"));
        QCOMPARE(w->audioOps->targetGain.load(), 0.3f);

        QCoreApplication::sendEvent(w, &newer);
        QCOMPARE(w->ui->volumeValEdit->text(), QStringLiteral("77 %"));
        QCOMPARE(w->audioOps->targetGain.load(), 0.77f);
        QCOMPARE(w->volumeMeter->value, 0.77f);
    }

    void serialsCountPerTypeAndWrap()
    {
        // A type no one has used starts at 1; the count wraps after 9999.
        const int unused = 2150;
        Evento first(unused);
        QCOMPARE(first.serial, 1);
        // The next serial is (lastSerial + 1) modulo SerialModulus, which here is 0. Once it is
        // taken, the earlier event stops being the newest.
        Evento::lastSerial[unused] = Evento::SerialModulus - 1;
        Evento wrapped(unused);
        QCOMPARE(wrapped.serial, 0);
        QVERIFY(wrapped.isNewest());
        QVERIFY(!first.isNewest());
    }

    void bypassFromTrayTogglesOnce()
    {
        w->set_ui_state(MainWindow::UI_RUNNING);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w->bypass);

        w->update_tray_bypass();
        // The handler's setChecked runs update_bypass again with the same value.
        QCoreApplication::sendPostedEvents();
        // The second flush delivers the event posted by that repeated update_bypass. Without it,
        // the checks below would run with that event still pending.
        QCoreApplication::sendPostedEvents();
        QVERIFY(w->bypass);
        QVERIFY(w->ui->bypassCheckBox->isChecked());
        QVERIFY(!w->ui->pitchSlider->isEnabled());
        QVERIFY(w->audioOps->bypass.load());
        QCOMPARE(w->bypassAction->text(), QStringLiteral("Desactivar bypass do áudio"));

        w->update_tray_bypass();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w->bypass);
        QVERIFY(!w->ui->bypassCheckBox->isChecked());
        QVERIFY(w->ui->pitchSlider->isEnabled());
        QVERIFY(!w->audioOps->bypass.load());
        QCOMPARE(w->bypassAction->text(), QStringLiteral("Activar bypass do áudio"));

        // Back to ready clears the bypass whatever it was.
        w->update_bypass(true);
        // The bypass event must be handled before the state change, so the state change is what
        // clears it.
        QCoreApplication::sendPostedEvents();
        w->set_ui_state(MainWindow::UI_READY);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!w->bypass);
        QVERIFY(!w->audioOps->bypass.load());
    }
};

// The test functions share one window and run in the order they are declared. Values such as
// volume 30 and the bypass state are set by each test that needs them before it checks them.
QTEST_MAIN(MainWindowEventsTest)
#include "MainWindowEventsTest.moc"
