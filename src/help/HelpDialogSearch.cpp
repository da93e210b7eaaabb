// The navigation panel's search tab: the full-text index behind it and the searches run on it.
// Kept apart from HelpDialog.cpp because the full-text index is a subject of its own.

#include "HelpDialog.h"

namespace assistantLib {

void HelpDialog::setupSearchPage()
{
}

void HelpDialog::setupFullTextIndex()
{
}

void HelpDialog::startSearch()
{
}

void HelpDialog::on_termsEdit_returnPressed()
{
    startSearch();
}

void HelpDialog::on_searchButton_clicked()
{
    startSearch();
}

void HelpDialog::on_helpButton_clicked()
{
}

void HelpDialog::on_resultBox_itemActivated(QListWidgetItem *item)
{
    showResultPage(item);
}

void HelpDialog::showResultPage(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = form.resultBox->row(item);
    if (row >= 0 && row < foundDocuments.count())
        emit showSearchLink(foundDocuments.at(row), searchTerms);
}

} // namespace assistantLib
