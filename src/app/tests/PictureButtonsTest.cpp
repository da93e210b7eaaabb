// The picture buttons of the main window and the options dialog, driven by real mouse and
// crossing events: which state they reach, which picture they show, which signals they send.

#include "ActionButton.h"
#include "AppResources.h"
#include "ImageExpand.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Five different pictures, so the one on show can be told apart by its cache key.
const char *const kNormal = ":/image/play-enable.png";
const char *const kDisabled = ":/image/play-disable.png";
const char *const kHover = ":/image/play-over.png";
// The pressed slot takes a picture from another button; all that matters is that its cache key
// differs from the other four.
const char *const kPressed = ":/image/stop-enable.png";
const char *const kActive = ":/image/play-active.png";

// Maps what the label shows to one letter by comparing cache keys with the button's five stored
// pictures. It returns "-" when the label is empty and "?" for a pixmap that matches none of them,
// such as a copy scaled after being stored.
QString shownPicture(const ActionButton &b)
{
    // Taking the pixmap by value still yields the label's own cache key, because QPixmap copies
    // share their data and so their key.
    const QPixmap shown = b.pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return QStringLiteral("-");
    const qint64 key = shown.cacheKey();
    if (key == b.normalPixmap.cacheKey())
        return QStringLiteral("N");
    if (key == b.disabledPixmap.cacheKey())
        return QStringLiteral("D");
    if (key == b.hoverPixmap.cacheKey())
        return QStringLiteral("H");
    if (key == b.pressedPixmap.cacheKey())
        return QStringLiteral("P");
    if (key == b.activePixmap.cacheKey())
        return QStringLiteral("A");
    return QStringLiteral("?");
}

// The same check for the two pictures of an expand toggle, named after the fields they are
// compared with.
QString shownPicture(const ImageExpand &t)
{
    const QPixmap shown = t.pixmap(Qt::ReturnByValue);
    if (shown.isNull())
        return QStringLiteral("-");
    if (shown.cacheKey() == t.firstPixmap.cacheKey())
        return QStringLiteral("first");
    if (shown.cacheKey() == t.secondPixmap.cacheKey())
        return QStringLiteral("second");
    return QStringLiteral("?");
}

// sendEvent delivers at once, so the widget's handler has finished before the next step of a
// sequence runs.
void sendCrossing(QWidget *w, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(w, &event);
}

} // namespace

// QTEST_MAIN runs initTestCase first, then each test slot in declaration order, and runs each
// data-driven slot once per row.
class PictureButtonsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test loads a ":/image/..." picture.
    void initTestCase() { initAppResources(); }

    // By QtTest naming, this table feeds actionButtonSequences: one run per row.
    void actionButtonSequences_data();
    void actionButtonSequences();
    void actionButtonSignalsReachBothSignatures();
    void actionButtonScalesEveryPicture();
    void actionButtonHoverSetsHandCursorOnlyWhenEnabled();

    void imageExpandClicksAlternate();
    void imageExpandWithoutFirstPictureStillReports();
    void imageExpandStateSetByOwner();
    void imageExpandScaledPicturesAppearAtNextChange();
};

