// The level meter, the scale row under the plots and the background picture widget, rendered
// offscreen: what the user would see is read back from the rendered pixels.

#include "AppResources.h"
#include "escalaFreq.h"
#include "nivelAudio.h"
#include "poeImagem.h"

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <qwt_thermo.h>

#include <algorithm>
#include <cmath>

namespace {

// Colour of the meter at a horizontal position (middle row), as rendered with its frame.
QColor meterColour(QWidget &frame, int x)
{
    // grab() paints the frame together with its child meter into a pixmap, so the colour read here
    // is what the screen would show; the middle row of a 4-pixel frame is y = 2.
    return frame.grab().toImage().pixelColor(x, frame.height() / 2);
}

// A colour counts as green only with green above 200 and both other channels under 60; red is the
// mirror test.
bool isGreenish(const QColor &c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }
bool isReddish(const QColor &c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
// Grey means all three channels lie within 8 of each other, and red under 250 keeps near-white,
// unfilled pixels out.
bool isGrey(const QColor &c)
{
    return qAbs(c.red() - c.green()) < 8 && qAbs(c.green() - c.blue()) < 8 && c.red() < 250;
}

} // namespace

// Renders a level meter, a scale row and a background helper offscreen and checks their state and
// pixels: meter tests sample single columns of a grabbed frame, scale tests compare rendered
// images with text drawn independently, and background tests read the palette left behind once the
// helper is deleted.
class LevelScaleBackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot; the background tests later load pictures through
    // ":/image/" resource paths.
    void initTestCase() { initAppResources(); }

    void meterStartsAtTheSmallerEnd_data();
    void meterStartsAtTheSmallerEnd();
    void meterFillsFromZeroWithGreenAtTheRangeStart_data();
    void meterFillsFromZeroWithGreenAtTheRangeStart();
    void meterInactiveThenActiveColours();

    void scaleLabels_data();
    void scaleLabels();
    void scaleFollowsItsOwnersSpan();
    void scalePaintsOnlyWhenHorizontal();
    void scalePaintsEachLabelInItsPlace_data();
    void scalePaintsEachLabelInItsPlace();

    void backgroundStaysAfterTheHelperIsDeleted();
    void backgroundWithWrongPathIsEmpty();
};

// The expected start is the smaller of the two bounds whichever way round they are given, e.g. 3
// and -2 start at -2.
void LevelScaleBackgroundTest::meterStartsAtTheSmallerEnd_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<float>("start");
    QTest::newRow("pitch below zero, 1 to 0") << 1.0 << 0.0 << 0.0f;
    QTest::newRow("pitch above zero, 0 to 1") << 0.0 << 1.0 << 0.0f;
    QTest::newRow("offset range") << 3.0 << -2.0 << -2.0f;
}

// The meter takes its owner's 138 x 4 size for itself and its thermo, is horizontal, and records
// the frame as owner.
void LevelScaleBackgroundTest::meterStartsAtTheSmallerEnd()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(float, start);
    QFrame frame;
    frame.resize(138, 4);
    nivelAudio meter(&frame, min, max);
    QCOMPARE(meter.value, start);
    QCOMPARE(meter.thermo->value(), double(start));
    QCOMPARE(meter.size(), QSize(138, 4));
    QCOMPARE(meter.thermo->size(), QSize(138, 4));
    QVERIFY(meter.horizontal);
    QCOMPARE(meter.owner, &frame);
}

// Pixels are sampled at x = 1, x = 34 (about a quarter of 138) and x = 136, just inside both ends.
void LevelScaleBackgroundTest::meterFillsFromZeroWithGreenAtTheRangeStart_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<float>("level");
    QTest::addColumn<QString>("left");   // what the left end shows: green, red or empty
    QTest::addColumn<QString>("middle"); // a quarter of the width from the left
    QTest::addColumn<QString>("right");

    QTest::newRow("0..1 empty") << 0.0 << 1.0 << 0.0f << "empty" << "empty" << "empty";
    QTest::newRow("0..1 half") << 0.0 << 1.0 << 0.5f << "green" << "filled" << "empty";
    QTest::newRow("0..1 full") << 0.0 << 1.0 << 1.0f << "green" << "filled" << "red";
    // The meter left of the pitch scale's zero: it grows from its right end, red at the left.
    QTest::newRow("1..0 empty") << 1.0 << 0.0 << 0.0f << "empty" << "empty" << "empty";
    QTest::newRow("1..0 half") << 1.0 << 0.0 << 0.5f << "empty" << "empty" << "green";
    QTest::newRow("1..0 full (pitch -100)") << 1.0 << 0.0 << 1.0f << "red" << "filled" << "green";
}

