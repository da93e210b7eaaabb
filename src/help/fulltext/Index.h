#pragma once
// The help browser's full-text index: every word of the documentation's pages, with the pages
// that hold it and how often, and the searches over it (words, wildcards, phrases).
//
// Runs on the GUI thread only. buildIndex() reads one page after the other and emits
// indexingProgress() between them; the panel's slot processes pending events there, so a
// search may run on a partly built index, and so may the user's quit. Right after each signal
// the build looks whether the program has been told to quit (QuitCheck, one more pass over the
// pending events) and then stops before the next page: Qt ends the event loop, and emits
// aboutToQuit(), only once the build has returned to it. Its last window closing does not stop
// a build: the program may go on without one.
//
// The index lives in two cache files (DocumentListFile, DictionaryFile). They are a pair: the
// document list is written first and the dictionary last, each atomically, so an existing
// dictionary means a finished pair; loadDictionary() takes both or nothing, and a pair it
// refuses is for the caller to delete (removeCacheFiles) and build again.
//
// Limits, set by the 16-bit fields of the dictionary file: at most 32768 pages (numbers 0 to
// 32767; a longer list is indexed up to there, with a warning), and frequencies, also summed
// ones, saturate at 32767. Only regular files of at most maxPageBytes are read.

#include "DictEntry.h"
#include "Posting.h"
#include "WordPositions.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QFile;

namespace assistantLib {

class Index : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxDocuments = 32768;
    static constexpr qint64 maxPageBytes = 16 * 1024 * 1024;

    explicit Index(const QStringList &documents);
    ~Index() override;

    // -1 when aborted, the program having been told to quit (what was added stays), 1 for an
    // empty document list, else 0.
    int buildIndex();

    // The document list, then the dictionary; false when either could not be written.
    bool saveDictionary();
    // Both files or nothing: false when either is missing, unreadable or damaged, or when they
    // do not fit together; the index is then left empty.
    bool loadDictionary();
    bool saveDocumentList();
    bool loadDocumentList();
    // Deletes both cache files (a refused pair before it is built again).
    void removeCacheFiles();

    void indexDocument(const QString &fileName, int document);
    void addWord(const QString &word, int document);
    QString detectCharset(QFile *file);
    // The charset named in the first <meta> tag of a page's bytes, "utf-8" when none is.
    static QString charsetOf(const QByteArray &page);
    void listHtmlFiles();

    // Names of the documents holding every term and phrase, best first; see Index.cpp.
    QStringList search(const QStringList &terms, const QStringList &phrases, const QStringList &phraseWords);
    QStringList expandWildcard(const QString &pattern) const;
    QVector<Posting> mergeWildcardTerms(const QStringList &words) const;
    bool containsPhrase(const QStringList &phrases, const QStringList &phraseWords, const QString &documentName);
    void collectPositions(const QString &word);
    QString titleOfDocument(const QString &documentName);

    // Set by the panel before use.
    QStringList documents;
    QString dictionaryFile;
    QString documentListFile;

    QHash<QString, DictEntry> dictionary;
    QHash<QString, WordPositions> phrasePositions;
    uint wordCounter = 0;
    QString documentationPath;
    bool documentsGiven = true;
    bool abortRequested = false;
    QHash<QString, QString> titleCache;

signals:
    void indexingProgress(int progress);

private slots:
    // The program is ending (aboutToQuit, or a quit seen during a build): every build from now
    // on stops before its next page.
    void setLastWinClosed();

private:
    // The text of a page decoded with the charset it names; false (with a warning using
    // openWarning) when it cannot be read.
    static bool readPage(const QString &fileName, const char *openWarning, QString *text);
};

// The pieces of a wildcard pattern: "ab*cd" gives ab, "*", cd; "*ab" gives "*", ab.
QStringList splitAtWildcards(const QString &pattern);

} // namespace assistantLib
