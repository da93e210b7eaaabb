#include "Index.h"

#include "DictionaryFile.h"
#include "DocumentListFile.h"
#include "HtmlWordScanner.h"
#include "LocalFileUrl.h"
#include "QuitCheck.h"
#include "RegularFile.h"
#include "SearchTerm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace assistantLib {

namespace {

// The text of a piece of HTML as the pages' own reader shows it.
QString plainTextOf(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

qint16 saturatedSum(int a, int b)
{
    return qint16(std::min(a + b, 32767));
}

bool byDocument(const Posting &p, int document)
{
    return p.document < document;
}

// Keeps the postings of `result` whose document `other` holds too, adding its frequency. Both
// are in document order, so one forward pass does it: galloping steps, then a binary search
// in the last step, cost about r log(t / r) for r postings against t.
void intersect(QVector<Posting> &result, const QVector<Posting> &other)
{
    QVector<Posting> kept;
    kept.reserve(std::min(result.size(), other.size()));
    const Posting *from = other.constData();
    const Posting *const end = from + other.size();
    for (const Posting &p : qAsConst(result)) {
        std::ptrdiff_t step = 1;
        while (step < end - from && from[step - 1].document < p.document)
            step *= 2;
        from = std::lower_bound(from + step / 2, from + std::min<std::ptrdiff_t>(step, end - from), int(p.document), byDocument);
        if (from == end)
            break;
        if (from->document == p.document)
            kept.append(Posting(p.document, saturatedSum(p.frequency, from->frequency)));
    }
    result.swap(kept);
}

// Highest frequency first, equal frequencies in document order. Frequencies are 16-bit, so
// a counting sort does it in one pass whatever the number of pages.
void rankByFrequency(QVector<Posting> &postings)
{
    int highest = 0;
    for (const Posting &p : qAsConst(postings))
        highest = std::max<int>(highest, p.frequency);
    QVector<int> start(highest + 2, 0); // by frequency, highest first
    for (const Posting &p : qAsConst(postings))
        ++start[highest - std::max<int>(p.frequency, 0) + 1];
    for (int i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    QVector<Posting> ranked(postings.size());
    for (const Posting &p : qAsConst(postings))
        ranked[start[highest - std::max<int>(p.frequency, 0)]++] = p;
    postings.swap(ranked);
}

// One piece of a wildcard pattern against one term, by the pattern rules of the search.
bool matchesPieces(const QString &term, const QStringList &pieces)
{
    if (term.isEmpty())
        return false;
    int index = 0;
    bool matched = false;
    const QString &last = pieces.last();
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (piece == QLatin1String("*")) {
            matched = true;
            continue;
        }
        if (i == 0 && term.at(0) != piece.at(0))
            return false;
        index = term.indexOf(piece, index);
        // A piece equal to the last one is held at the end of the term wherever it stands.
        if (piece == last && index != term.size() - 1) {
            index = term.lastIndexOf(piece);
            if (index != term.size() - piece.size())
                return false;
        }
        if (index == -1)
            return false;
        index += piece.size();
        matched = true;
    }
    return matched;
}

} // namespace

Index::Index(const QStringList &documents) : documents(documents)
{
    // Only the program's end stops a build. Its last window closing does not: the program may
    // live on without one (Kalvoro waits in the tray while a message box or the help window
    // closes), and a build stopped then would leave the index unusable for the whole run. A
    // running build sees the quit itself (buildIndex); this is for those begun after it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Index::setLastWinClosed);
}

Index::~Index() = default;

void Index::setLastWinClosed()
{
    abortRequested = true;
}

int Index::buildIndex()
{
    if (!documentsGiven)
        listHtmlFiles();
    if (documents.isEmpty())
        return 1;
    if (documents.size() > maxDocuments) {
        // Numbers past 32767 would wrap in the 16-bit postings and point at other pages.
        qWarning("Full-text index: %d pages, only the first %d are indexed", documents.size(), maxDocuments);
        documents = documents.mid(0, maxDocuments);
    }
    const int step = std::max(documents.size() / 100, 1);
    int progress = 0;
    for (int i = 0; i < documents.size(); ++i) {
        if (abortRequested)
            return -1;
        indexDocument(QUrl(documents.at(i)).toLocalFile(), i);
        if (i % step == 0) {
            emit indexingProgress(++progress);
            // Its slots process events, the user's quit among them.
            if (!QuitCheck::processEvents())
                setLastWinClosed();
        }
    }
    return abortRequested ? -1 : 0;
}

bool Index::readPage(const QString &fileName, const char *openWarning, QString *text)
{
    // Only regular files: a pipe or a device listed as a page would block or never end.
    QByteArray bytes;
    if (!RegularFile::readAll(fileName, &bytes, maxPageBytes)) {
        const QFileInfo info(fileName);
        if (info.isFile() && info.isReadable() && info.size() > maxPageBytes)
            qWarning("Full-text index: %s is larger than %lld bytes and is skipped",
                     QFile::encodeName(fileName).constData(), maxPageBytes);
        else
            qWarning(openWarning, QFile::encodeName(fileName).constData());
        return false;
    }
    QTextCodec *codec = QTextCodec::codecForName(charsetOf(bytes).toLatin1());
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    *text = QTextCodec::codecForUtfText(bytes, codec)->toUnicode(bytes);
    return true;
}

void Index::indexDocument(const QString &fileName, int document)
{
    if (document < 0 || document >= maxDocuments)
        return;
    QString text;
    if (!readPage(fileName, "can not open file %s", &text))
        return;
    HtmlWordScanner::scan(text, true, [&](const QString &word) { addWord(word, document); });
}

void Index::addWord(const QString &word, int document)
{
    if (word == QLatin1String("amp") || word == QLatin1String("nbsp"))
        return;
    auto it = dictionary.find(word);
    if (it == dictionary.end()) {
        dictionary.insert(word, DictEntry(document));
        return;
    }
    QVector<Posting> &postings = it->postings;
    if (!postings.isEmpty() && postings.last().document == document)
        postings.last().frequency = saturatedSum(postings.last().frequency, 1);
    else
        postings.append(Posting(qint16(document), 1));
}

QString Index::detectCharset(QFile *file)
{
    const QByteArray bytes = file->read(std::min(file->size(), maxPageBytes));
    file->seek(0);
    return charsetOf(bytes);
}

QString Index::charsetOf(const QByteArray &page)
{
    // Only ASCII matters here, so the bytes are looked at as Latin-1 whatever the page's charset.
    const QString text = QString::fromLatin1(page);
    const int start = text.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive);
    if (start >= 0) {
        const int end = text.indexOf(QLatin1Char('>'), start);
        const QString meta = text.mid(start + 5, end < 0 ? -1 : end - start - 5).toLower();
        // charset=iso-8859-1 inside content="...", or charset="iso-8859-1" on its own.
        static const QRegularExpression charset(QStringLiteral("charset=[\"']?([^\"'\\s;]+)"));
        const QRegularExpressionMatch match = charset.match(meta);
        if (match.hasMatch())
            return match.captured(1);
    }
    return QStringLiteral("utf-8");
}

