#include "FontPanel.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>

namespace assistantLib {

namespace {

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
    writingSystemBox->addItem(QFontDatabase::writingSystemName(QFontDatabase::Any),
                              static_cast<int>(QFontDatabase::Any));
    const QList<QFontDatabase::WritingSystem> systems = fontDatabase.writingSystems();
    for (QFontDatabase::WritingSystem ws : systems)
        writingSystemBox->addItem(QFontDatabase::writingSystemName(ws), static_cast<int>(ws));
    connect(writingSystemBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontPanel::slotWritingSystemChanged);
    addLabelledRow(row, QObject::tr("&Sistema de escrita"), layout, writingSystemBox);

    connect(familyBox, &QFontComboBox::currentFontChanged, this, &FontPanel::slotFamilyChanged);
    addLabelledRow(row, QObject::tr("&Família"), layout, familyBox);

    styleBox->setEditable(false);
    connect(styleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FontPanel::slotStyleChanged);
    addLabelledRow(row, QObject::tr("&Estilo"), layout, styleBox);

    sizeBox->setEditable(false);
    connect(sizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FontPanel::slotPointSizeChanged);
    addLabelledRow(row, QObject::tr("&Tamanho"), layout, sizeBox);

    previewEdit->setReadOnly(true);
    layout->addWidget(previewEdit, row, 0, 1, 2);

    presetWritingSystem(QFontDatabase::Any);
}

QFont FontPanel::chosenFont() const
{
    if (showsPreset())
        return presetFace;
    const QString family = currentFamily();
    const QString style = currentStyle();
    const int size = currentPointSize();
    if (style.isNull()) {
        QFont font = familyBox->currentFont();
        font.setPointSize(size);
        font.setWeight(QFont::Normal);
        font.setItalic(false);
        return font;
    }
    // The face the family itself calls by that name: its weight, and its slant whether the
    // family calls it italic or oblique (the database's italic() knows only the former).
    return fontDatabase.font(family, style, size);
}

void FontPanel::presetFont(const QFont &font)
{
    const bool shown = showFont(font);
    presetFace = font;
    presetFamily = currentFamily();
    presetStyle = currentStyle();
    presetSize = currentPointSize();
    hasPreset = true;
    if (shown)
        slotUpdatePreviewFont();
}

bool FontPanel::showsPreset() const
{
    return hasPreset && currentFamily() == presetFamily && currentStyle() == presetStyle
           && currentPointSize() == presetSize;
}

bool FontPanel::showFont(const QFont &font)
{
    // What is shown of the font: a family the database does not list may stand for another
    // (a substitute, such as the program's interface family), and the face has the family's
    // own style name ("Regular", "Bold Oblique") rather than a generic one.
    const QFontInfo shown(font);
    const QString family = listedFamilyOf(font.family());
    // The family box always shows some family (it falls back to a substitute), so whether the
    // font's family is offered under the current writing system is asked of the database,
    // before the box is touched: a family the database does not know leaves the panel alone.
    if (!fontDatabase.families(familyBox->writingSystem()).contains(family)) {
        const QList<QFontDatabase::WritingSystem> systems = fontDatabase.writingSystems(family);
        if (systems.isEmpty())
            return false;
        presetWritingSystem(systems.front());
    }
    familyBox->setCurrentFont(QFont(family));
    fillStyles(currentFamily());
    sizeBox->setCurrentIndex(closestSizeIndex(font.pointSize() > 0 ? font.pointSize() : shown.pointSize()));
    styleBox->setCurrentIndex(styleIndexOf(shown));
    return true;
}

QString FontPanel::listedFamilyOf(const QString &family) const
{
    const QStringList listed = fontDatabase.families();
    if (listed.contains(family))
        return family;
    // Qt keeps the substitutes in lower case: the database's own spelling is returned.
    for (const QString &substitute : QFont::substitutes(family)) {
        for (const QString &name : listed) {
            if (name.compare(substitute, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    // Neither listed nor standing for a listed family: what the system would fall back on is
    // no choice of the user's, and the panel is left as it was.
    return family;
}

int FontPanel::styleIndexOf(const QFontInfo &shown) const
{
    const int named = styleBox->findText(fontDatabase.styleString(shown), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (named >= 0)
        return named;
    // A face without a style name of its own: the first style of the same weight and slant.
    const QString family = currentFamily();
    for (int i = 0; i < styleBox->count(); ++i) {
        const QFont face = fontDatabase.font(family, styleBox->itemText(i), shown.pointSize());
        if (face.weight() == shown.weight() && face.italic() == shown.italic())
            return i;
    }
    return -1;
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
    writingSystemBox->setCurrentIndex(writingSystemBox->findData(writingSystem));
    applyWritingSystem(writingSystem);
}

void FontPanel::applyWritingSystem(int writingSystem)
{
    const auto ws = static_cast<QFontDatabase::WritingSystem>(writingSystem);
    previewEdit->setText(QFontDatabase::writingSystemSample(ws));
    familyBox->setWritingSystem(ws);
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
    const QString oldStyle = currentStyle();
    const QStringList styles = fontDatabase.styles(family);
    const QSignalBlocker blocker(styleBox);
    styleBox->setCurrentIndex(-1);
    styleBox->clear();
    styleBox->setEnabled(!styles.isEmpty());

    // The box makes its first item current as it is added; the choice is made once the list
    // is whole: the style chosen before, else "Normal", else none.
    styleBox->addItems(styles);
    int chosen = oldStyle.isNull() ? -1 : styles.indexOf(oldStyle);
    if (chosen < 0)
        chosen = styles.indexOf(QStringLiteral("Normal"));
    styleBox->setCurrentIndex(chosen);
    fillPointSizes(family, currentStyle());
}

void FontPanel::fillPointSizes(const QString &family, const QString &style)
{
    const int oldSize = currentPointSize();
    QList<int> sizes = fontDatabase.pointSizes(family, style);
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
            break;
        }
    }
    return bestIndex;
}

void FontPanel::slotWritingSystemChanged(int)
{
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
        previewTimer = new QTimer(this);
        previewTimer->setSingleShot(true);
        previewTimer->setInterval(0);
        connect(previewTimer, &QTimer::timeout, this, &FontPanel::slotUpdatePreviewFont);
    }
    if (!previewTimer->isActive())
        previewTimer->start();
}

} // namespace assistantLib
