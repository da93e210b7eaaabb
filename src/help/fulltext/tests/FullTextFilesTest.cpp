// The full-text index's two cache files: the round trip, their exact bytes, the order and
// atomicity of writing, and every kind of damage refused (then deleted and built again).

#include "DictionaryFile.h"
#include "DocumentationTree.h"
#include "DocumentListFile.h"
#include "Index.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace assistantLib;

namespace {

// Gives an empty array when the file cannot be opened, so a missing cache compares unequal to any
// expected bytes instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate makes a shorter array replace a longer file whole; the assertions, inside a void
// helper, end only this helper and mark the test failed.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Each test gets its own QTemporaryDir, so cache files from one test never reach another.
class FullTextFilesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after dir so the folder exists when these paths are built; the two names are the
    // pair of cache files the index reads and writes.
    QString dictPath = dir.filePath(QStringLiteral("indexdb40.dict.perfil"));
    QString docPath = dir.filePath(QStringLiteral("indexdb40.doc.perfil"));

    // Every Index here must be pointed at the temporary pair before any save or load, or it would
    // use its own paths.
    void paths(Index &index)
    {
        index.dictionaryFile = dictPath;
        index.documentListFile = docPath;
    }

    // "ab" in documents 0 (twice) and 1; "casa" in document 1 three times.
    void smallIndex(Index &index)
    {
        paths(index);
        // Two documents make 0 and 1 the only valid document numbers in the postings below.
        index.documents = QStringList{QStringLiteral("file:/d/a.html"), QStringLiteral("file:/d/b.html")};
        index.dictionary.insert(QStringLiteral("casa"), DictEntry(QVector<Posting>{Posting(1, 3)}));
        // "casa" is inserted first, yet it comes second in the golden bytes.
        index.dictionary.insert(QStringLiteral("ab"), DictEntry(QVector<Posting>{Posting(0, 2), Posting(1, 1)}));
    }
};

// Big-endian records: a 4-byte byte length of the UTF-16 term, the term, two equal posting counts,
// then each posting as a 16-bit document and a 16-bit frequency; "ab" takes 4 + 4 + 4 + 4 + 2 × 4
// = 24 bytes, which puts "casa" at offset 24.
const char goldenDictionary[] =
    "00000004" "00610062"                  // "ab"
    "00000002" "00000002" "00000002" "00010001" // 2, 2, (0, 2), (1, 1)
    "00000008" "0063006100730061"          // "casa"
    "00000001" "00000001" "00010003"       // 1, 1, (1, 3)
    "ffffffff" "00000002";                 // closing record: two terms

// A 4-byte name count, then for each name a 4-byte byte length and UTF-16 text: 0x1c is 28 bytes,
// the 14 characters of "file:/d/a.html".
const char goldenDocumentList[] =
    "00000002"
    "0000001c" "00660069006c0065003a002f0064002f0061002e00680074006d006c" // file:/d/a.html
    "0000001c" "00660069006c0065003a002f0064002f0062002e00680074006d006c";

} // namespace

// Hex on both sides, so a failure prints readable bytes.
TEST_F(FullTextFilesTest, GoldenBytes)
{
    Index index({});
    smallIndex(index);
    ASSERT_TRUE(index.saveDictionary());
    EXPECT_EQ(readAll(dictPath).toHex(), QByteArray(goldenDictionary));
    EXPECT_EQ(readAll(docPath).toHex(), QByteArray(goldenDocumentList));
}

