/*
 * Builds the font chooser as a grid of labelled combo boxes and keeps them chained through their
 * change signals: writing system refills families, family refills styles, style refills sizes.
 * Each refill blocks the signals of the box it rebuilds, so it does not re-enter its own slot, and
 * calls the next step itself. Every slot then asks schedulePreview for one zero-interval
 * single-shot timer, made on first use, which sets the preview font. presetFont and
 * presetWritingSystem drive the same chain from code.
 */
#include "FontPanel.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>

namespace assistantLib {

namespace {

// Puts the label in column 0 and the field in column 1 of the current row, then advances row, so
// rows come out in call order; setBuddy lets the label's & shortcut focus the field.
void addLabelledRow(int &row, const QString &labelText, QGridLayout *layout, QWidget *field)
{
    auto *label = new QLabel(labelText);
    label->setBuddy(field);
    layout->addWidget(label, row, 0);
    layout->addWidget(field, row, 1);
    ++row;
}

} // namespace

FontPanel::FontPanel(QWidget *parent)
    : QGroupBox(parent),
      previewEdit(new QLineEdit),
      writingSystemBox(new QComboBox),
      familyBox(new QFontComboBox),
      styleBox(new QComboBox),
      sizeBox(new QComboBox)
{
    setTitle(QObject::tr("Letra"));
    auto *layout = new QGridLayout(this);
    int row = 0;

    writingSystemBox->setEditable(false);
    // The first item stands for any writing system. Each item carries the enum value as int data,
    // which chosenWritingSystem reads and presetWritingSystem finds with findData.
    writingSystemBox->addItem(QFontDatabase::writingSystemName(QFontDatabase::Any),
                              static_cast<int>(QFontDatabase::Any));
    const QList<QFontDatabase::WritingSystem> systems = fontDatabase.writingSystems();
    for (QFontDatabase::WritingSystem ws : systems)
        writingSystemBox->addItem(QFontDatabase::writingSystemName(ws), static_cast<int>(ws));
    connect(writingSystemBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontPanel::slotWritingSystemChanged);
    addLabelledRow(row, QObject::tr("&Sistema de escrita"), layout, writingSystemBox);

    connect(familyBox, &QFontComboBox::currentFontChanged, this, &FontPanel::slotFamilyChanged);
    addLabelledRow(row, QObject::tr("&Familia"), layout, familyBox);

    styleBox->setEditable(false);
    connect(styleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FontPanel::slotStyleChanged);
    addLabelledRow(row, QObject::tr("&Estilo"), layout, styleBox);

    sizeBox->setEditable(false);
    connect(sizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontPanel::slotPointSizeChanged);
    addLabelledRow(row, QObject::tr("&Tamanho"), layout, sizeBox);

    previewEdit->setReadOnly(true);
    // The preview spans both columns of the row after the last labelled one.
    layout->addWidget(previewEdit, row, 0, 1, 2);

    // After the first addItem, index 0 is already current, so the selection does not change here;
    // the direct applyWritingSystem call is what sets the sample text and the family filter.
    presetWritingSystem(QFontDatabase::Any);
}

// Starts from the family box's font, takes the size from the size box, and takes italic and weight
// from the database for the selected family and style. A database weight of 0 or more wins; the
// bold flag only gives the fallback of Bold or Normal.
QFont FontPanel::chosenFont() const
{
    QFont font = familyBox->currentFont();
    const QString family = currentFamily();
    const QString style = currentStyle();
    font.setPointSize(currentPointSize());
    font.setItalic(fontDatabase.italic(family, style));
    int weight = fontDatabase.bold(family, style) ? QFont::Bold : QFont::Normal;
    const int databaseWeight = fontDatabase.weight(family, style);
    if (databaseWeight >= 0)
        weight = databaseWeight;
    font.setWeight(weight);
    return font;
}

void FontPanel::presetFont(const QFont &font)
{
    // The family box always shows some family (it falls back to a substitute), so whether the
    // font's family is offered under the current writing system is asked of the database,
    // before the box is touched: a family the database does not know leaves the panel alone.
    if (!fontDatabase.families(familyBox->writingSystem()).contains(font.family())) {
        // The first writing system that offers the family is selected, so that the family box can
        // show the family before it is set.
        const QList<QFontDatabase::WritingSystem> systems = fontDatabase.writingSystems(font.family());
        if (systems.isEmpty())
            return;
        presetWritingSystem(systems.front());
    }
    familyBox->setCurrentFont(font);
    fillStyles(currentFamily());
    sizeBox->setCurrentIndex(closestSizeIndex(font.pointSize()));
    // findText gives -1 when the font's style string is not listed, which leaves no style
    // selected. A real change here reaches slotStyleChanged, which refills the sizes and keeps the
    // one just picked by nearest match.
    styleBox->setCurrentIndex(styleBox->findText(fontDatabase.styleString(font), Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The preview is set at once rather than through the timer, so it matches the preset font on
    // return.
    slotUpdatePreviewFont();
}

int FontPanel::chosenWritingSystem() const
{
    const int index = writingSystemBox->currentIndex();
    if (index < 0)
        return QFontDatabase::Latin;
    return writingSystemBox->itemData(index).toInt();
}

void FontPanel::presetWritingSystem(int writingSystem)
{
    // findData gives -1 for a value not in the list, which clears the selection;
    // applyWritingSystem still runs with the value asked for.
    writingSystemBox->setCurrentIndex(writingSystemBox->findData(writingSystem));
    applyWritingSystem(writingSystem);
}

void FontPanel::applyWritingSystem(int writingSystem)
{
    const auto ws = static_cast<QFontDatabase::WritingSystem>(writingSystem);
    previewEdit->setText(QFontDatabase::writingSystemSample(ws));
    familyBox->setWritingSystem(ws);
    // When the new filter leaves no family selected, the first family offered is taken and its
    // styles are filled.
    if (familyBox->currentIndex() < 0) {
        familyBox->setCurrentIndex(0);
        fillStyles(currentFamily());
    }
}

QString FontPanel::currentFamily() const
{
    return familyBox->currentFont().family();
}

QString FontPanel::currentStyle() const
{
    const int index = styleBox->currentIndex();
    return index < 0 ? QString() : styleBox->itemText(index);
}

int FontPanel::currentPointSize() const
{
    const int index = sizeBox->currentIndex();
    return index < 0 ? 9 : sizeBox->itemData(index).toInt();
}

void FontPanel::fillStyles(const QString &family)
{
    // The old style is read before the box is cleared, so a family that lists the same style name
    // can keep it.
    const QString oldStyle = currentStyle();
    const QStringList styles = fontDatabase.styles(family);
    // Blocks currentIndexChanged while the box is rebuilt, so slotStyleChanged does not run once
    // per item; the sizes are refilled once at the end instead.
    const QSignalBlocker blocker(styleBox);
    styleBox->setCurrentIndex(-1);
    styleBox->clear();
    styleBox->setEnabled(!styles.isEmpty());

    int normalIndex = -1;
    const QString normal = QStringLiteral("Normal");
    for (const QString &style : styles) {
        if (style == oldStyle)
            styleBox->setCurrentIndex(styleBox->count());
        else if (style == normal)
            normalIndex = styleBox->count();
        styleBox->addItem(style);
    }
    // When no style ended up selected, a style named Normal is taken if the family lists one.
    if (styleBox->currentIndex() < 0 && normalIndex >= 0)
        styleBox->setCurrentIndex(normalIndex);
    fillPointSizes(family, currentStyle());
}

void FontPanel::fillPointSizes(const QString &family, const QString &style)
{
    // The old size is read before clearing and matched to the nearest new size. For example, 11
    // among 8, 10 and 12 becomes 10, because the tie with 12 keeps the earlier item.
    const int oldSize = currentPointSize();
    QList<int> sizes = fontDatabase.pointSizes(family, style);
    // An empty list from the database falls back to the standard sizes.
    if (sizes.isEmpty())
        sizes = QFontDatabase::standardSizes();

    const QSignalBlocker blocker(sizeBox);
    sizeBox->clear();
    sizeBox->setEnabled(!sizes.isEmpty());
    sizeBox->setCurrentIndex(-1);
    for (int size : sizes)
        sizeBox->addItem(QString::number(size), size);
    const int best = closestSizeIndex(oldSize);
    if (best >= 0)
        sizeBox->setCurrentIndex(best);
}

int FontPanel::closestSizeIndex(int size) const
{
    const int count = sizeBox->count();
    if (count == 0)
        return -1;
    int bestIndex = 0;
    int bestError = 0xFFFF;
    for (int i = 0; i < count; ++i) {
        const int itemSize = sizeBox->itemData(i).toInt();
        if (itemSize == size)
            return i;
        const int error = std::abs(itemSize - size);
        if (error < bestError) {
            bestError = error;
            bestIndex = i;
        } else if (error > bestError) {
            // The sizes ascend, so once the difference grows it only grows further and the scan
            // stops. An equal difference does not replace the best, which keeps the earlier index
            // on a tie.
            break;
        }
    }
    return bestIndex;
}

void FontPanel::slotWritingSystemChanged(int)
{
    // Reads the writing system from the item data rather than using the signal's index.
    applyWritingSystem(chosenWritingSystem());
    schedulePreview();
}

void FontPanel::slotFamilyChanged(const QFont &)
{
    fillStyles(currentFamily());
    schedulePreview();
}

void FontPanel::slotStyleChanged(int)
{
    fillPointSizes(currentFamily(), currentStyle());
    schedulePreview();
}

void FontPanel::slotPointSizeChanged(int)
{
    schedulePreview();
}

void FontPanel::slotUpdatePreviewFont()
{
    previewEdit->setFont(chosenFont());
}

void FontPanel::schedulePreview()
{
    if (!previewTimer) {
        // Parented to the panel, which deletes it; made on the first scheduled preview.
        previewTimer = new QTimer(this);
        previewTimer->setSingleShot(true);
        previewTimer->setInterval(0);
        connect(previewTimer, &QTimer::timeout, this, &FontPanel::slotUpdatePreviewFont);
    }
    // With a zero interval the shot fires when control returns to the event loop; a pending shot
    // is not restarted.
    if (!previewTimer->isActive())
        previewTimer->start();
}

} // namespace assistantLib
