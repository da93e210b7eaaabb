// The navigation panel's search tab: the full-text index behind it and the searches run on it.
// Kept apart from HelpDialog.cpp because the full-text index is a subject of its own.
//
// The index is set up the first time the tab is shown: read from its two cache files when a
// dictionary is there and the pair loads, otherwise built from every page of the contents and
// the keyword index, in path order, and saved; asked for while the keyword index loads, it
// waits until that is loaded. A pair the index refuses (cut short, damaged, or a document list
// without its dictionary after a killed run) is deleted and built again.

#include "HelpDialog.h"

#include "Config.h"
#include "Index.h"
#include "MainWindow.h"
#include "SearchQuery.h"
#include "SearchValidator.h"
#include "StripAnchor.h"

#include <QFile>
#include <QMessageBox>
#include <QStatusBar>

namespace assistantLib {

void HelpDialog::setupSearchPage()
{
    form.termsEdit->setValidator(new SearchValidator(form.termsEdit));
}

void HelpDialog::setupFullTextIndex()
{
    if (textIndex)
        return;
    // The pages to index include those of the keyword index: while it loads (and processes
    // events, which brought us here), its list is not complete yet.
    if (keywordIndexLoading) {
        fullTextWaiting = true;
        return;
    }
    textIndex = new Index(QStringList());
    textIndex->setParent(this); // goes with the panel, as a help window can be closed and made again
    if (!ensureCacheDirectory(cacheDirectory)) {
        QMessageBox::warning(mainWindow, tr("Za Zuverodez"),
                             tr("Failed to save fulltext search index\nAssistant will not work!"));
        return;
    }
    textIndex->dictionaryFile = cacheFileName(CachePrefix::dictionary);
    textIndex->documentListFile = cacheFileName(CachePrefix::documentList);
    processEvents();
    connect(textIndex, &Index::indexingProgress, this, &HelpDialog::setIndexingProgress);

    if (QFile::exists(textIndex->dictionaryFile)) {
        setCursor(Qt::WaitCursor);
        if (mainWindow)
            mainWindow->statusBar()->showMessage(tr("Reading dictionary..."));
        processEvents();
        const bool loaded = textIndex->loadDictionary();
        setCursor(Qt::ArrowCursor);
        if (loaded) {
            if (mainWindow)
                mainWindow->statusBar()->showMessage(tr("Done"), 3000);
            keywordPages.clear();
            return;
        }
        qWarning("The full-text index files are damaged; the index is built again");
        textIndex->removeCacheFiles();
    }

    // Every page once, in path order, so that one documentation gives the same document
    // numbers, files and result order on every run.
    QStringList documents;
    for (auto it = linkTitles.cbegin(); it != linkTitles.cend(); ++it) {
        const QString page = stripAnchor(it.key());
        if (!page.isEmpty())
            documents.append(page);
    }
    loadIndexFile();
    for (const QString &page : qAsConst(keywordPages)) {
        if (!page.isEmpty())
            documents.append(page);
    }
    documents.sort();
    documents.removeDuplicates();
    textIndex->documents = documents;

    if (mainWindow)
        mainWindow->statusBar()->clearMessage();
    setCursor(Qt::WaitCursor);
    form.labelPrepare->setText(tr("Indexing files..."));
    form.progressPrepare->setMaximum(100);
    form.progressPrepare->reset();
    form.progressPrepare->show();
    form.framePrepare->show();
    processEvents();
    if (appClosing || textIndex->buildIndex() == -1)
        return; // the program is ending: nothing is written
    if (!textIndex->saveDictionary())
        qWarning("The full-text index could not be saved; it is built again at the next start");
    form.progressPrepare->setValue(100);
    form.framePrepare->hide();
    setCursor(Qt::ArrowCursor);
    showDoneMessage();
    keywordPages.clear();
}

void HelpDialog::startSearch()
{
    const SearchQuery query = SearchQuery::parse(form.termsEdit->text());
    searchTerms = query.terms;
    if (query.error == SearchQuery::MissingClosingQuote) {
        QMessageBox::warning(this, tr("Full Text Search"), tr("The closing quotation mark is missing."));
        return;
    }
    if (query.error == SearchQuery::WildcardInPhrase) {
        QMessageBox::warning(this, tr("Full Text Search"), tr("Using a wildcard within phrases is not allowed."));
        return;
    }
    if (!textIndex)
        setupFullTextIndex();
    if (!textIndex) {
        searchWaiting = true; // run by the set-up that waits for the keyword index
        return;
    }

    setCursor(Qt::WaitCursor);
    foundDocuments = textIndex->search(query.terms, query.phrases, query.phraseWords);
    if (mainWindow)
        mainWindow->statusBar()->showMessage(QStringLiteral("%1 documents found.").arg(foundDocuments.count()), 3000);
    form.resultBox->clear();
    for (const QString &document : qAsConst(foundDocuments))
        form.resultBox->addItem(textIndex->titleOfDocument(document));
    searchTerms = query.highlights;
    setCursor(Qt::ArrowCursor);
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
    emit showLink(MainWindow::fileNameToUrl(Config::current->manualPath()
                                            + QStringLiteral("/assistant-manual.html#full-text-searching")));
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
