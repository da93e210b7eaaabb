// The compiled-in pictures and translations, and the main window form built from them.

#include "AppResources.h"
#include "ui_guiAppClass.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QTranslator>

// Qt Test runs these private slots in the order they are declared, each data function just before
// its test, so every row of a data function becomes a separate test case that is reported under
// its row name.
class ResourcesFormTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so every later test can read the compiled-in pictures and
    // translations that this call registers.
    void initTestCase() { initAppResources(); }

    void picturesLoadAtTheirSizes_data();
    void picturesLoadAtTheirSizes();
    void applicationIconHasThreeSizes();
    void translationsLoad();
    void englishCoversTheWindowAndTheOptions_data();
    void englishCoversTheWindowAndTheOptions();

    void formBuildsTheFramesTheWindowFills();
    void formControlsAndTexts();
    void formTextsFollowTheInstalledTranslation();
};

// One row per picture with the size it must decode to; rows named by their path report that path
// on failure.
void ResourcesFormTest::picturesLoadAtTheirSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    // The paths exactly as the program writes them (some without the slash after the colon).
    const QSize button(81, 24), icon(16, 16);
    // The seven play and stop button states share one size, 81 x 24, which is also the size of
    // playBtnFrame and stopBtnFrame in the form test below.
    for (const char *p : {":/image/play-enable.png", ":/image/play-disable.png", ":/image/play-over.png",
                          ":/image/play-active.png", ":/image/stop-enable.png", ":/image/stop-over.png",
                          ":/image/stop-disable.png"})
        QTest::newRow(p) << QString(p) << button;
    QTest::newRow("expand") << ":/image/expand.png" << QSize(11, 11);
    QTest::newRow("collapse") << ":/image/collapse.png" << QSize(11, 11);
    QTest::newRow("timeplot") << ":/image/timeplot.png" << QSize(489, 130);
    QTest::newRow("specplot") << ":/image/specplot.png" << QSize(489, 130);
    QTest::newRow("innerplot") << ":/image/innerplot.png" << QSize(446, 92);
    QTest::newRow("footer") << ":/image/orvennacopyright.png" << QSize(179, 27);
    // These icons mix ":/image" and ":image" spellings, and both forms must resolve to the same
    // resource tree.
    for (const char *p : {":/image/help/help_16x16.png", ":/image/options_16x16.png",
                          ":image/appicons/kalvoro_16x16.png", ":image/systemtray/restore-tray.png",
                          ":image/systemtray/play-tray.png", ":image/systemtray/stop-tray.png",
                          ":image/systemtray/bypassenable-tray.png", ":image/systemtray/bypassdisable-tray.png",
                          ":/image/options/warningexpand.png", ":/image/options/warningcollapse.png"})
        QTest::newRow(p) << QString(p) << icon;
    // Unlike the other tray icons, the close icon is 32 x 32, and it is listed once under each
    // spelling.
    QTest::newRow("close") << ":/image/systemtray/close-tray.png" << QSize(32, 32);
    QTest::newRow("close, as the tray writes it") << ":image/systemtray/close-tray.png" << QSize(32, 32);
    QTest::newRow("options logo") << ":/image/options/logo-som.png" << QSize(80, 86);
}

void ResourcesFormTest::picturesLoadAtTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    // A path that does not resolve or does not decode gives a null image, and QVERIFY2 then prints
    // the path.
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    // Drawn pictures, not blank squares: more than a handful of distinct colours.
    QSet<QRgb> colours;
    // Counts distinct ARGB values over every pixel; an 81 x 24 button gives 1944 pixels, of which
    // more than four colours must differ.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() > 4, qPrintable(QString::number(colours.size())));
}

void ResourcesFormTest::applicationIconHasThreeSizes()
{
    const QIcon icon = applicationIcon();
    // The list comparison is exact, so the three sizes must come back in this order and with no
    // extra size.
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
    QCOMPARE(icon.pixmap(32, 32).size(), QSize(32, 32));
}

