#pragma once
// Whether the texts of a fixed-geometry form fit their widgets: for every text-bearing widget
// under a root, the room the style gives its text against what the text needs in the widget's
// own font. Shared by the fit tests of the application's and the help browser's forms.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace TextFit {

struct Fit
{
    QString widget;   // object name (class name when it has none)
    QString text;
    QSize needed;     // what the text takes
    QSize room;       // what the widget leaves it

    bool fits() const { return needed.width() <= room.width() && needed.height() <= room.height(); }
    QString describe() const
    {
        return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
            .arg(widget, text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(room.width())
            .arg(room.height());
    }
};

inline QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Width: the advance of the text. Height: what a line centred in its widget needs for its ink to
// stay inside, which is less than the line's full height (a 7-point digit row fits a 12-pixel
// label whose line is 13 pixels high).
inline QSize textSize(const QFontMetrics &fm, const QString &text)
{
    QString shown = text;
    shown.remove(QLatin1Char('&'));
    const QRect ink = fm.tightBoundingRect(shown);
    const double centre = fm.height() / 2.0;
    const double top = fm.ascent() + ink.top();
    const double bottom = fm.ascent() + ink.bottom() + 1;
    const int height = static_cast<int>(std::ceil(2.0 * std::max(centre - top, bottom - centre)));
    return QSize(fm.horizontalAdvance(shown), height);
}

inline void addLabel(QList<Fit> &out, QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return;
    const QRect cr = label->contentsRect();
    const int margin = label->margin();
    const QSize room(cr.width() - 2 * margin, cr.height() - 2 * margin);
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        // Laid out as a document: QLabel's own measure of it, margins included.
        const QSize hint = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                             : label->sizeHint();
        out << Fit{nameOf(label), label->text(), hint, label->size()};
        return;
    }
    if (label->wordWrap()) {
        // The lines it wraps into, at the width it has.
        const QRect br = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000),
                                                            Qt::TextWordWrap | int(label->alignment()),
                                                            label->text());
        out << Fit{nameOf(label), label->text(), QSize(br.width(), br.height() - label->fontMetrics().leading()), room};
        return;
    }
    out << Fit{nameOf(label), label->text(), textSize(label->fontMetrics(), label->text()), room};
}

inline QStyleOptionButton buttonOption(QAbstractButton *button)
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    return opt;
}

// The right-most column in which the button draws ink for text, found against the button drawn
// without any text.
inline int inkRight(QAbstractButton *button, const QString &text)
{
    const QString kept = button->text();
    button->setText(QString());
    const QImage bare = button->grab().toImage();
    button->setText(text);
    const QImage drawn = button->grab().toImage();
    button->setText(kept);
    int right = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != bare.pixel(x, y))
                right = std::max(right, x);
    return right;
}

// A check box or radio button: the text starts beside the indicator, where the style's contents
// rectangle begins, and ends where the style clips it, which the styles in use put a few pixels
// inside that rectangle; the clip is found by drawing a text far too long for any button.
inline void addIndicatorButton(QList<Fit> &out, QAbstractButton *button, QStyle::SubElement contents)
{
    if (button->text().isEmpty())
        return;
    const QStyleOptionButton opt = buttonOption(button);
    const QRect cr = button->style()->subElementRect(contents, &opt, button);
    const int clip = inkRight(button, button->text() + QString(40, QLatin1Char('W')));
    const QSize room(clip + 1 - cr.left(), cr.height());
    out << Fit{nameOf(button), button->text(), textSize(button->fontMetrics(), button->text()), room};
}

inline void addPushButton(QList<Fit> &out, QPushButton *button)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton opt = buttonOption(button);
    if (button->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    const QRect cr = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    QSize needed = textSize(button->fontMetrics(), button->text());
    if (!button->icon().isNull()) {
        // The common style puts the icon and 4 pixels before the text.
        needed.rwidth() += button->iconSize().width() + 4;
        needed.rheight() = std::max(needed.height(), button->iconSize().height());
    }
    out << Fit{nameOf(button), button->text(), needed, cr.size()};
}

