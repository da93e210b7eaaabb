// The topic chooser's answer and the font settings: the font panel's chain of boxes and the
// dialog's read-back, on real fonts of the machine.

#include "Config.h"
#include "FontPanel.h"
#include "FontSettingsDialog.h"
#include "TopicChooser.h"
#include "ModalAnswerer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace assistantLib;

namespace {

// Replaces every entry of the panel's size box with the given sizes, each as its text and as its
// item data, so a size lookup can be tested against a fixed list whatever fonts the machine has.
void fillSizes(FontPanel &panel, const QList<int> &sizes)
{
    panel.sizeBox->clear();
    for (int size : sizes)
        panel.sizeBox->addItem(QString::number(size), size);
}

} // namespace

// Each private slot is one QtTest case; a slot ending in _data supplies the rows that the slot of
// the same name without it runs once per row.
class TopicChooserFontsTest : public QObject
{
    Q_OBJECT

private slots:
    void chooserAnswers_data();
    void chooserAnswers();
    void chooserNamesTheKeyword();

    void closestSize_data();
    void closestSize();
    void noSizeSelectedMeansNinePoints();
    void familyOutsideTheWritingSystemSwitchesIt();
    void unknownFamilyLeavesThePanelAsItWas();
    void familyWithoutStylesAndStyleWithoutSizes();
    void dialogOpensOnTheBrowserPanelAndSwitches();
    void stylesKeepTheRememberedOneOrNone_data();
    void stylesKeepTheRememberedOneOrNone();
    void okWithoutAChangeGivesBackThePresetFont_data();
    void okWithoutAChangeGivesBackThePresetFont();
    void chosenStyleSurvivesOk_data();
    void chosenStyleSurvivesOk();
    void dialogReadBack_data();
    void dialogReadBack();
    void cancelChangesNothing();
};

// Each row gives the titles and links handed to the chooser, the row to select, how the dialog is
// answered and the link expected back; the close, Escape and window-close rows expect an empty
// string.
void TopicChooserFontsTest::chooserAnswers_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");

    const QStringList titles{"Alpha", "Beta", "Gamma"};
    const QStringList links{"file:/a.html", "file:/b.html", "file:/c.html"};
    QTest::newRow("display first") << titles << links << 0 << "display" << "file:/a.html";
    QTest::newRow("display second") << titles << links << 1 << "display" << "file:/b.html";
    QTest::newRow("double-click") << titles << links << 2 << "double-click" << "file:/c.html";
    QTest::newRow("enter on the list") << titles << links << 1 << "enter" << "file:/b.html";
    QTest::newRow("close button") << titles << links << 1 << "close" << "";
    QTest::newRow("escape") << titles << links << 1 << "escape" << "";
    QTest::newRow("window closed") << titles << links << 1 << "window" << "";
    // The row is -1 here, so no row is selected and the list keeps its empty current row.
    QTest::newRow("empty lists") << QStringList() << QStringList() << -1 << "display" << "";
    // Two anchors of one page share its title: each row gives its own link.
    QTest::newRow("same title twice") << QStringList{"Same", "Same"} << QStringList{"file:/1.html", "file:/2.html"}
                                      << 1 << "display" << "file:/2.html";
    QTest::newRow("same title twice, first row")
        << QStringList{"Same", "Same"} << QStringList{"file:/1.html", "file:/2.html"} << 0 << "display"
        << "file:/1.html";
}

