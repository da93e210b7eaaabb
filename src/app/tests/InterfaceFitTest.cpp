// What the eye sees of the fixed forms on this platform: every text whole in its widget with the
// fonts the installer brings, and the program's icon in all its sizes.

#include <QtTest>

#include <QFontDatabase>
#include <QFontInfo>

#include "AppOptions.h"
#include "AppResources.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "InterfaceLook.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "TextFit.h"
#include "escalaFreq.h"
#include "ui_guiAppClass.h"

#include "Config.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "ui_HelpDialogLibObjAssistant.h"
#include "ui_MainWindowLibObjAssistant.h"
#include "ui_TabbedBrowserLibObjAssistant.h"
#include "ui_TopicChooserLibObjAssistant.h"

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace MainWindowTesting;

namespace {

// The value fields show the widest values their sliders reach.
const QMap<QString, QStringList> valueFieldTexts = {
    {QStringLiteral("delayValEdit"), {QStringLiteral("40 ms"), QStringLiteral("200 ms")}},
    {QStringLiteral("pitchValEdit"), {QStringLiteral("-100 %"), QStringLiteral("100 %")}},
    {QStringLiteral("volumeValEdit"), {QStringLiteral("0 %"), QStringLiteral("100 %")}},
};

// A help form built on a bare widget of its kind, at the size it was designed for.
template <typename Form, typename Host>
std::function<QWidget *()> helpForm()
{
    return [] {
        auto *host = new Host;
        auto *form = new Form;
        form->setupUi(host);
        // The record goes with its widget.
        QObject::connect(host, &QObject::destroyed, [form] { delete form; });
        return static_cast<QWidget *>(host);
    };
}

const std::vector<std::pair<const char *, std::function<QWidget *()>>> helpForms = {
    {"help window", helpForm<Ui_MainWindowLibObjAssistant, QMainWindow>()},
    {"tabs", helpForm<Ui_TabbedBrowserLibObjAssistant, QWidget>()},
    {"navigation panel", helpForm<Ui_HelpDialogLibObjAssistant, QWidget>()},
    {"topic chooser", helpForm<Ui_TopicChooserLibObjAssistant, QDialog>()},
};

QString report(const QList<TextFit::Fit> &fits)
{
    return TextFit::overflows(fits).join(QLatin1Char('\n'));
}

} // namespace

class InterfaceFitTest : public QObject
{
    Q_OBJECT

    MainWindow *w = nullptr;
    ModalAnswerer *answerer = nullptr;

    QWidget *form(const QString &name) const
    {
        if (name == QLatin1String("main window"))
            return w;
        if (name == QLatin1String("options dialog"))
            return w->options;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        applyInterfaceLook();
        QApplication::setQuitOnLastWindowClosed(false);
        removeSettings();
        answerer = new ModalAnswerer;
        w = new MainWindow(QLocale::Portuguese);
        // First run: the welcome message, then the options dialog, which sets its texts when it
        // opens and, without a device, closes again with a notice.
        QVERIFY(waitForStartupAnswered(*answerer));
    }

    void cleanupTestCase()
    {
        delete w;
        delete answerer;
    }

