#include "TopicChooser.h"

#include <QListWidget>

namespace assistantLib {

TopicChooser::TopicChooser(QWidget *parent, const QStringList &titleList, const QStringList &linkList,
                           const QString &keyword)
    : QDialog(parent), links(linkList), titles(titleList)
{
    form.setupUi(this);
    form.label->setText(tr("Choose a topic for <b>%1</b>").arg(keyword));
    form.listbox->addItems(titles);
    if (form.listbox->count() != 0)
        form.listbox->setCurrentRow(0);
    form.listbox->setFocus(Qt::OtherFocusReason);
}

QString TopicChooser::chooseLink(QWidget *parent, const QStringList &titles, const QStringList &links,
                                 const QString &keyword)
{
    auto *dialog = new TopicChooser(parent, titles, links, keyword);
    QString link;
    if (dialog->exec() == QDialog::Accepted)
        link = dialog->chosenLink();
    delete dialog;
    return link;
}

QString TopicChooser::chosenLink() const
{
    const QListWidgetItem *item = form.listbox->currentItem();
    if (!item)
        return QString();
    const QString title = item->text();
    if (title.isEmpty())
        return title;
    // By row, not by title: two anchors of one page share its title, and each row must give
    // its own link. The caller's lists may differ in length; a row without a link chooses
    // nothing.
    return links.value(form.listbox->currentRow());
}

void TopicChooser::on_buttonDisplay_clicked()
{
    accept();
}

void TopicChooser::on_buttonCancel_clicked()
{
    reject();
}

void TopicChooser::on_listbox_itemActivated(QListWidgetItem *)
{
    accept();
}

} // namespace assistantLib