// Each case builds a fresh frame, so no colour or value carries over from an earlier row.
void LevelScaleBackgroundTest::meterFillsFromZeroWithGreenAtTheRangeStart()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(float, level);
    QFETCH(QString, left);
    QFETCH(QString, middle);
    QFETCH(QString, right);

    QFrame frame;
    frame.resize(138, 4);
    nivelAudio meter(&frame, min, max);
    meter.setValue(level);
    QCOMPARE(meter.value, level);

    // "empty" means the palette's Base colour or a lightness above 240; "filled" accepts any pixel
    // that is not empty, of whatever colour.
    const auto check = [&](int x, const QString &expected) {
        const QColor c = meterColour(frame, x);
        const bool empty = c == QColor(frame.palette().color(QPalette::Base)) || c.lightness() > 240;
        if (expected == QLatin1String("empty"))
            return empty;
        if (expected == QLatin1String("green"))
            return isGreenish(c);
        if (expected == QLatin1String("red"))
            return isReddish(c);
        return !empty;
    };
    // On failure the message gives the colour actually seen at that column.
    QVERIFY2(check(1, left), qPrintable(meterColour(frame, 1).name()));
    QVERIFY2(check(34, middle), qPrintable(meterColour(frame, 34).name()));
    QVERIFY2(check(136, right), qPrintable(meterColour(frame, 136).name()));
}

// A wider frame of 275 makes the gradient's ends far apart; x = 1 and x = 273 stay inside the
// border.
void LevelScaleBackgroundTest::meterInactiveThenActiveColours()
{
    QFrame frame;
    frame.resize(275, 4);
    nivelAudio meter(&frame, 0.0, 1.0);
    meter.setValue(1.0f);

    meter.setInactiveColours();
    QVERIFY2(isGrey(meterColour(frame, 1)), qPrintable(meterColour(frame, 1).name()));
    QVERIFY2(isGrey(meterColour(frame, 273)), qPrintable(meterColour(frame, 273).name()));
    // Light grey at the start, dark grey at the end.
    QVERIFY(meterColour(frame, 1).lightness() > meterColour(frame, 273).lightness() + 40);

    // Switching back must keep the value at 1 and bring back green at the start and red at the
    // end.
    meter.setActiveColours();
    QCOMPARE(meter.value, 1.0f);
    QVERIFY(isGreenish(meterColour(frame, 1)));
    QVERIFY(isReddish(meterColour(frame, 273)));
}

// Both rows give nine labels: "0", seven middle values with one decimal, and the span rounded to a
// whole number.
void LevelScaleBackgroundTest::scaleLabels_data()
{
    QTest::addColumn<float>("span");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("spectrum at 22050 Hz")
        << 11.025f << QStringList{"0", "1.0", "2.4", "3.9", "5.3", "6.8", "8.2", "9.6", "11"};
    QTest::newRow("time trace at 22050 Hz")
        << 23.22f << QStringList{"0", "2.5", "5.5", "8.4", "11.4", "14.4", "17.3", "20.3", "23"};
}

void LevelScaleBackgroundTest::scaleLabels()
{
    QFETCH(float, span);
    QFETCH(QStringList, labels);
    QWidget owner;
    escalaFreq scale(&owner, &span);
    QCOMPARE(scale.labelTexts(), labels);
}

// The scale keeps a pointer to the float, so changing span after construction changes the labels
// without any call to the scale.
void LevelScaleBackgroundTest::scaleFollowsItsOwnersSpan()
{
    QWidget owner;
    float span = 11.025f;
    escalaFreq scale(&owner, &span);
    QCOMPARE(scale.labelTexts().last(), QStringLiteral("11"));
    span = 23.22f;
    QCOMPARE(scale.labelTexts().last(), QStringLiteral("23"));
    QCOMPARE(scale.labelTexts().at(1), QStringLiteral("2.5"));
}

void LevelScaleBackgroundTest::scalePaintsOnlyWhenHorizontal()
{
    QWidget owner;
    owner.resize(460, 20);
    float span = 11.025f;
    escalaFreq scale(&owner, &span);
    scale.setGeometry(0, 0, 450, 10);

    // Renders onto white and counts pixels darker than lightness 230, keeping the rightmost such
    // column.
    const auto inkedPixels = [&]() {
        QImage img(scale.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        scale.render(&img);
        int inked = 0, rightmost = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 230) {
                    ++inked;
                    rightmost = qMax(rightmost, x);
                }
        return std::make_pair(inked, rightmost);
    };

    // Before horizontal is set nothing may be painted at all.
    QCOMPARE(inkedPixels().first, 0);
    scale.horizontal = true;
    const auto [inked, rightmost] = inkedPixels();
    QVERIFY(inked > 20);
    // The last label ends at the right edge.
    QVERIFY2(rightmost >= 440, qPrintable(QString::number(rightmost)));
}

// 450 is the main window's width; 301 checks that positions follow the width and are not fixed
// numbers.
void LevelScaleBackgroundTest::scalePaintsEachLabelInItsPlace_data()
{
    QTest::addColumn<float>("span");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("labels");
    const QStringList spectrum{"0", "1.0", "2.4", "3.9", "5.3", "6.8", "8.2", "9.6", "11"};
    const QStringList trace{"0", "2.5", "5.5", "8.4", "11.4", "14.4", "17.3", "20.3", "23"};
    // 450: the scales under the plots of the main window.
    QTest::newRow("spectrum at 22050 Hz") << 11.025f << 450 << spectrum;
    QTest::newRow("time trace at 22050 Hz") << 23.22f << 450 << trace;
    QTest::newRow("spectrum, narrower row") << 11.025f << 301 << spectrum;
}