void Index::listHtmlFiles()
{
    const QDir dir(documentationPath);
    const QStringList names = dir.entryList(QStringList() << QStringLiteral("*.html"));
    for (const QString &name : names)
        documents.append(localFileUrl(documentationPath + QLatin1Char('/') + name));
}

bool Index::saveDocumentList()
{
    return DocumentListFile::save(documentListFile, documents);
}

bool Index::loadDocumentList()
{
    return DocumentListFile::load(documentListFile, &documents);
}

bool Index::saveDictionary()
{
    // The document list first: the dictionary, written last, stands for a finished pair.
    return saveDocumentList() && DictionaryFile::save(dictionaryFile, dictionary);
}

bool Index::loadDictionary()
{
    QStringList list;
    QHash<QString, DictEntry> loaded;
    const bool ok = DocumentListFile::load(documentListFile, &list)
                    && DictionaryFile::load(dictionaryFile, list.size(), &loaded);
    documents = ok ? list : QStringList();
    dictionary = ok ? loaded : QHash<QString, DictEntry>();
    titleCache.clear();
    return ok;
}

void Index::removeCacheFiles()
{
    QFile::remove(dictionaryFile);
    QFile::remove(documentListFile);
}

QStringList splitAtWildcards(const QString &pattern)
{
    QStringList pieces;
    if (pattern.startsWith(QLatin1Char('*')))
        pieces.append(QStringLiteral("*"));
    int beg = 0;
    for (int end = pattern.indexOf(QLatin1Char('*')); end >= 0; end = pattern.indexOf(QLatin1Char('*'), end + 1)) {
        if (end > beg) {
            pieces.append(pattern.mid(beg, end - beg));
            pieces.append(QStringLiteral("*"));
        }
        beg = end + 1;
    }
    if (beg < pattern.size())
        pieces.append(pattern.mid(beg));
    return pieces;
}

QStringList Index::expandWildcard(const QString &pattern) const
{
    const QStringList pieces = splitAtWildcards(pattern);
    QStringList words;
    if (pieces.isEmpty())
        return words;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        if (matchesPieces(it.key(), pieces))
            words.append(it.key());
    }
    // Sorted, so that a merge of equally long posting lists is the same on every run.
    std::sort(words.begin(), words.end());
    return words;
}

QVector<Posting> Index::mergeWildcardTerms(const QStringList &words) const
{
    QVector<SearchTerm> terms;
    int documentCount = 0;
    for (const QString &word : words) {
        const auto it = dictionary.constFind(word);
        if (it == dictionary.cend())
            continue;
        terms.append(SearchTerm(word, it->postings));
        for (const Posting &p : it->postings)
            documentCount = std::max(documentCount, p.document + 1);
    }
    if (terms.isEmpty())
        return {};
    std::stable_sort(terms.begin(), terms.end());
    // A page takes the frequency of the first term that holds it: the term with the most
    // postings, then the others from the fewest up. A table by document number keeps this
    // linear in the postings and gives the union in document order.
    QVector<qint16> frequency(documentCount, 0);
    const auto take = [&](const SearchTerm &term) {
        for (const Posting &p : term.postings) {
            if (p.document >= 0 && frequency[p.document] == 0)
                frequency[p.document] = std::max<qint16>(p.frequency, 1);
        }
    };
    take(terms.last());
    for (int i = 0; i + 1 < terms.size(); ++i)
        take(terms.at(i));
    QVector<Posting> merged;
    for (int d = 0; d < documentCount; ++d) {
        if (frequency[d] > 0)
            merged.append(Posting(qint16(d), frequency[d]));
    }
    return merged;
}