TEST_F(FullTextFilesTest, RoundTripOfABuiltIndex)
{
    // Real pages on disk, so the round trip covers a dictionary made by buildIndex, not one set by
    // hand.
    const QStringList pages = DocumentationTree::writeTree(dir.filePath(QStringLiteral("doc")), 40, 80, 300);
    Index built(pages);
    paths(built);
    ASSERT_EQ(built.buildIndex(), 0);
    ASSERT_TRUE(built.saveDictionary());
    const QByteArray firstBytes = readAll(dictPath);

    // Starts with no documents, so every name it ends with comes from the document list file.
    Index loaded({});
    paths(loaded);
    ASSERT_TRUE(loaded.loadDictionary());
    EXPECT_EQ(loaded.documents, pages);
    ASSERT_EQ(loaded.dictionary.size(), built.dictionary.size());
    // Postings are compared in order, so a load that reorders them fails here.
    for (auto it = built.dictionary.cbegin(); it != built.dictionary.cend(); ++it) {
        const QVector<Posting> other = loaded.dictionary.value(it.key()).postings;
        ASSERT_EQ(other.size(), it->postings.size()) << it.key().toStdString();
        for (int i = 0; i < other.size(); ++i) {
            EXPECT_EQ(other[i].document, it->postings[i].document);
            EXPECT_EQ(other[i].frequency, it->postings[i].frequency);
        }
    }
    // The same query on both indexes shows the loaded pair answers searches as the built one does.
    const QStringList query{DocumentationTree::word(0), DocumentationTree::word(3)};
    EXPECT_EQ(loaded.search(query, {}, {}), built.search(query, {}, {}));

    // Saving what was loaded gives the same bytes: the file does not depend on hash order.
    ASSERT_TRUE(loaded.saveDictionary());
    // Equal to the first save, though this dictionary was filled by reading the file rather than
    // by building.
    EXPECT_EQ(readAll(dictPath), firstBytes);
}

TEST_F(FullTextFilesTest, EmptyIndex)
{
    Index index({});
    paths(index);
    // With no documents the build returns 1, and the empty result still saves.
    EXPECT_EQ(index.buildIndex(), 1);
    ASSERT_TRUE(index.saveDictionary());
    // An empty dictionary is only the closing record, with a count of zero.
    EXPECT_EQ(readAll(dictPath).toHex(), QByteArray("ffffffff00000000"));
    EXPECT_EQ(readAll(docPath).toHex(), QByteArray("00000000"));
    // Starts with one page so the test sees the load replace it with the empty list.
    Index loaded({QStringLiteral("file:/x.html")});
    paths(loaded);
    EXPECT_TRUE(loaded.loadDictionary());
    EXPECT_TRUE(loaded.documents.isEmpty());
    EXPECT_TRUE(loaded.dictionary.isEmpty());
}

// A change of one part of the pair, applied to the golden files.
struct Damage {
    // Passed to SCOPED_TRACE, so a failure names the damage.
    const char *name;
    // Gets fresh copies of both golden files and changes them in place; leaving the list null
    // stands for a missing file.
    std::function<void(QByteArray &dict, QByteArray &docs)> apply;
};

