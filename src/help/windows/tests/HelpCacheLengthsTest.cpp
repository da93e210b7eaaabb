// Every cache as a real help window builds it, cut at every length and with its count changed:
// each reader finds every such file damaged (the bookmarks, set aside with what they hold whole written back), and a cut at a
// record boundary is built again at the next start.

#include "BookmarksFile.h"
#include "ContentsCache.h"
#include "DictionaryFile.h"
#include "DocumentListFile.h"
#include "KeywordIndexCache.h"
#include "PanelTesting.h"
#include "TestFiles.h"

#include <QDataStream>
#include <QListView>
#include <QTest>
#include <QTreeWidget>

using namespace assistantLib;
using namespace PanelTesting;

namespace {

const QByteArray sections =
    "  <section ref=\"s1.html\" title=\"Atraso\">\n"
    "    <keyword ref=\"s1.html\">atraso</keyword>\n"
    "    <keyword ref=\"s1.html#fino\">ajuste fino</keyword>\n"
    "    <section ref=\"s2.html\" title=\"Pitch\">\n"
    "      <keyword ref=\"s2.html\">pitch</keyword>\n"
    "    </section>\n"
    "  </section>\n"
    "  <section ref=\"s3.html\" title=\"Volume\">\n"
    "    <keyword ref=\"s3.html\">volume</keyword>\n"
    "  </section>\n";

const QByteArray otherSections = "  <section ref=\"b1.html\" title=\"Outro\">\n"
                                 "    <keyword ref=\"b1.html\">outro</keyword>\n"
                                 "  </section>\n";

// The length of the dictionary's first record, read from its counts.
int firstDictionaryRecord(const QByteArray &bytes)
{
    QDataStream s(bytes);
    quint32 termBytes = 0;
    qint32 count = 0;
    s >> termBytes;
    s.skipRawData(int(termBytes));
    s >> count;
    return 4 + int(termBytes) + 4 + 4 + 4 * count;
}

} // namespace

class HelpCacheLengthsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyCutLengthIsDamaged_data();
    void everyCutLengthIsDamaged();
    void cutBookmarksAreSetAsideAndKeptWhole();
    void cutAtARecordBoundaryIsBuiltAgain();

private:
    void openWindow()
    {
        window.reset();
        window = makeWindow();
    }
    // Builds all four caches as the panel does, and the bookmarks file as the panel writes it.
    void buildCaches()
    {
        openWindow();
        window->helpDialog()->insertContents();
        window->helpDialog()->loadIndexFile();
        window->helpDialog()->setupFullTextIndex();
        QVERIFY(BookmarksFile::write(cacheFile(QStringLiteral("bookmarks.")), bookmarks));
        window.reset();
    }

    std::unique_ptr<Docs> docs;
    std::unique_ptr<Config> config;
    std::unique_ptr<MainWindow> window;
    QStringList files;
    const QList<Bookmark> bookmarks = {{QStringLiteral("Atraso"), QStringLiteral("file:/d/s1.html")},
                                       {QString::fromUtf8("Ajuste fino é aqui"), QStringLiteral("file:/d/s1.html#fino")},
                                       {QString(), QStringLiteral("file:/d/s3.html")}};
};

void HelpCacheLengthsTest::init()
{
    clearCaches();
    docs.reset(new Docs);
    files = QStringList{docs->contentFile(QStringLiteral("a.dcf"), QStringLiteral("Manual A"), sections),
                        docs->contentFile(QStringLiteral("b.dcf"), QStringLiteral("Manual B"), otherSections)};
    for (const char *page : {"index.html", "s1.html", "s2.html", "s3.html", "b1.html"})
        docs->page(QString::fromLatin1(page), QString::fromLatin1(page).section(QLatin1Char('.'), 0, 0).toUpper());
    config = makeConfig(files);
}

void HelpCacheLengthsTest::cleanup()
{
    window.reset();
    config.reset();
    docs.reset();
}

void HelpCacheLengthsTest::everyCutLengthIsDamaged_data()
{
    QTest::addColumn<QString>("prefix");
    for (const char *prefix : {"contentdb40.", "indexdb40.", "indexdb40.dict.", "indexdb40.doc."})
        QTest::newRow(prefix) << QString::fromLatin1(prefix);
}