void ResourcesFormTest::translationsLoad()
{
    QTranslator portuguese;
    // An empty result from translate means no translation is present, so Qt shows the Portuguese
    // source text unchanged.
    QVERIFY(portuguese.load(QStringLiteral(":translations/translations/kalvoro_pt")));
    // The Portuguese catalogue carries no translations: the source texts show as written.
    QCOMPARE(portuguese.translate("guiAppClass", "Atraso"), QString());
    QCOMPARE(portuguese.translate("MainWindow", "Sair"), QString());

    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":translations/translations/kalvoro_en")));
    QVERIFY(!english.isEmpty());

    QTranslator missing;
    // For a catalogue that does not exist, load returns false rather than giving an empty
    // translator.
    QVERIFY(!missing.load(QStringLiteral(":translations/translations/kalvoro_xx")));
}

void ResourcesFormTest::englishCoversTheWindowAndTheOptions_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("english");
    // Each row holds the tr() context, the Portuguese source and the expected English. fromUtf8
    // keeps the accented sources intact, and the spaces around the options title are part of its
    // key.
    QTest::newRow("form") << "guiAppClass" << QString::fromUtf8("Parâmetros de biofeedback") << "Biofeedback parameters";
    QTest::newRow("form button") << "guiAppClass" << "Sair" << "Exit";
    QTest::newRow("options") << "AppOptions" << "Cancelar" << "Cancel";
    QTest::newRow("options title") << "AppOptions" << QString::fromUtf8("  Outras opções  ") << "  Other options  ";
    QTest::newRow("window") << "MainWindow" << QString::fromUtf8("Modificação de linguagem") << "Change Language";
}

void ResourcesFormTest::englishCoversTheWindowAndTheOptions()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, english);
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":translations/translations/kalvoro_en")));
    // Both context and source must be passed as UTF-8 bytes to match the keys stored in the
    // catalogue.
    QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), english);
}

void ResourcesFormTest::formBuildsTheFramesTheWindowFills()
{
    QMainWindow window;
    Ui_guiAppClass ui;
    // No translator is installed here, so setupUi leaves every text in the Portuguese source.
    ui.setupUi(&window);

    QCOMPARE(window.objectName(), QStringLiteral("guiAppClass"));
    QCOMPARE(window.windowTitle(), QString());
    QCOMPARE(window.centralWidget(), ui.centralwidget);
    // The minimum and maximum widths are both 514, which fixes the width; only the height can
    // vary, between 100 and 900.
    QCOMPARE(window.size(), QSize(514, 577));
    QCOMPARE(window.minimumSize(), QSize(514, 100));
    QCOMPARE(window.maximumSize(), QSize(514, 900));

    // Frames that receive the meters, the picture buttons, the toggles and the plots.
    QCOMPARE(ui.frameLeftScale->geometry(), QRect(93, 80, 138, 4));
    QCOMPARE(ui.frameRightScale->geometry(), QRect(230, 80, 138, 4));
    QCOMPARE(ui.frameVScale->geometry(), QRect(93, 130, 275, 4));
    QCOMPARE(ui.playBtnFrame->geometry(), QRect(20, 166, 81, 24));
    QCOMPARE(ui.stopBtnFrame->geometry(), QRect(100, 166, 81, 24));
    QCOMPARE(ui.copyright->geometry(), QRect(155, 4, 179, 27));
    for (QWidget *toggle : {ui.timeExpandBtnFrame, ui.spectralExpandBtnFrame}) {
        QCOMPARE(toggle->size(), QSize(11, 11));
        QCOMPARE(toggle->cursor().shape(), Qt::PointingHandCursor);
    }
    for (QFrame *box : {ui.timePlotBox, ui.specPlotBox}) {
        QCOMPARE(box->minimumSize(), QSize(489, 130));
        QCOMPARE(box->maximumSize(), QSize(489, 130));
        QCOMPARE(box->parentWidget(), ui.centralwidget);
    }

    // Laid out, the page stacks the rows top to bottom and both plot panels fit the width.
    window.show();
    // Layouts place their children only once the window is shown. The height stays at 577 because
    // it lies inside the height limits.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.height(), 577);
    QVERIFY(ui.paramGroupBox->y() > ui.paramsFrame->y());
    QVERIFY(ui.timePlotBox->y() > ui.timeFrame->y());
    QVERIFY(ui.spectralFrame->y() > ui.timePlotBox->y());
    QVERIFY(ui.footerFrame->y() > ui.specPlotBox->y());
    QCOMPARE(ui.timePlotBox->size(), QSize(489, 130));
    // right() is left plus width minus one, so the plot ends inside the window's width.
    QVERIFY(ui.timePlotBox->geometry().right() < window.width());
}