TEST_F(FullTextFilesTest, DamagedPairsAreRefusedThenBuiltAgain)
{
    const QByteArray dict = QByteArray::fromHex(goldenDictionary);
    const QByteArray docs = QByteArray::fromHex(goldenDocumentList);
    // Writes v big-endian at byte at, the byte order both files use.
    const auto put32 = [](QByteArray &b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (24 - 8 * i));
    };
    // The same for a 16-bit field: a posting's document (its first two bytes) or frequency (its
    // last two).
    const auto put16 = [](QByteArray &b, int at, quint16 v) {
        b[at] = char(v >> 8);
        b[at + 1] = char(v);
    };
    // Offsets in the golden dictionary: "ab" record 0..23 (counts at 8 and 12, postings at
    // 16 and 20), "casa" record from 24 (counts at 36 and 40, posting at 44), the closing
    // record from 48 (its count at 52).
    const Damage damages[] = {
        {"dictionary cut in a posting", [](QByteArray &d, QByteArray &) { d.truncate(47); }},
        {"dictionary cut between two records", [](QByteArray &d, QByteArray &) { d.truncate(24); }},
        {"dictionary without its closing record", [](QByteArray &d, QByteArray &) { d.truncate(48); }},
        {"closing record cut", [](QByteArray &d, QByteArray &) { d.chop(1); }},
        {"closing record counts one term", [&](QByteArray &d, QByteArray &) { put32(d, 52, 1); }},
        {"bytes after the closing record", [](QByteArray &d, QByteArray &) { d += '\0'; }},
        {"dictionary cut after a count", [](QByteArray &d, QByteArray &) { d.truncate(40); }},
        {"dictionary cut in a term", [](QByteArray &d, QByteArray &) { d.truncate(6); }},
        {"dictionary cut in a length", [](QByteArray &d, QByteArray &) { d.truncate(2); }},
        {"count larger than the file", [&](QByteArray &d, QByteArray &) { put32(d, 8, 0x7ffffff0); put32(d, 12, 0x7ffffff0); }},
        {"second count larger than the file", [&](QByteArray &d, QByteArray &) { put32(d, 12, 0x10000000); }},
        {"counts differ", [&](QByteArray &d, QByteArray &) { put32(d, 12, 1); }},
        {"negative count", [&](QByteArray &d, QByteArray &) { put32(d, 8, 0xffffffff); put32(d, 12, 0xffffffff); }},
        {"zero postings", [&](QByteArray &d, QByteArray &) { d = d.mid(0, 8) + QByteArray::fromHex("0000000000000000ffffffff00000001"); }},
        {"document past the list", [&](QByteArray &d, QByteArray &) { put16(d, 44, 2); }},
        {"negative document", [&](QByteArray &d, QByteArray &) { put16(d, 44, 0xffff); }},
        {"documents out of order", [&](QByteArray &d, QByteArray &) { put16(d, 16, 1); put16(d, 20, 0); }},
        {"document twice", [&](QByteArray &d, QByteArray &) { put16(d, 20, 0); }},
        {"zero frequency", [&](QByteArray &d, QByteArray &) { put16(d, 18, 0); }},
        {"negative frequency", [&](QByteArray &d, QByteArray &) { put16(d, 18, 0x8000); }},
        {"odd term length", [&](QByteArray &d, QByteArray &) { put32(d, 0, 3); }},
        {"null term", [&](QByteArray &d, QByteArray &) { put32(d, 0, 0xffffffff); }},
        {"term length past the file", [&](QByteArray &d, QByteArray &) { put32(d, 0, 0x7ffffffe); }},
        {"one-letter term", [&](QByteArray &d, QByteArray &) { d = QByteArray::fromHex("000000020061") + d.mid(8, 16) + QByteArray::fromHex("ffffffff00000001"); }},
        {"64-letter term", [&](QByteArray &d, QByteArray &) {
             QByteArray term;
             for (int i = 0; i < 64; ++i)
                 term += QByteArray::fromHex("0061");
             // 64 letters take 128 bytes, hex 0x80; then come the "ab" counts and postings (bytes
             // 8 to 23) and a closing record counting one term.
             d = QByteArray::fromHex("00000080") + term + d.mid(8, 16) + QByteArray::fromHex("ffffffff00000001");
         }},
        {"term twice", [&](QByteArray &d, QByteArray &) { d = d.left(48) + d.mid(0, 24) + d.mid(48); put32(d, 76, 3); }},
        // No word at all for pages that have some: a file cut to nothing.
        {"dictionary of no bytes", [](QByteArray &d, QByteArray &) { d.clear(); }},
        {"document list missing", [](QByteArray &, QByteArray &l) { l = QByteArray(); }},
        {"document list shorter than the postings", [&](QByteArray &, QByteArray &l) { put32(l, 0, 1); l.truncate(4 + 4 + 28); }},
        {"document list cut short", [](QByteArray &, QByteArray &l) { l.chop(3); }},
        {"document list count past the names", [&](QByteArray &, QByteArray &l) { put32(l, 0, 3); }},
        {"document list count huge", [&](QByteArray &, QByteArray &l) { put32(l, 0, 0xfffffff0); }},
        {"document list with trailing bytes", [](QByteArray &, QByteArray &l) { l += '\0'; }},
        {"document list name length odd", [&](QByteArray &, QByteArray &l) { put32(l, 4, 0x1b); }},
    };
    // A small set of real pages for the rebuild that follows each refusal.
    const QStringList pages = DocumentationTree::writeTree(dir.filePath(QStringLiteral("doc")), 3, 20, 50);
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        // Fresh copies each round, so one damage never carries into the next.
        QByteArray d = dict;
        QByteArray l = docs;
        damage.apply(d, l);
        writeAll(dictPath, d);
        // Only "document list missing" leaves a null array; chopped or truncated arrays are not
        // null, so they are written.
        if (l.isNull())
            QFile::remove(docPath);
        else
            writeAll(docPath, l);

        // A left-over document and term let the checks below show that a refused load clears what
        // was there.
        Index index({QStringLiteral("file:/left/over.html")});
        index.dictionary.insert(QStringLiteral("velho"), DictEntry(0));
        paths(index);
        EXPECT_FALSE(index.loadDictionary());
        EXPECT_TRUE(index.documents.isEmpty()); // nothing half loaded
        EXPECT_TRUE(index.dictionary.isEmpty());

        // What the search tab does with a refused pair: delete it, build, save, load again.
        index.removeCacheFiles();
        // Both files are gone, so the next build starts with no pair at all.
        EXPECT_FALSE(QFile::exists(dictPath));
        EXPECT_FALSE(QFile::exists(docPath));
        index.documents = pages;
        // 0 is a finished build, as opposed to 1 for no documents and -1 for a stop.
        ASSERT_EQ(index.buildIndex(), 0);
        ASSERT_TRUE(index.saveDictionary());
        // A new Index proves the rewritten pair loads on its own.
        Index again({});
        paths(again);
        EXPECT_TRUE(again.loadDictionary());
        EXPECT_EQ(again.documents, pages);
        // The word the generated tree gives page 2 leads to that page alone, so the rebuild really
        // read the pages.
        EXPECT_EQ(again.search({DocumentationTree::uniqueWord(2)}, {}, {}), QStringList{pages.at(2)});
    }
}