void HelpCacheLengthsTest::everyCutLengthIsDamaged()
{
    QFETCH(QString, prefix);
    buildCaches();
    const QString file = cacheFile(prefix);
    const QByteArray whole = TestFiles::readAll(file);
    QStringList documents;
    QVERIFY(DocumentListFile::load(cacheFile(QStringLiteral("indexdb40.doc.")), &documents));
    QVERIFY(!documents.isEmpty());
    const qint32 age = HelpDialog::docFilesAge(files);

    // Whatever reads as whole must be whole: the file as written, and no shorter cut of it.
    const auto reads = [&](const QString &path) {
        if (prefix == QLatin1String("contentdb40.")) {
            ContentsByFile contents;
            return ContentsCache::read(path, age, &contents) == ContentsCache::Read;
        }
        if (prefix == QLatin1String("indexdb40.")) {
            QList<KeywordLink> records;
            return KeywordIndexCache::read(path, age, &records) == KeywordIndexCache::Read;
        }
        if (prefix == QLatin1String("indexdb40.dict.")) {
            QHash<QString, DictEntry> dictionary;
            return DictionaryFile::load(path, documents.size(), &dictionary);
        }
        QStringList list;
        return DocumentListFile::load(path, &list);
    };
    QVERIFY(reads(file));
    QVERIFY(whole.size() > 40);
    const QString cut = file + QStringLiteral(".cut");
    QList<int> readAsWhole;
    for (int size = 0; size < whole.size(); ++size) {
        QVERIFY(TestFiles::writeAll(cut, whole.left(size)));
        if (reads(cut))
            readAsWhole << size;
    }
    QCOMPARE(readAsWhole, QList<int>());

    // Its count one more or one less than its records (the keyword cache's after its age, the
    // document list's first, the others' in their closing record).
    const int countAt = prefix == QLatin1String("indexdb40.") ? 4 : prefix == QLatin1String("indexdb40.doc.") ? 0
                                                                                                           : whole.size() - 4;
    for (const int change : {-1, 1}) {
        QByteArray changed = whole;
        changed[countAt + 3] = char(changed[countAt + 3] + change);
        QVERIFY(TestFiles::writeAll(cut, changed));
        QVERIFY2(!reads(cut), qPrintable(QStringLiteral("count changed by %1").arg(change)));
    }
}

// Each cut of the bookmarks, read: never fewer bookmarks on disk than it held whole, the cut
// file kept whole beside them, and the panel and the next start reading the same list.
void HelpCacheLengthsTest::cutBookmarksAreSetAsideAndKeptWhole()
{
    buildCaches();
    const QString file = cacheFile(QStringLiteral("bookmarks."));
    const QByteArray whole = TestFiles::readAll(file);
    QList<Bookmark> back;
    QVERIFY(BookmarksFile::read(file, &back));
    QCOMPARE(back.size(), bookmarks.size());
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".damaged")));

    QStringList wrong;
    for (int size = 1; size < whole.size(); ++size) {
        const QByteArray cutBytes = whole.left(size);
        QVERIFY(TestFiles::writeAll(file, cutBytes));
        QFile::remove(file + QStringLiteral(".damaged"));
        QVERIFY(BookmarksFile::read(file, &back));
        // The bookmarks whose two lines both ended before the cut.
        const int lineEnds = cutBytes.count('\n');
        const int expected = lineEnds > 0 ? (lineEnds - 1) / 2 : 0;
        QList<Bookmark> again;
        const bool keptWhole = back.size() == expected && BookmarksFile::read(file, &again)
                               && again.size() == expected
                               && TestFiles::readAll(file + QStringLiteral(".damaged")) == cutBytes;
        bool same = keptWhole;
        for (int i = 0; same && i < expected; ++i)
            same = again.at(i).title == bookmarks.at(i).title && again.at(i).link == bookmarks.at(i).link;
        if (!same)
            wrong << QStringLiteral("%1 bytes: %2 read").arg(size).arg(back.size());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Cut where a reader trusting the records would stop, or with a count that disagrees with its
// records: the next start builds the cache again, whole.
void HelpCacheLengthsTest::cutAtARecordBoundaryIsBuiltAgain()
{
    buildCaches();
    const QString contents = cacheFile(QStringLiteral("contentdb40."));
    const QString keywords = cacheFile(QStringLiteral("indexdb40."));
    const QString dictionary = cacheFile(QStringLiteral("indexdb40.dict."));
    QHash<QString, DictEntry> terms;
    QStringList documents;
    QVERIFY(DocumentListFile::load(cacheFile(QStringLiteral("indexdb40.doc.")), &documents));
    QVERIFY(DictionaryFile::load(dictionary, documents.size(), &terms));
    const int termCount = terms.size();

    // The contents to its age alone; the keyword count lowered by one; the dictionary to its
    // first record.
    const QByteArray dictionaryBytes = TestFiles::readAll(dictionary);
    QVERIFY(TestFiles::writeAll(contents, TestFiles::readAll(contents).left(4)));
    QByteArray keywordBytes = TestFiles::readAll(keywords);
    keywordBytes[7] = char(keywordBytes[7] - 1);
    QVERIFY(TestFiles::writeAll(keywords, keywordBytes));
    QVERIFY(TestFiles::writeAll(dictionary, dictionaryBytes.left(firstDictionaryRecord(dictionaryBytes))));

    openWindow();
    window->helpDialog()->insertContents();
    window->helpDialog()->loadIndexFile();
    window->helpDialog()->setupFullTextIndex();
    QCOMPARE(outline(child<QTreeWidget>(window->helpDialog(), "listContents")).count(), 6);
    QCOMPARE(rows(child<QListView>(window->helpDialog(), "listIndex")).count(), 5);
    terms.clear();
    QVERIFY(DictionaryFile::load(dictionary, documents.size(), &terms));
    QCOMPARE(terms.size(), termCount);
}

QTEST_MAIN(HelpCacheLengthsTest)
#include "HelpCacheLengthsTest.moc"