// The callback drives the dialog while chooseLink waits in its modal loop; once chooseLink
// returns, the link it gave and the absence of any modal widget are checked.
void TopicChooserFontsTest::chooserAnswers()
{
    QFETCH(QStringList, titles);
    QFETCH(QStringList, links);
    QFETCH(int, row);
    QFETCH(QString, how);
    QFETCH(QString, expected);

    // Set only inside the callback, so a chooser that never opened cannot pass the rows that
    // expect an empty link.
    bool seen = false;
    whenModal<TopicChooser>([&](TopicChooser *dialog) {
        seen = true;
        QListWidget *list = dialog->form.listbox;
        QCOMPARE(list->count(), titles.size());
        // On opening, the first row is current when there are titles, and an empty list has no
        // current row.
        QCOMPARE(list->currentRow(), titles.isEmpty() ? -1 : 0);
        if (row >= 0)
            list->setCurrentRow(row);
        if (how == "display") {
            dialog->form.buttonDisplay->click();
        } else if (how == "double-click") {
            // Item rectangle of the chosen row; clicking at its centre makes the double click land
            // on that item rather than on the empty viewport.
            const QRect rect = list->visualItemRect(list->item(row));
            // A real double click: press and release, then the double-click event.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        } else if (how == "enter") {
            QTest::keyClick(list, Qt::Key_Return);
        } else if (how == "close") {
            dialog->form.buttonCancel->click();
        } else if (how == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        // Whatever the answer, nothing may keep the dialog up.
        QTimer::singleShot(500, dialog, &QDialog::reject);
    });
    // Blocks until the dialog closes; the titles and links are passed in matching order, so row n
    // answers with links[n].
    const QString link = TopicChooser::chooseLink(nullptr, titles, links, "key");
    QVERIFY(seen);
    QCOMPARE(link, expected);
    // A chooser left open or a nested modal would still be reported as the active modal widget
    // here.
    QVERIFY(!QApplication::activeModalWidget());
}

// Built directly rather than through chooseLink, so its fixed look is checked without a modal
// loop.
void TopicChooserFontsTest::chooserNamesTheKeyword()
{
    TopicChooser dialog(nullptr, {"A"}, {"file:/a.html"}, "tempo");
    QCOMPARE(dialog.form.label->text(), QString("Choose a topic for <b>tempo</b>"));
    QCOMPARE(dialog.objectName(), QString("TopicChooserLibObjAssistant"));
    // As the default button, Display answers Return pressed anywhere in the dialog.
    QCOMPARE(dialog.form.buttonDisplay->isDefault(), true);
    // The label's mnemonic moves focus to the list.
    QCOMPARE(dialog.form.label->buddy(), static_cast<QWidget *>(dialog.form.listbox));
    QVERIFY(dialog.isSizeGripEnabled());
}

// Rows are the offered sizes, the wanted point size and the expected index; for {8, 12, 20} and 11
// the distances are 3, 1 and 9, so index 1, while for {8, 10, 12} and 11 both neighbours are 1
// away and the earlier index 1 wins.
void TopicChooserFontsTest::closestSize_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("index");
    QTest::newRow("tie keeps the earlier") << QList<int>{8, 10, 12} << 11 << 1;
    QTest::newRow("exact") << QList<int>{8, 10, 12} << 12 << 2;
    QTest::newRow("above all") << QList<int>{8, 9, 10} << 30 << 2;
    QTest::newRow("below all") << QList<int>{8, 9, 10} << 2 << 0;
    QTest::newRow("nearer upper") << QList<int>{8, 12, 20} << 11 << 1;
    // With nothing offered there is no index to give, so -1 is expected.
    QTest::newRow("empty") << QList<int>{} << 10 << -1;
}

void TopicChooserFontsTest::closestSize()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, wanted);
    QFETCH(int, index);
    FontPanel panel;
    fillSizes(panel, sizes);
    QCOMPARE(panel.closestSizeIndex(wanted), index);
}

// With no current size the panel falls back to 9 points, and its chosen font uses the same
// fallback.
void TopicChooserFontsTest::noSizeSelectedMeansNinePoints()
{
    FontPanel panel;
    panel.sizeBox->setCurrentIndex(-1);
    QCOMPARE(panel.currentPointSize(), 9);
    QCOMPARE(panel.chosenFont().pointSize(), 9);
}

// The test searches the installed fonts for a family and a writing system that family lacks,
// presets that writing system, then presets a font of the family, and expects the panel to switch
// to the family's first writing system.
void TopicChooserFontsTest::familyOutsideTheWritingSystemSwitchesIt()
{
    // A family and a writing system of this machine that the family does not cover.
    QFontDatabase db;
    QString family;
    QFontDatabase::WritingSystem foreign = QFontDatabase::Any;
    for (const QString &f : db.families()) {
        const QList<QFontDatabase::WritingSystem> own = db.writingSystems(f);
        // Families listing no writing system are skipped, since the check below takes the first of
        // the family's list.
        if (own.isEmpty())
            continue;
        for (QFontDatabase::WritingSystem ws : db.writingSystems()) {
            // The foreign system must have families of its own, so presetting it gives the panel a
            // real list to start from.
            if (!own.contains(ws) && !db.families(ws).isEmpty()) {
                family = f;
                foreign = ws;
                break;
            }
        }
        if (!family.isEmpty())
            break;
    }
    // QSKIP ends the case as skipped, not failed, on a machine where no such pair exists.
    if (family.isEmpty())
        QSKIP("every font of this machine covers every writing system");

    FontPanel panel;
    panel.presetWritingSystem(foreign);
    QCOMPARE(panel.chosenWritingSystem(), int(foreign));
    QFont font(family, 14);
    panel.presetFont(font);
    QCOMPARE(panel.chosenWritingSystem(), int(db.writingSystems(family).first()));
    QCOMPARE(panel.currentFamily(), family);
    QCOMPARE(panel.previewEdit->font().family(), family);
}