void PictureButtonsTest::actionButtonSequences_data()
{
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<bool>("stay");
    QTest::addColumn<QString>("pictures"); // letters of the pictures the button has
    // Space-separated words; the loop in actionButtonSequences maps each word to one event or
    // call, and an unknown word fails the row.
    QTest::addColumn<QString>("steps");
    // In the rows below, 1 goes with a disabled button, 2 with a latched one and 0 with the rest.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shown");
    // Expected count for both actived signatures, which must fire together.
    QTest::addColumn<int>("actived");
    QTest::addColumn<int>("disactived");

    // Plain push button.
    QTest::newRow("hover") << false << false << "NDHPA" << "enter" << 0 << "H" << 0 << 0;
    QTest::newRow("press") << false << false << "NDHPA" << "enter press" << 0 << "P" << 0 << 0;
    // Releasing with the pointer still inside goes back to the hover picture, not the normal one.
    QTest::newRow("click") << false << false << "NDHPA" << "enter press release" << 0 << "H" << 1 << 0;
    QTest::newRow("click and leave") << false << false << "NDHPA" << "enter press release leave" << 0 << "N" << 1 << 0;
    // With no hover picture, the release falls back to the normal one.
    QTest::newRow("click without hover picture") << false << false << "NDPA" << "enter press release" << 0 << "N" << 1 << 0;
    QTest::newRow("hover without hover picture") << false << false << "NDPA" << "enter" << 0 << "N" << 0 << 0;
    // Once disabled, crossings and clicks change neither state nor picture and send no signal.
    QTest::newRow("disabled ignores everything") << false << false << "NDHPA" << "disable enter press release leave" << 1 << "D" << 0 << 0;
    QTest::newRow("setActive outside toggle mode") << false << false << "NDHPA" << "active" << 0 << "N" << 0 << 0;
    QTest::newRow("enable again after disable") << false << false << "NDHPA" << "disable enable" << 0 << "N" << 0 << 0;
    // Without a normal picture, setEnable leaves the button disabled and still showing D.
    QTest::newRow("setEnable without normal picture") << false << false << "DHPA" << "disable enable" << 1 << "D" << 0 << 0;

    // Toggle mode that stays active: the play and stop buttons.
    QTest::newRow("latch") << true << true << "NDHPA" << "enter press release" << 2 << "A" << 1 << 0;
    // The second click neither unlatches nor signals again, so actived stays at 1.
    QTest::newRow("latched ignores clicks") << true << true << "NDHPA" << "press release press release" << 2 << "A" << 1 << 0;
    QTest::newRow("latched ignores crossing") << true << true << "NDHPA" << "press release leave enter" << 2 << "A" << 1 << 0;
    // setActive latches without sending actived.
    QTest::newRow("setActive") << true << true << "NDHPA" << "active" << 2 << "A" << 0 << 0;
    // setEnable clears a latch, so the following enter shows the hover picture again.
    QTest::newRow("active then enable") << true << true << "NDHPA" << "active enable enter" << 0 << "H" << 0 << 0;
    QTest::newRow("disabled then active") << true << true << "NDHPA" << "disable active press release" << 2 << "A" << 0 << 0;
    // With no active picture the click still latches (state 2), but the pressed picture stays and
    // no signal is sent.
    QTest::newRow("no active picture: silent latch") << true << true << "NDHP" << "enter press release" << 2 << "P" << 0 << 0;
    QTest::newRow("no active picture: then inert") << true << true << "NDHP" << "press release leave enter press release" << 2 << "P" << 0 << 0;
    // The stop button has neither a disabled nor a pressed picture.
    QTest::newRow("stop: setDisable changes nothing") << true << true << "NHA" << "disable" << 0 << "N" << 0 << 0;
    QTest::newRow("stop: press shows no pressed picture") << true << true << "NHA" << "enter press" << 0 << "H" << 0 << 0;
    QTest::newRow("stop: click latches") << true << true << "NHA" << "enter press release" << 2 << "A" << 1 << 0;

    // Toggle mode that can be released again.
    QTest::newRow("release again") << true << false << "NDHPA" << "press release press release" << 0 << "H" << 1 << 1;
    // The second click unlatches and sends disactived; without a hover picture the button ends on
    // N.
    QTest::newRow("release again without hover") << true << false << "NDPA" << "press release press release" << 0 << "N" << 1 << 1;
}

