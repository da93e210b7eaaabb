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
class QFontInfo;
class QFontComboBox;
class QLineEdit;
class QTimer;

namespace assistantLib {

class FontPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit FontPanel(QWidget *parent = nullptr);

    // The face of the current family, style and size; with no style, the family's upright
    // face of normal weight. While the boxes still show what presetFont put in them, the preset
    // font itself: a panel nobody touched changes nothing.
    QFont chosenFont() const;
    // Shows the font as it resolves: its family (a substitute's too), the nearest size and the
    // family's style of that face.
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
    // False when the font's family is offered under no writing system: the panel stays as it was.
    bool showFont(const QFont &font);
    bool showsPreset() const;
    void schedulePreview();
    // The family the database lists for a family name: the name itself, or the substitute that
    // the application maps it to; the name unchanged when it is neither.
    QString listedFamilyOf(const QString &family) const;
    // The style item of a face as shown: by its style name, else by weight and slant; -1 when
    // the family offers none.
    int styleIndexOf(const QFontInfo &shown) const;

    // Mutable: Qt 5 declares some of its questions (font()) without const.
    mutable QFontDatabase fontDatabase;
    QTimer *previewTimer = nullptr;

    // The font last preset and the boxes as they showed it. The boxes name a face of a listed
    // family: for the interface family that is its substitute's explicit face, which the pages'
    // bold headings would then take in place of the face they resolve to now, and a zoomed
    // size becomes the nearest listed one.
    QFont presetFace;
    QString presetFamily;
    QString presetStyle;
    int presetSize = 0;
    bool hasPreset = false;
};

} // namespace assistantLib