// A family the database does not know must leave style, size, style list and preview exactly as
// the previous preset left them.
void TopicChooserFontsTest::unknownFamilyLeavesThePanelAsItWas()
{
    FontPanel panel;
    panel.presetWritingSystem(QFontDatabase::Latin);
    panel.presetFont(QFont("DejaVu Sans", 12));
    const QString style = panel.currentStyle();
    const int size = panel.currentPointSize();
    const int styles = panel.styleBox->count();
    const QString preview = panel.previewEdit->text();

    panel.presetFont(QFont("No Such Family Anywhere", 30));
    QCOMPARE(panel.currentStyle(), style);
    QCOMPARE(panel.currentPointSize(), size);
    QCOMPARE(panel.styleBox->count(), styles);
    QCOMPARE(panel.previewEdit->text(), preview);
}

// For an unknown family the style box is disabled and empty, and currentStyle is a null string.
void TopicChooserFontsTest::familyWithoutStylesAndStyleWithoutSizes()
{
    FontPanel panel;
    panel.fillStyles("No Such Family Anywhere");
    QVERIFY(!panel.styleBox->isEnabled());
    QCOMPARE(panel.styleBox->count(), 0);
    QVERIFY(panel.currentStyle().isNull());
    // No sizes for the family and style: the standard sizes are offered.
    QCOMPARE(panel.sizeBox->count(), QFontDatabase::standardSizes().size());
    QVERIFY(panel.sizeBox->isEnabled());
    QCOMPARE(panel.currentPointSize(), 9);
}

// Checks the dialog's texts and its start on the browser panel, then moves the panel choice with
// the keyboard and expects the stack to follow each time.
void TopicChooserFontsTest::dialogOpensOnTheBrowserPanelAndSwitches()
{
    FontSettingsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Parâmetros da letra"));
    // The window has no context help button in its title bar.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(dialog.panelStack->currentWidget(), static_cast<QWidget *>(dialog.browserPanel));
    QCOMPARE(dialog.panelChoice->itemText(0), QString("Navegador"));
    QCOMPARE(dialog.panelChoice->itemText(1), QString::fromUtf8("Aplicação"));
    // Both panels are checkable groups with the same title and the same four labels, listed in
    // their order as children.
    for (FontPanel *panel : {dialog.browserPanel, dialog.applicationPanel}) {
        QVERIFY(panel->isCheckable());
        QCOMPARE(panel->title(), QString("Utilizar parâmetros actuais"));
        QStringList labels;
        for (QLabel *label : panel->findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels, (QStringList{"&Sistema de escrita", QString::fromUtf8("&Família"), "&Estilo", "&Tamanho"}));
    }

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The key sequence Down, Up, Down moves to the application panel, back to the browser panel
    // and to the application panel again, so switching is checked in both directions.
    for (int item : {1, 0, 1}) {
        // Focus is given to the combo box first, so it handles the arrow keys as it would for a
        // user.
        dialog.panelChoice->setFocus();
        QTest::keyClick(dialog.panelChoice, item ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(dialog.panelChoice->currentIndex(), item);
        QCOMPARE(dialog.panelStack->currentWidget(),
                 static_cast<QWidget *>(item ? dialog.applicationPanel : dialog.browserPanel));
    }
}

// Each row names the family filled first, the style picked there, the family filled next, and the
// style expected to stay current, or a null string for none.
void TopicChooserFontsTest::stylesKeepTheRememberedOneOrNone_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("kept");
    // No family here has a style named "Normal", the fallback between these two.
    QTest::newRow("remembered style offered") << "Liberation Sans" << "Italic" << "Liberation Serif" << "Italic";
    QTest::newRow("remembered style, first of the list") << "Liberation Serif" << "Bold" << "Liberation Sans" << "Bold";
    // The remembered Italic is not kept for this family, so no style is current afterwards.
    QTest::newRow("neither remembered nor Normal") << "Liberation Sans" << "Italic" << "DejaVu Sans" << QString();
}

