#pragma once
// The small modal dialog that asks which page to open when a keyword leads to several.
//
// Everything goes through chooseLink(): the dialog lives only inside that call. The titles and
// the links are parallel lists (title i belongs to link i); the answer is the chosen link, or
// an empty string when the user closed the dialog without a choice.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "ui_TopicChooserLibObjAssistant.h"

class QListWidgetItem;

namespace assistantLib {

class TopicChooser : public QDialog
{
    Q_OBJECT

public:
    TopicChooser(QWidget *parent, const QStringList &titles, const QStringList &links,
                 const QString &keyword);

    // Runs the dialog modally over parent; the chosen link or an empty string.
    static QString chooseLink(QWidget *parent, const QStringList &titles, const QStringList &links,
                              const QString &keyword);

    // The link of the current row (empty for a row without a title or a link).
    QString chosenLink() const;

    Ui_TopicChooserLibObjAssistant form;

private slots:
    void on_buttonDisplay_clicked();
    void on_buttonCancel_clicked();
    void on_listbox_itemActivated(QListWidgetItem *item);

private:
    QStringList links;
    QStringList titles;
};

} // namespace assistantLib