inline void addGroupBox(QList<Fit> &out, QGroupBox *box)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    // The title has the room between its left end and the box's right edge.
    const QSize room(box->width() - label.left(), label.height());
    const QSize needed(label.width(), label.height());
    out << Fit{nameOf(box), box->title(), needed, room};
}

inline QSize lineEditRoom(QLineEdit *edit)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = edit->rect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    r = r.marginsRemoved(edit->textMargins());
    // QLineEdit keeps 2 pixels free on either side of the text.
    return QSize(r.width() - 4, r.height());
}

inline void addLineEdit(QList<Fit> &out, QLineEdit *edit, const QStringList &texts)
{
    for (const QString &t : texts)
        if (!t.isEmpty())
            out << Fit{nameOf(edit), t, textSize(edit->fontMetrics(), t), lineEditRoom(edit)};
}

inline void addComboBox(QList<Fit> &out, QComboBox *box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    for (int i = 0; i < box->count(); ++i)
        out << Fit{nameOf(box), box->itemText(i), textSize(box->fontMetrics(), box->itemText(i)), field.size()};
}

inline void addTreeHeader(QList<Fit> &out, QTreeWidget *tree)
{
    QHeaderView *header = tree->header();
    if (tree->isHeaderHidden())
        return;
    QTreeWidgetItem *item = tree->headerItem();
    for (int c = 0; c < tree->columnCount(); ++c) {
        if (tree->isColumnHidden(c) || item->text(c).isEmpty())
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.section = c;
        opt.text = item->text(c);
        opt.rect = QRect(0, 0, header->sectionSize(c), header->height());
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, header);
        out << Fit{nameOf(tree) + QStringLiteral(" header"), item->text(c),
                   textSize(header->fontMetrics(), item->text(c)) + QSize(margin, 0),
                   QSize(header->sectionSize(c), header->height())};
    }
}

// Every text under root (root included), as the widgets show them now. Line edits are measured
// with the texts given for them by object name (their value fields change while the program
// runs), and with their current text otherwise.
// A form with fixed geometry is measured whole, hidden parts included. A form with layouts
// places only what is shown (a tab page that was never current keeps a default size), so with
// visibleOnly the hidden widgets are left out; shownPages below shows every page in turn.
inline QList<Fit> collect(QWidget *root, const QMap<QString, QStringList> &lineEditTexts = {},
                          bool visibleOnly = false)
{
    QList<Fit> out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (visibleOnly && !w->isVisible())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            addLabel(out, label);
        else if (auto *check = qobject_cast<QCheckBox *>(w))
            addIndicatorButton(out, check, QStyle::SE_CheckBoxContents);
        else if (auto *radio = qobject_cast<QRadioButton *>(w))
            addIndicatorButton(out, radio, QStyle::SE_RadioButtonContents);
        else if (auto *push = qobject_cast<QPushButton *>(w))
            addPushButton(out, push);
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            addGroupBox(out, box);
        else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (qobject_cast<QComboBox *>(edit->parentWidget()))
                continue;
            addLineEdit(out, edit, lineEditTexts.value(edit->objectName(), QStringList(edit->text())));
        } else if (auto *combo = qobject_cast<QComboBox *>(w))
            addComboBox(out, combo);
        else if (auto *tree = qobject_cast<QTreeWidget *>(w))
            addTreeHeader(out, tree);
    }
    return out;
}

// A shown form with layouts, every page of each of its tab widgets made current in turn.
inline QList<Fit> collectShownPages(QWidget *root)
{
    QList<Fit> out = collect(root, {}, true);
    for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
        const int kept = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            out += collect(tabs->widget(i), {}, true);
        }
        tabs->setCurrentIndex(kept);
    }
    return out;
}

inline QStringList overflows(const QList<Fit> &fits)
{
    QStringList bad;
    for (const Fit &f : fits)
        if (!f.fits())
            bad << f.describe();
    return bad;
}

} // namespace TextFit