void PictureButtonsTest::actionButtonSequences()
{
    QFETCH(bool, toggle);
    QFETCH(bool, stay);
    QFETCH(QString, pictures);
    QFETCH(QString, steps);
    QFETCH(int, state);
    QFETCH(QString, shown);
    QFETCH(int, actived);
    QFETCH(int, disactived);

    // The frame matches the scaled size below and is never shown.
    QWidget frame;
    frame.resize(81, 24);
    auto *b = new ActionButton(&frame);
    // Gives the file only for letters in the row's set, else an empty path. For "NDPA" the hover
    // slot gets an empty string, so the button has no hover picture.
    const auto path = [&](QChar letter, const char *p) { return pictures.contains(letter) ? QString(p) : QString(); };
    b->setPixmaps(path('N', kNormal), path('D', kDisabled), path('H', kHover), path('P', kPressed), path('A', kActive));
    // Scaling replaces the stored pixmaps, so the keys that shownPicture compares against are the
    // scaled ones.
    b->scalePixmaps(81, 24);
    b->toggleMode = toggle;
    b->stayActive = stay;
    // Not shown: the test's own crossing events are then the only ones the button gets.

    QSignalSpy activedInt(b, SIGNAL(actived(int)));
    // The string form of SIGNAL tells the two signatures apart, so each spy counts one of them.
    QSignalSpy activedPlain(b, SIGNAL(actived()));
    QSignalSpy released(b, SIGNAL(disactived()));

    // Splitting on single spaces means a double space gives an empty step, which fails as unknown.
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("enter"))
            sendCrossing(b, QEvent::Enter);
        else if (step == QLatin1String("leave"))
            sendCrossing(b, QEvent::Leave);
        else if (step == QLatin1String("press"))
            QTest::mousePress(b, Qt::LeftButton);
        else if (step == QLatin1String("release"))
            QTest::mouseRelease(b, Qt::LeftButton);
        else if (step == QLatin1String("enable"))
            b->setEnable();
        else if (step == QLatin1String("disable"))
            b->setDisable();
        else if (step == QLatin1String("active"))
            b->setActive();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }

    QCOMPARE(b->state, state);
    QCOMPARE(shownPicture(*b), shown);
    // What the label shows is what the button records as shown.
    QVERIFY(b->pixmap(Qt::ReturnByValue).isNull() || b->currentPixmap.cacheKey() == b->pixmap(Qt::ReturnByValue).cacheKey());
    QCOMPARE(activedInt.count(), actived);
    QCOMPARE(activedPlain.count(), actived);
    // actionId is left untouched here, and every emission must carry 0.
    for (const QList<QVariant> &args : activedInt)
        QCOMPARE(args.value(0).toInt(), 0);
    QCOMPARE(released.count(), disactived);
}

void PictureButtonsTest::actionButtonSignalsReachBothSignatures()
{
    QWidget frame;
    auto *b = new ActionButton(&frame);
    b->setPixmaps(kNormal, kDisabled, kHover, kPressed, kActive);
    // A click must carry this id in the int signature.
    b->actionId = 5;
    QSignalSpy activedInt(b, SIGNAL(actived(int)));
    QSignalSpy activedPlain(b, SIGNAL(actived()));
    int viaLambda = -1;
    // Taking the signal's address compiles only because actived is one function; the plain spy
    // sees the second signature that moc makes for its default argument.
    QObject::connect(b, &ActionButton::actived, b, [&](int i) { viaLambda = i; });

    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(activedInt.count(), 1);
    QCOMPARE(activedInt.at(0).at(0).toInt(), 5);
    QCOMPARE(activedPlain.count(), 1);
    QCOMPARE(viaLambda, 5);

    // Invoking the short form through the meta-object emits the signal with its default value.
    QVERIFY(QMetaObject::invokeMethod(b, "actived"));
    QCOMPARE(activedInt.count(), 2);
    QCOMPARE(activedInt.at(1).at(0).toInt(), 0);
    QCOMPARE(viaLambda, 0);
}

void PictureButtonsTest::actionButtonScalesEveryPicture()
{
    QWidget frame;
    auto *b = new ActionButton(&frame);
    // Empty paths leave the disabled and pressed pixmaps null, and scaling keeps them null.
    b->setPixmaps(kNormal, QString(), kHover, QString(), kActive);
    b->scalePixmaps(40, 12);
    QCOMPARE(b->size(), QSize(40, 12));
    QCOMPARE(b->normalPixmap.size(), QSize(40, 12));
    QCOMPARE(b->hoverPixmap.size(), QSize(40, 12));
    QCOMPARE(b->activePixmap.size(), QSize(40, 12));
    QVERIFY(b->disabledPixmap.isNull());
    QVERIFY(b->pressedPixmap.isNull());
    // Right after scaling, with no event sent, the label already shows the scaled normal picture.
    QCOMPARE(shownPicture(*b), QStringLiteral("N"));

    // A non-positive size means the button's own size.
    b->resize(20, 6);
    // Width 0 makes the whole target the button's own 20 x 6, so the height of 30 is ignored as
    // well.
    b->scalePixmaps(0, 30);
    QCOMPARE(b->normalPixmap.size(), QSize(20, 6));
    QCOMPARE(b->size(), QSize(20, 6));
}