TEST_F(FullTextFilesTest, NotRegularFilesAreRefused)
{
    Index index({});
    smallIndex(index);
    ASSERT_TRUE(index.saveDictionary());
    QFile::remove(dictPath);
    // A folder at the dictionary's path, which the load must refuse.
    ASSERT_TRUE(QDir().mkdir(dictPath));
    EXPECT_FALSE(index.loadDictionary());
    // A folder in the way, which no write could replace, is kept beside the new file.
    smallIndex(index);
    // Saving moves the folder to the name with ".damaged" and writes the file in its place.
    EXPECT_TRUE(index.saveDictionary());
    EXPECT_TRUE(QFileInfo(dictPath).isFile());
    EXPECT_TRUE(QFileInfo(dictPath + QStringLiteral(".damaged")).isDir());
    EXPECT_TRUE(index.loadDictionary());
    // Removes the moved folder; rmdir succeeds only while it is still an empty folder.
    ASSERT_TRUE(QDir().rmdir(dictPath + QStringLiteral(".damaged")));
}

TEST_F(FullTextFilesTest, DocumentListIsWrittenFirstAndEachFileWhole)
{
    // The dictionary cannot be written: the document list is, and the pair does not load.
    Index index({});
    smallIndex(index);
    // Parent folders that do not exist make the dictionary write fail.
    index.dictionaryFile = dir.filePath(QStringLiteral("no/such/folder/dict"));
    EXPECT_FALSE(index.saveDictionary());
    // The list, written first, is already whole on disk.
    EXPECT_EQ(readAll(docPath).toHex(), QByteArray(goldenDocumentList));
    // Loading reads the unwritable dictionary path, where nothing exists.
    EXPECT_FALSE(index.loadDictionary());

    // The document list cannot be written: no dictionary is written either, and an old
    // dictionary is left as it was.
    Index other({});
    smallIndex(other);
    // An old dictionary whose bytes must survive the failed save.
    writeAll(dictPath, "antigo");
    other.documentListFile = dir.filePath(QStringLiteral("no/such/folder/doc"));
    EXPECT_FALSE(other.saveDictionary());
    // A failure at the list stops the save before the dictionary is touched.
    EXPECT_EQ(readAll(dictPath), QByteArray("antigo"));

    // No temporary files are left beside the caches.
    smallIndex(other);
    ASSERT_TRUE(other.saveDictionary());
    // QDir::Files lists only files, so exactly the two caches means no temporary file was left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("indexdb40.dict.perfil"), QStringLiteral("indexdb40.doc.perfil")}));
}

TEST_F(FullTextFilesTest, MoreThan32768DocumentsAreNeverWritten)
{
    QStringList many;
    // i runs to maxDocuments inclusive, giving maxDocuments + 1 names, one past the 16-bit
    // document numbers 0 to 32767.
    for (int i = 0; i <= Index::maxDocuments; ++i)
        many.append(QStringLiteral("file:/p%1.html").arg(i));
    // The whole list is refused, not cut to the limit.
    EXPECT_FALSE(DocumentListFile::save(docPath, many));
    // Exactly maxDocuments names, the largest list that is written.
    many.removeLast();
    EXPECT_TRUE(DocumentListFile::save(docPath, many));
    QStringList read;
    // Load gives back the same names in the same order.
    EXPECT_TRUE(DocumentListFile::load(docPath, &read));
    EXPECT_EQ(read, many);
}