    // The fit below holds for the fonts CI has, not for whatever stands in on this machine.
    void substitutesAreInstalled_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("replacement");
        for (int i = 0; i < interfaceFontSubstituteCount; ++i)
            QTest::newRow(interfaceFontSubstitutes[i].requested)
                << QString::fromLatin1(interfaceFontSubstitutes[i].requested)
                << QString::fromLatin1(interfaceFontSubstitutes[i].replacement);
    }

    void substitutesAreInstalled()
    {
        QFETCH(QString, requested);
        QFETCH(QString, replacement);
        const QStringList families = QFontDatabase().families();
        QVERIFY2(families.contains(replacement, Qt::CaseInsensitive),
                 qPrintable(replacement + QStringLiteral(" is not installed: run scripts/install-deps.sh")));
        if (families.contains(requested, Qt::CaseInsensitive))
            QSKIP("the requested family itself is installed here");
        QFont font(requested, 8);
        QCOMPARE(QFontInfo(font).family(), QFontInfo(QFont(replacement, 8)).family());
        QCOMPARE(QFontInfo(font).style(), QFontInfo(QFont(replacement, 8)).style());
    }

    void textsFit_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::newRow("main window") << QStringLiteral("main window");
        QTest::newRow("options dialog") << QStringLiteral("options dialog");
    }

    void textsFit()
    {
        QFETCH(QString, formName);
        const QList<TextFit::Fit> fits = TextFit::collect(form(formName), valueFieldTexts);
        QVERIFY(fits.size() > 10);
        QVERIFY2(TextFit::overflows(fits).isEmpty(), qPrintable(report(fits)));
    }

    // The widgets whose texts lost their ends with the desktop's default fonts: each is measured
    // by the walk above and fits.
    void widgetsThatFailedBefore_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("text");
        const QString main = QStringLiteral("main window");
        QTest::newRow("bypass") << main << "bypassCheckBox" << QString::fromUtf8("Bypass do áudio");
        QTest::newRow("frequency method") << main << "fpitchBtn" << QString::fromUtf8("Processamento na frequência");
        QTest::newRow("time method") << main << "tpitchBtn" << QStringLiteral("Processamento no tempo");
        QTest::newRow("delay field") << main << "delayValEdit" << QStringLiteral("200 ms");
        QTest::newRow("pitch field") << main << "pitchValEdit" << QStringLiteral("-100 %");
        QTest::newRow("options button") << main << "optButton" << QString::fromUtf8("Opções");
        const QString options = QStringLiteral("options dialog");
        QTest::newRow("sample rate") << options << "sampleRateLabel" << QStringLiteral("Frequência de amostragem");
        QTest::newRow("buffer size") << options << "bufferSizeLabel" << QStringLiteral("Tamanho do buffer");
        QTest::newRow("buffer count") << options << "nmrBuffersLabel" << QString::fromUtf8("Número de buffers");
        QTest::newRow("auto start") << options << "autoStartCheck" << QStringLiteral("Auto Start");
        QTest::newRow("auto save") << options << "autoSaveCheck" << QStringLiteral("Auto Save");
        QTest::newRow("title") << options << "titleLabel" << QString::fromUtf8("Opções de configuração");
    }

    void widgetsThatFailedBefore()
    {
        QFETCH(QString, formName);
        QFETCH(QString, widget);
        QFETCH(QString, text);
        bool measured = false;
        for (const TextFit::Fit &fit : TextFit::collect(form(formName), valueFieldTexts)) {
            if (fit.widget != widget || fit.text != text)
                continue;
            measured = true;
            QVERIFY2(fit.fits(), qPrintable(fit.describe()));
        }
        QVERIFY2(measured, qPrintable(widget + QStringLiteral(" was not measured")));
    }

    // The label rows under the plots, in the substitute for their Verdana: every label inside
    // its row and apart from its neighbours, at each rate the options offer.
    void plotScaleLabelsStayApart_data()
    {
        QTest::addColumn<int>("rate");
        for (int rate : {11025, 22050, 32000, 44100})
            QTest::newRow(qPrintable(QString::number(rate))) << rate;
    }

    void plotScaleLabelsStayApart()
    {
        QFETCH(int, rate);
        w->audioOps->sampleRate = rate;
        w->plots->configureScales();
        const QFontMetrics metrics(QFont(QStringLiteral("Verdana"), 7, 50, false));
        for (escalaFreq *scale : {w->plots->timeScale, w->plots->specScale}) {
            int previousRight = -1000;
            for (const escalaFreq::Label &label : scale->labels()) {
                const int right = label.x + metrics.horizontalAdvance(label.text);
                const QString where = QStringLiteral("\"%1\" at %2..%3 of %4").arg(label.text).arg(label.x).arg(right).arg(scale->width());
                QVERIFY2(label.x >= 0 && right <= scale->width(), qPrintable(where));
                QVERIFY2(label.x >= previousRight + 2, qPrintable(where));
                previousRight = right;
            }
        }
    }

    // The help browser's forms, laid out and shown in the help catalogue's Portuguese, as the
    // help window shows them.
    void helpFormsTextsFit_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(helpForms.size()); ++i)
            QTest::newRow(helpForms[i].first) << i;
    }

    void helpFormsTextsFit()
    {
        QFETCH(int, row);
        const std::function<QWidget *()> build = helpForms[row].second;
        initHelpResources();
        QTranslator catalogue;
        QVERIFY(catalogue.load(QStringLiteral(":/davirurad/assistant/assistant_pt")));
        QCoreApplication::installTranslator(&catalogue);
        std::unique_ptr<QWidget> form(build());
        QCoreApplication::removeTranslator(&catalogue);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The help window's own texts are in its menus and tool bars, which size themselves.
        const QList<TextFit::Fit> fits = TextFit::collectShownPages(form.get());
        QVERIFY2(TextFit::overflows(fits).isEmpty(), qPrintable(report(fits)));
    }

    // The help browser's window font of 11 points, chosen in its font dialog or stored by an
    // earlier run, is for the help's windows: the program's own windows keep the font their
    // fixed forms were laid out for.
    void textsFitWithAHelpWindowFont_data()
    {
        QTest::addColumn<QString>("formName");
        QTest::addColumn<bool>("stored");
        for (const char *name : {"main window", "options dialog"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, font chosen in the help").arg(name))) << name << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, font stored by the help").arg(name))) << name << true;
        }
    }

    void textsFitWithAHelpWindowFont()
    {
        QFETCH(QString, formName);
        QFETCH(bool, stored);
        QFont helpFont = QApplication::font();
        helpFont.setPointSize(11);
        QSettings().clear();
        if (stored) {
            QSettings settings;
            settings.setValue(QStringLiteral("4.3/windowfont"), helpFont);
            settings.setValue(QStringLiteral("4.3/usewindowfont"), true);
        }
        QTemporaryDir docs;
        const QByteArray profile = QFile::encodeName(HelpDocTree::writeProfile(docs.path(), QStringLiteral("fit")));
        w->helpLauncher->loadProfile(profile.constData(), QLocale::Portuguese);
        QWidget *help = assistantLib::helpWindowWidget();
        QVERIFY(help);
        if (!stored) {
            // The dialog is accepted here, as the user does; the start-up's answerer would
            // cancel it.
            delete answerer;
            answerer = nullptr;
            assistantLib::Config::current->fontSettings.windowFont = helpFont;
            assistantLib::Config::current->fontSettings.useWindowFont = true;
            // The window's deferred set-up connects its actions.
            QVERIFY(QMetaObject::invokeMethod(help, "setup"));
            whenModal<QDialog>([](QDialog *dialog) { dialog->accept(); });
            help->findChild<QAction *>(QStringLiteral("actionEditFont_Settings"))->trigger();
        }
        QCOMPARE(help->font().pointSize(), 11);

        const QList<TextFit::Fit> fits = TextFit::collect(form(formName), valueFieldTexts);
        QVERIFY(fits.size() > 10);
        QVERIFY2(TextFit::overflows(fits).isEmpty(), qPrintable(report(fits)));
        assistantLib::closeHelpBrowser();
        QSettings().clear();
    }

    void windowAndApplicationHaveTheFullIcon()
    {
        const QList<QSize> sizes{QSize(16, 16), QSize(32, 32), QSize(48, 48)};
        QCOMPARE(QApplication::windowIcon().availableSizes(), sizes);
        QCOMPARE(w->windowIcon().availableSizes(), sizes);
        QCOMPARE(w->options->windowIcon().availableSizes(), sizes);
    }
};

QTEST_MAIN(InterfaceFitTest)
#include "InterfaceFitTest.moc"
