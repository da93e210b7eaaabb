#pragma once
// One font chooser of the font settings dialog: writing system, family, style and point size,
// with a preview line in the chosen font.
//
// The combo boxes feed one another (writing system -> families -> styles -> sizes); each change
// keeps what was chosen before where the new list still offers it. The preview follows on the
// next turn of the event loop, once, however many boxes changed in between.

#include <QFont>
#include <QFontDatabase>
#include <QGroupBox>
#include <QString>

class QComboBox;
class QFontComboBox;
class QLineEdit;
class QTimer;

namespace assistantLib {

class FontPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit FontPanel(QWidget *parent = nullptr);

    QFont chosenFont() const;
    void presetFont(const QFont &font);
    // A QFontDatabase::WritingSystem; Latin (1) when none is selected.
    int chosenWritingSystem() const;
    void presetWritingSystem(int writingSystem);

    // The index of the size item closest to size (the earlier one on a tie), -1 when the box is
    // empty. The sizes are listed ascending.
    int closestSizeIndex(int size) const;

    QString currentFamily() const;
    // Null when no style is selected.
    QString currentStyle() const;
    // 9 when no size is selected.
    int currentPointSize() const;

    // Steps of the chain of boxes, open to the tests.
    void applyWritingSystem(int writingSystem);
    void fillStyles(const QString &family);
    void fillPointSizes(const QString &family, const QString &style);

    QLineEdit *previewEdit = nullptr;
    QComboBox *writingSystemBox = nullptr;
    QFontComboBox *familyBox = nullptr;
    QComboBox *styleBox = nullptr;
    QComboBox *sizeBox = nullptr;

private slots:
    void slotWritingSystemChanged(int);
    void slotFamilyChanged(const QFont &);
    void slotStyleChanged(int);
    void slotPointSizeChanged(int);
    void slotUpdatePreviewFont();

private:
    void schedulePreview();

    QFontDatabase fontDatabase;
    QTimer *previewTimer = nullptr;
};

} // namespace assistantLib