void PictureButtonsTest::actionButtonHoverSetsHandCursorOnlyWhenEnabled()
{
    QWidget frame;
    auto *b = new ActionButton(&frame);
    // No hover picture is given, yet entering still sets the hand cursor.
    b->setPixmaps(kNormal, kDisabled, QString(), QString(), kActive);
    sendCrossing(b, QEvent::Enter);
    // setCursor sets this attribute; unsetCursor clears it, which the disabled case below relies
    // on.
    QVERIFY(b->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);

    b->setDisable();
    sendCrossing(b, QEvent::Enter);
    QVERIFY(!b->testAttribute(Qt::WA_SetCursor));
}

void PictureButtonsTest::imageExpandClicksAlternate()
{
    QWidget frame;
    auto *t = new ImageExpand(&frame);
    // The hand cursor is set on construction, before any picture is given.
    QCOMPARE(t->cursor().shape(), Qt::PointingHandCursor);
    t->setPixmaps(":/image/expand.png", ":/image/collapse.png");
    QCOMPARE(t->state, 0);
    // A new toggle starts in state 0, which shows the second picture.
    QCOMPARE(shownPicture(*t), QStringLiteral("second"));

    QSignalSpy spy(t, &ImageExpand::shownew);
    QTest::mouseClick(t, Qt::LeftButton);
    QCOMPARE(t->state, 1);
    QCOMPARE(shownPicture(*t), QStringLiteral("first"));
    QTest::mouseClick(t, Qt::LeftButton);
    QCOMPARE(t->state, 0);
    QCOMPARE(shownPicture(*t), QStringLiteral("second"));

    QCOMPARE(spy.count(), 2);
    // shownew reports the state before the click: the first click goes from 0 to 1 and sends 0,
    // and the second goes from 1 to 0 and sends 1.
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(1).at(0).toInt(), 1);
}

void PictureButtonsTest::imageExpandWithoutFirstPictureStillReports()
{
    QWidget frame;
    auto *t = new ImageExpand(&frame);
    // With no first picture a click cannot reach state 1, yet each click still emits shownew, with
    // 0 both times.
    t->setPixmaps(QString(), ":/image/collapse.png");
    QSignalSpy spy(t, &ImageExpand::shownew);
    QTest::mouseClick(t, Qt::LeftButton);
    QTest::mouseClick(t, Qt::LeftButton);
    QCOMPARE(t->state, 0);
    QCOMPARE(shownPicture(*t), QStringLiteral("second"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(1).at(0).toInt(), 0);
}

void PictureButtonsTest::imageExpandStateSetByOwner()
{
    QWidget frame;
    auto *t = new ImageExpand(&frame);
    t->setPixmaps(":/image/options/warningexpand.png", ":/image/options/warningcollapse.png");
    QSignalSpy spy(t, &ImageExpand::shownew);
    t->setState(1);
    QCOMPARE(t->state, 1);
    QCOMPARE(shownPicture(*t), QStringLiteral("first"));
    t->setState(0);
    QCOMPARE(t->state, 0);
    QCOMPARE(shownPicture(*t), QStringLiteral("second"));
    // setState changes state and picture but emits no shownew; only clicks do.
    QCOMPARE(spy.count(), 0);

    auto *bare = new ImageExpand(&frame);
    bare->setPixmaps(":/image/expand.png", QString());
    bare->setState(1);
    bare->setState(0); // no second picture: stays in state 1
    QCOMPARE(bare->state, 1);
    QCOMPARE(shownPicture(*bare), QStringLiteral("first"));
}

void PictureButtonsTest::imageExpandScaledPicturesAppearAtNextChange()
{
    QWidget frame;
    auto *t = new ImageExpand(&frame);
    t->setPixmaps(":/image/options/warningexpand.png", ":/image/options/warningcollapse.png");
    t->scalePixmaps(8, 8);
    QCOMPARE(t->size(), QSize(8, 8));
    // Until the next change, the label keeps the picture at its loaded 16 x 16 while the widget is
    // already 8 x 8.
    QCOMPARE(t->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    QTest::mouseClick(t, Qt::LeftButton);
    // The click swaps in the other picture, now scaled to 8 x 8.
    QCOMPARE(t->pixmap(Qt::ReturnByValue).size(), QSize(8, 8));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(PictureButtonsTest)
#include "PictureButtonsTest.moc"
