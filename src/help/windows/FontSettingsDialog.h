#pragma once
// The modal dialog of the Edit menu's font settings: one font panel for the pages (the
// browser) and one for the help windows' widgets (the application), chosen by a combo box.
//
// It edits the caller's copy of the configuration's font record: run() rewrites the record only
// when the user accepts, so Cancel changes nothing.

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QStackedWidget;

namespace assistantLib {

struct HelpFontSettings;
class FontPanel;

class FontSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    FontSettingsDialog();
    ~FontSettingsDialog() override;

    // Shows the dialog modally; true and settings rewritten when accepted.
    bool run(HelpFontSettings &settings);
    void readBack(HelpFontSettings &settings) const;

    FontPanel *applicationPanel = nullptr;
    FontPanel *browserPanel = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    // Item 0 shows the browser panel, item 1 the application panel.
    QComboBox *panelChoice = nullptr;
    QStackedWidget *panelStack = nullptr;
};

} // namespace assistantLib