// What the paint puts on the screen, pixel for pixel: each label drawn alone at the place the
// row gives it (the first 2 pixels in, the middle ones centred on eighths of the width less 6
// pixels and shifted 5 to the right, the last ending at the right edge), in the scale's font and
// grey, and nothing else.
void LevelScaleBackgroundTest::scalePaintsEachLabelInItsPlace()
{
    QFETCH(float, span);
    QFETCH(int, width);
    QFETCH(QStringList, labels);
    QWidget owner;
    owner.resize(width + 10, 20);
    escalaFreq scale(&owner, &span);
    scale.setGeometry(0, 0, width, 10);
    scale.horizontal = true;

    QImage painted(scale.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    scale.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

    // The expected image is drawn with this font, so pixel equality holds only if the scale paints
    // with the same family, size and antialiasing.
    QFont font(QStringLiteral("Verdana"), 7, 50, false);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QFontMetrics metrics(font);
    QVector<int> xs;
    // Worked number for width 450, label 1 "1.0": 444 * 0.125 + 0.5 = 56.0, truncated 56, plus 5
    // gives 61, less half the label's advance truncated; the last label starts at 450 less its
    // advance.
    for (int i = 0; i < labels.size(); ++i) {
        const QString &text = labels.at(i);
        if (i == 0)
            xs << 2;
        else if (i == labels.size() - 1)
            xs << width - metrics.horizontalAdvance(text);
        else
            xs << int(std::trunc((width - 6) * (i * 0.125f) + 0.5f)) + 5 - int(std::trunc(metrics.horizontalAdvance(text) / 2.0));
    }

    QImage expected(scale.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    // Points at the widget's resolution, not at an image's 72 dpi.
    expected.setDotsPerMeterX(qRound(scale.logicalDpiX() / 0.0254));
    expected.setDotsPerMeterY(qRound(scale.logicalDpiY() / 0.0254));
    {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(QColor(145, 145, 145));
        for (int i = 0; i < labels.size(); ++i)
            p.drawText(xs.at(i), 7, labels.at(i));
    }

    // Each label's box widened by one pixel on both sides and clamped to 0..width is compared
    // first, so a failure names the label at fault.
    for (int i = 0; i < labels.size(); ++i) {
        const int left = std::max(0, xs.at(i) - 1);
        const int right = std::min(width, xs.at(i) + metrics.horizontalAdvance(labels.at(i)) + 1);
        QVERIFY2(painted.copy(left, 0, right - left, 10) == expected.copy(left, 0, right - left, 10),
                 qPrintable(QStringLiteral("label %1 \"%2\" at x %3 is not painted as it should be")
                                .arg(i).arg(labels.at(i)).arg(xs.at(i))));
    }
    // The whole-image comparison then catches ink outside every label box.
    QVERIFY2(painted == expected, "the row paints something besides its labels");
}

// The helper is deleted right away: the picture must survive as a texture brush in the frame's
// palette, with no child left behind.
void LevelScaleBackgroundTest::backgroundStaysAfterTheHelperIsDeleted()
{
    QFrame box;
    box.resize(489, 130);
    delete new poeImagem(&box, ":/image/timeplot.png");
    QVERIFY(box.autoFillBackground());
    QCOMPARE(box.children().size(), 0);
    const QBrush brush = box.palette().brush(QPalette::Inactive, QPalette::Window);
    QCOMPARE(brush.style(), Qt::TexturePattern);
    // The texture takes the frame's 489 x 130 size, in the Inactive and Disabled groups as well.
    QCOMPARE(brush.texture().size(), QSize(489, 130));
    QCOMPARE(box.palette().brush(QPalette::Disabled, QPalette::Window).texture().size(), QSize(489, 130));

    // The pixel at the centre (244, 65) of the grabbed frame must equal the same pixel of the
    // picture loaded directly.
    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage picture = QImage(":/image/timeplot.png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.pixelColor(244, 65).rgb(), picture.pixelColor(244, 65).rgb());
}

void LevelScaleBackgroundTest::backgroundWithWrongPathIsEmpty()
{
    // An empty path and a missing resource are both expected to leave no brush while background
    // filling stays switched on.
    for (const char *path : {"", ":/image/no-such-picture.png"}) {
        QFrame box;
        delete new poeImagem(&box, path);
        QVERIFY(box.autoFillBackground());
        QCOMPARE(box.palette().brush(QPalette::Active, QPalette::Window).style(), Qt::NoBrush);
        box.resize(20, 20);
        (void)box.grab(); // painting an empty background must be harmless
    }
}

QTEST_MAIN(LevelScaleBackgroundTest)
#include "LevelScaleBackgroundTest.moc"