void ResourcesFormTest::formControlsAndTexts()
{
    QMainWindow window;
    Ui_guiAppClass ui;
    ui.setupUi(&window);

    // The delay slider runs from 40 to 200; the midDelay label checked later reads 120, the
    // midpoint (40 + 200) / 2.
    QCOMPARE(ui.delaySlider->minimum(), 40);
    QCOMPARE(ui.delaySlider->maximum(), 200);
    QCOMPARE(ui.delaySlider->value(), 60);
    QCOMPARE(ui.delaySlider->singleStep(), 5);
    QCOMPARE(ui.pitchSlider->minimum(), -100);
    QCOMPARE(ui.pitchSlider->maximum(), 100);
    QCOMPARE(ui.volumeSlider->maximum(), 100);
    QCOMPARE(ui.delaySlider->palette().color(QPalette::Active, QPalette::Highlight), QColor(147, 160, 112));
    for (QLineEdit *field : {ui.delayValEdit, ui.pitchValEdit, ui.volumeValEdit}) {
        // The three value fields are disabled and centred, so they show slider values without
        // accepting input.
        QVERIFY(!field->isEnabled());
        QCOMPARE(field->alignment(), Qt::AlignCenter);
    }
    // With this buddy, the delay label's mnemonic moves focus to the slider.
    QCOMPARE(ui.delayLabel->buddy(), ui.delaySlider);
    QCOMPARE(ui.pitchSlider->toolTip(), QStringLiteral("Modificar pitch"));
    QCOMPARE(ui.fpitchBtn->text(), QString::fromUtf8("Processamento na frequência"));
    QVERIFY(ui.fpitchBtn->font().bold());
    QCOMPARE(ui.fpitchBtn->font().pointSize(), 7);
    // The label reads -50, halfway between the pitch slider's minimum of -100 and zero.
    QCOMPARE(ui.midPitchL->text(), QStringLiteral("-50"));
    QCOMPARE(ui.helpButton->toolTip(), QString());

    // The help, options and close buttons share one size and one icon size, and each must have an
    // icon.
    for (QPushButton *b : {ui.helpButton, ui.optButton, ui.closeButton}) {
        QVERIFY(!b->icon().isNull());
        QCOMPARE(b->iconSize(), QSize(12, 12));
        QCOMPARE(b->size(), QSize(75, 27));
    }
}

void ResourcesFormTest::formTextsFollowTheInstalledTranslation()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(":translations/translations/kalvoro_en")));
    // Installed before setupUi, so the tr() calls made while building the form return English.
    // QApplication does not own the translator, which is why it is removed before this local goes
    // out of scope.
    QApplication::installTranslator(&english);

    QMainWindow window;
    Ui_guiAppClass ui;
    ui.setupUi(&window);
    QCOMPARE(ui.paramsBoxLabel->text(), QStringLiteral("Biofeedback parameters"));
    QCOMPARE(ui.optButton->text(), QStringLiteral("Options"));
    // Numbers have no entry in the catalogue and stay as written.
    QCOMPARE(ui.midDelay->text(), QStringLiteral("120"));

    QApplication::removeTranslator(&english);
    // Once the translator is removed, retranslateUi fetches every text again and gets back the
    // Portuguese sources.
    ui.retranslateUi(&window);
    QCOMPARE(ui.paramsBoxLabel->text(), QString::fromUtf8("Parâmetros de biofeedback"));
}

// The widgets and the translator installation need the application object that this main creates.
// The moc include is required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ResourcesFormTest)
#include "ResourcesFormTest.moc"