void TopicChooserFontsTest::stylesKeepTheRememberedOneOrNone()
{
    QFETCH(QString, from);
    QFETCH(QString, style);
    QFETCH(QString, to);
    QFETCH(QString, kept);
    FontPanel panel;
    panel.presetWritingSystem(QFontDatabase::Latin);
    panel.fillStyles(from);
    panel.styleBox->setCurrentIndex(panel.styleBox->findText(style));
    // Confirms the first family offers the style, so the row really starts from a remembered
    // style.
    QCOMPARE(panel.currentStyle(), style);
    panel.fillStyles(to);
    QCOMPARE(panel.currentStyle(), kept);
    // The style box then lists exactly the new family's styles, with nothing left from the first
    // family.
    QCOMPARE(panel.styleBox->count(), QFontDatabase().styles(to).size());
}

void TopicChooserFontsTest::okWithoutAChangeGivesBackThePresetFont_data()
{
    QTest::addColumn<QFont>("font");
    QFont boldItalic(QStringLiteral("DejaVu Sans"), 12);
    boldItalic.setBold(true);
    boldItalic.setItalic(true);
    QTest::newRow("DejaVu Sans bold italic 12") << boldItalic;
    QTest::newRow("Liberation Sans regular 10") << QFont(QStringLiteral("Liberation Sans"), 10);
    // The program's interface font: a family the database does not list, which the
    // application maps onto an installed one.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans Narrow"));
    QTest::newRow("interface font (Tahoma 8)") << QFont(QStringLiteral("Tahoma"), 8);
}