QStringList Index::search(const QStringList &terms, const QStringList &phrases, const QStringList &phraseWords)
{
    QVector<SearchTerm> searchTerms;
    for (const QString &term : terms) {
        if (term.contains(QLatin1Char('*'))) {
            searchTerms.append(SearchTerm(QStringLiteral("dummy"), mergeWildcardTerms(expandWildcard(term))));
            continue;
        }
        // No word of fewer than two characters is ever indexed: such a term (or an empty one
        // left by the query's split) says nothing and must not empty the result.
        if (term.size() < 2)
            continue;
        const auto it = dictionary.constFind(term);
        if (it == dictionary.cend())
            return {};
        searchTerms.append(SearchTerm(term, it->postings));
    }
    if (searchTerms.isEmpty())
        return {};
    // From the rarest term on, so the working list never outgrows the shortest posting list;
    // stable sorts keep equal counts and equal frequencies in query and document order.
    std::stable_sort(searchTerms.begin(), searchTerms.end());
    QVector<Posting> result = searchTerms.first().postings;
    for (int i = 1; i < searchTerms.size() && !result.isEmpty(); ++i)
        intersect(result, searchTerms.at(i).postings);
    rankByFrequency(result);

    QStringList names;
    names.reserve(result.size());
    for (const Posting &p : qAsConst(result)) {
        if (p.document < 0 || p.document >= documents.size())
            continue; // only while a build runs can a number lack its name; never look it up
        const QString &name = documents.at(p.document);
        if (phrases.isEmpty() || containsPhrase(phrases, phraseWords, name))
            names.append(name);
    }
    return names;
}

void Index::collectPositions(const QString &word)
{
    const auto it = phrasePositions.find(word);
    if (it != phrasePositions.end())
        it->positions.append(wordCounter);
    ++wordCounter;
}

bool Index::containsPhrase(const QStringList &phrases, const QStringList &phraseWords, const QString &documentName)
{
    QString text;
    if (!readPage(QUrl(documentName).toLocalFile(), "cannot open file %s", &text))
        return false;
    // Words of one character are never counted in a page, so they are left out of the
    // phrase too: "a casa" is found where "casa" stands.
    QVector<QStringList> phraseParts;
    phrasePositions.clear();
    for (const QString &word : phraseWords)
        phrasePositions.insert(word, WordPositions());
    for (const QString &phrase : phrases) {
        QStringList parts;
        for (const QString &word : phrase.split(QLatin1Char(' '))) {
            if (word.size() >= 2) {
                parts.append(word);
                if (!phrasePositions.contains(word))
                    phrasePositions.insert(word, WordPositions());
            }
        }
        phraseParts.append(parts);
    }
    wordCounter = 3;
    HtmlWordScanner::scan(text, false, [this](const QString &word) { collectPositions(word); });

    for (const QStringList &parts : qAsConst(phraseParts)) {
        if (parts.isEmpty())
            continue;
        QList<uint> run = phrasePositions.value(parts.first()).positions;
        for (int j = 1; j < parts.size() && !run.isEmpty(); ++j) {
            const QList<uint> &next = phrasePositions[parts.at(j)].positions; // in increasing order
            QList<uint> continued;
            for (uint a : qAsConst(run)) {
                if (std::binary_search(next.cbegin(), next.cend(), a + 1))
                    continued.append(a + 1);
            }
            run.swap(continued);
        }
        if (run.isEmpty())
            return false;
    }
    return true;
}

QString Index::titleOfDocument(const QString &documentName)
{
    const QString fileName = QUrl(documentName).toLocalFile();
    const auto cached = titleCache.constFind(fileName);
    if (cached != titleCache.cend())
        return *cached;
    QString text;
    if (!readPage(fileName, "cannot open file %s", &text))
        return fileName;
    const int start = text.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    const int end = text.indexOf(QLatin1String("</title>"), 0, Qt::CaseInsensitive);
    QString title = tr("Untitled");
    if (start >= 0 && end > start + 7) {
        title = text.mid(start + 7, end - start - 7);
        if (Qt::mightBeRichText(title)) {
            title = plainTextOf(title);
        } else if (title.contains(QLatin1Char('&'))) {
            // Not markup, yet it may hold character references ("Seta &rarr; x"). A '<' here is
            // a character of the title ("Atraso < 50 ms"), which the rich-text reader would
            // take for the start of a tag and cut the title at.
            QString escaped = title;
            escaped.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
            title = plainTextOf(escaped);
        }
    }
    titleCache.insert(fileName, title);
    return title;
}

} // namespace assistantLib
