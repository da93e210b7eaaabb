/*
 * Builds the font settings dialog and moves a font record into and out of its two panels. run()
 * loads each panel's font, writing system and check state, then shows the dialog modally. Only on
 * OK does readBack() copy the panels back into the record.
 */
#include "FontSettingsDialog.h"

#include "Config.h"
#include "FontPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace assistantLib {

FontSettingsDialog::FontSettingsDialog()
    : QDialog(nullptr),
      applicationPanel(new FontPanel(this)),
      browserPanel(new FontPanel(this)),
      buttonBox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal))
{
    setModal(true);
    setWindowTitle(QObject::tr("Parâmetros da letra"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    auto *choiceRow = new QHBoxLayout;
    auto *label = new QLabel(QObject::tr("Parâmetros da letra para:"));
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    choiceRow->addWidget(label);
    panelChoice = new QComboBox;
    panelChoice->addItem(QObject::tr("Navegador"));
    panelChoice->addItem(QObject::tr("Aplicação"));
    choiceRow->addWidget(panelChoice);
    layout->addLayout(choiceRow);

    // Each panel's check box is its use-or-ignore switch, and readBack reads it through
    // isChecked().
    for (FontPanel *panel : {applicationPanel, browserPanel}) {
        panel->setCheckable(true);
        panel->setTitle(QObject::tr("Utilizar parâmetros actuais"));
    }

    panelStack = new QStackedWidget;
    // The browser panel goes in first and the application panel second, so the stack's indices
    // match panelChoice's items and the activated index can go straight to setCurrentIndex.
    panelStack->addWidget(browserPanel);
    panelStack->addWidget(applicationPanel);
    layout->addWidget(panelStack);
    layout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // activated fires only when the user picks an item, not when code calls setCurrentIndex.
    connect(panelChoice, QOverload<int>::of(&QComboBox::activated), panelStack, &QStackedWidget::setCurrentIndex);
}

FontSettingsDialog::~FontSettingsDialog() = default;

bool FontSettingsDialog::run(HelpFontSettings &settings)
{
    applicationPanel->presetFont(settings.windowFont);
    browserPanel->presetFont(settings.browserFont);
    // Writing systems are preset after the fonts because presetFont may switch a panel to a
    // writing system that offers the font's family. The saved writing system then takes over
    // again.
    applicationPanel->presetWritingSystem(settings.windowWritingSystem);
    browserPanel->presetWritingSystem(settings.browserWritingSystem);
    applicationPanel->setChecked(settings.useWindowFont);
    browserPanel->setChecked(settings.useBrowserFont);
    if (exec() != QDialog::Accepted)
        return false;
    readBack(settings);
    return true;
}

void FontSettingsDialog::readBack(HelpFontSettings &settings) const
{
    settings.useWindowFont = applicationPanel->isChecked();
    settings.useBrowserFont = browserPanel->isChecked();
    // A checked panel nobody touched gives back the preset font itself. An unchecked panel's
    // choice is dropped, and the record gets the application's current font and Latin, whatever
    // the panel shows.
    settings.windowFont = settings.useWindowFont ? applicationPanel->chosenFont() : QApplication::font();
    settings.browserFont = settings.useBrowserFont ? browserPanel->chosenFont() : QApplication::font();
    settings.windowWritingSystem =
        settings.useWindowFont ? applicationPanel->chosenWritingSystem() : int(QFontDatabase::Latin);
    settings.browserWritingSystem =
        settings.useBrowserFont ? browserPanel->chosenWritingSystem() : int(QFontDatabase::Latin);
}

} // namespace assistantLib