void TopicChooserFontsTest::okWithoutAChangeGivesBackThePresetFont()
{
    QFETCH(QFont, font);
    // Records the face actually matched before the dialog runs, to compare with the face the
    // returned fonts match.
    const QFontInfo shown(font);
    HelpFontSettings settings;
    settings.windowFont = font;
    settings.browserFont = font;
    settings.useWindowFont = true;
    settings.useBrowserFont = true;
    // Ok is clicked without touching any box, so whatever comes back is the dialog's read-back of
    // an untouched preset.
    whenModal<FontSettingsDialog>([](FontSettingsDialog *dialog) {
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    FontSettingsDialog dialog;
    // run returns true on Ok and writes the panels' results back into settings.
    QVERIFY(dialog.run(settings));
    for (const QFont &chosen : {settings.windowFont, settings.browserFont}) {
        // The very font given, not the face the boxes name: for the interface family that is its
        // substitute's, whose bold the pages' headings would take.
        QCOMPARE(chosen.toString(), font.toString());
        QCOMPARE(chosen, font);
        // And the font it names is the one that was shown.
        const QFontInfo named(chosen);
        QCOMPARE(named.family(), shown.family());
        QCOMPARE(named.pointSize(), shown.pointSize());
        QCOMPARE(named.weight(), shown.weight());
        QCOMPARE(named.italic(), shown.italic());
        QCOMPARE(named.styleName(), shown.styleName());
    }
}

// Rows give a family, the style picked in the browser panel, and the weight and italic flag the
// returned font must carry; a style named Oblique counts as italic here.
void TopicChooserFontsTest::chosenStyleSurvivesOk_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::newRow("oblique and bold") << "DejaVu Sans" << "Bold Oblique" << int(QFont::Bold) << true;
    QTest::newRow("oblique") << "DejaVu Sans" << "Oblique" << int(QFont::Normal) << true;
    QTest::newRow("italic") << "Liberation Sans" << "Italic" << int(QFont::Normal) << true;
    QTest::newRow("bold") << "Liberation Serif" << "Bold" << int(QFont::Bold) << false;
    // Condensed is neither bold nor italic, so only the matched style name tells it apart from the
    // regular face.
    QTest::newRow("condensed") << "DejaVu Sans" << "Condensed" << int(QFont::Normal) << false;
}

void TopicChooserFontsTest::chosenStyleSurvivesOk()
{
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    HelpFontSettings settings;
    settings.browserFont = QFont(family, 11);
    settings.useBrowserFont = true;
    // The style is captured by value, so the callback holds its own copy of the row's text.
    whenModal<FontSettingsDialog>([style](FontSettingsDialog *dialog) {
        QComboBox *styles = dialog->browserPanel->styleBox;
        styles->setCurrentIndex(styles->findText(style));
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    FontSettingsDialog dialog;
    QVERIFY(dialog.run(settings));
    const QFont &chosen = settings.browserFont;
    QCOMPARE(chosen.family(), family);
    QCOMPARE(chosen.pointSize(), 11);
    QCOMPARE(chosen.weight(), weight);
    QCOMPARE(chosen.italic(), italic);
    // QFontInfo reports the style name of the face the returned font actually matches.
    QCOMPARE(QFontInfo(chosen).styleName(), style);
    // The panel's own chosen font, as its preview shows it.
    QCOMPARE(dialog.browserPanel->chosenFont().italic(), italic);
}

// Rows give the checked state of the application panel and of the browser panel.
void TopicChooserFontsTest::dialogReadBack_data()
{
    QTest::addColumn<bool>("useWindow");
    QTest::addColumn<bool>("useBrowser");
    QTest::newRow("both ticked") << true << true;
    QTest::newRow("none ticked") << false << false;
    QTest::newRow("browser only") << false << true;
}

void TopicChooserFontsTest::dialogReadBack()
{
    QFETCH(bool, useWindow);
    QFETCH(bool, useBrowser);

    HelpFontSettings settings;
    settings.windowFont = QFont("DejaVu Serif", 12);
    settings.browserFont = QFont("DejaVu Sans Mono", 16);
    // Both panels are preset to Latin, which every row expects back.
    settings.windowWritingSystem = QFontDatabase::Latin;
    settings.browserWritingSystem = QFontDatabase::Latin;
    settings.useWindowFont = useWindow;
    settings.useBrowserFont = useBrowser;

    whenModal<FontSettingsDialog>([](FontSettingsDialog *dialog) {
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    FontSettingsDialog dialog;
    QVERIFY(dialog.run(settings));

    QCOMPARE(settings.useWindowFont, useWindow);
    QCOMPARE(settings.useBrowserFont, useBrowser);
    // A ticked panel gives its font; an unticked one the application's font and Latin.
    if (useWindow) {
        QCOMPARE(settings.windowFont.family(), QString("DejaVu Serif"));
        QCOMPARE(settings.windowFont.pointSize(), 12);
    } else {
        // The whole QFont is compared, not only family and size.
        QCOMPARE(settings.windowFont, QApplication::font());
    }
    if (useBrowser) {
        QCOMPARE(settings.browserFont.family(), QString("DejaVu Sans Mono"));
        QCOMPARE(settings.browserFont.pointSize(), 16);
    } else {
        QCOMPARE(settings.browserFont, QApplication::font());
    }
    // Both writing systems come back as Latin in every row.
    QCOMPARE(settings.windowWritingSystem, int(QFontDatabase::Latin));
    QCOMPARE(settings.browserWritingSystem, int(QFontDatabase::Latin));
}

// The user unchecks the browser panel and checks the application panel, then cancels; every
// setting must come back as given, first through the Cancel button, then through Escape.
void TopicChooserFontsTest::cancelChangesNothing()
{
    HelpFontSettings settings;
    settings.windowFont = QFont("DejaVu Serif", 13);
    settings.browserFont = QFont("DejaVu Sans", 15);
    settings.useBrowserFont = true;
    settings.browserWritingSystem = QFontDatabase::Greek;

    for (bool viaEscape : {false, true}) {
        whenModal<FontSettingsDialog>([viaEscape](FontSettingsDialog *dialog) {
            // The user changes the panels, then cancels.
            dialog->browserPanel->setChecked(false);
            dialog->applicationPanel->setChecked(true);
            if (viaEscape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->buttonBox->button(QDialogButtonBox::Cancel)->click();
        });
        // A fresh copy for each pass keeps the second pass starting from the untouched settings
        // and lets each result be compared against them.
        HelpFontSettings copy = settings;
        FontSettingsDialog dialog;
        // run returns false on either kind of cancel.
        QVERIFY(!dialog.run(copy));
        QCOMPARE(copy.windowFont, settings.windowFont);
        QCOMPARE(copy.browserFont, settings.browserFont);
        QCOMPARE(copy.useBrowserFont, true);
        // useWindowFont is never set in this test, and after the application panel was checked and
        // cancelled it is still expected to be false.
        QCOMPARE(copy.useWindowFont, false);
        QCOMPARE(copy.browserWritingSystem, int(QFontDatabase::Greek));
    }
}

// QTEST_MAIN creates the QApplication and runs every slot; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(TopicChooserFontsTest)
#include "TopicChooserFontsTest.moc"
