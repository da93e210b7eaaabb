// Cost of the help browser's full-text index as the documentation grows: building, the size of
// the two cache files, loading them, and the latency of the searches the search tab runs, on
// synthetic documentation of 100, 1,000 and 10,000 pages (tests/support/DocumentationTree.h:
// 300 words a page, Zipf-distributed over 20,000 words, one word of its own per page, a phrase
// on every 10th page). Each figure is the median of several runs; the last column of each table
// is the cost per page, which stays about flat when cost grows linearly; for the queries the
// last column compares the growth of the latency with the growth of the documentation.
//
// usage: kalvoro_fulltext [pages ...]     (default: 100 1000 10000)

#include "DocumentationTree.h"
#include "Index.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace assistantLib;

namespace {

// Median wall time of fn in milliseconds over `runs` runs.
double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Query {
    const char *label;
    QStringList terms;
    QStringList phrases;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};

    std::printf("| pages | terms | postings | build ms | build ms/page | dictionary KiB | document list KiB | load ms | load ms/page |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    struct Row {
        int pages;
        QList<QPair<int, double>> queries; // results, ms
    };
    QList<Row> rows;
    QList<Query> queries;
    for (int pages : sizes) {
        QTemporaryDir dir;
        const QStringList names = DocumentationTree::writeTree(dir.filePath(QStringLiteral("doc")), pages);
        const QString dict = dir.filePath(QStringLiteral("indexdb40.dict.bench"));
        const QString docs = dir.filePath(QStringLiteral("indexdb40.doc.bench"));

        long long postings = 0;
        int terms = 0;
        const double build = medianMs(3, [&]() {
            Index index(names);
            index.buildIndex();
            terms = index.dictionary.size();
            postings = 0;
            for (const DictEntry &e : qAsConst(index.dictionary))
                postings += e.postings.size();
            index.dictionaryFile = dict;
            index.documentListFile = docs;
            index.saveDictionary();
        });
        Index index({});
        index.dictionaryFile = dict;
        index.documentListFile = docs;
        const double load = medianMs(5, [&]() {
            if (!index.loadDictionary())
                std::fprintf(stderr, "load failed\n");
        });
        std::printf("| %d | %d | %lld | %.1f | %.3f | %.1f | %.1f | %.2f | %.4f |\n", pages, terms, postings, build,
                    build / pages, QFileInfo(dict).size() / 1024.0, QFileInfo(docs).size() / 1024.0, load, load / pages);

        const QString ajuste = QStringLiteral("ajuste"), fino = QStringLiteral("fino");
        queries = {
            {"rare term", {DocumentationTree::uniqueWord(pages / 2)}, {}},
            {"two common terms", {DocumentationTree::word(0), DocumentationTree::word(1)}, {}},
            {"\"ab*\"", {QStringLiteral("ab*")}, {}},
            {"\"*ab\"", {QStringLiteral("*ab")}, {}},
            {"\"*\"", {QStringLiteral("*")}, {}},
            {"phrase \"ajuste fino\"", {ajuste, fino}, {QStringLiteral("ajuste fino")}},
        };
        Row row{pages, {}};
        for (const Query &q : qAsConst(queries)) {
            int found = 0;
            const QStringList words = q.phrases.isEmpty() ? QStringList() : q.phrases.first().split(QLatin1Char(' '));
            const double ms = medianMs(7, [&]() { found = index.search(q.terms, q.phrases, words).size(); });
            row.queries.append({found, ms});
        }
        rows.append(row);
    }

    // Growth from the second largest to the largest size against the growth in pages: about 1
    // (or below) where cost grows linearly with the documentation.
    std::printf("\nQuery latency, microseconds (pages found):\n\n| query |");
    for (const Row &r : qAsConst(rows))
        std::printf(" %d pages |", r.pages);
    const bool ratio = rows.size() >= 2;
    if (ratio)
        std::printf(" growth / page growth, last step |");
    std::printf("\n|---|");
    for (int i = 0; i < rows.size() + (ratio ? 1 : 0); ++i)
        std::printf("---|");
    std::printf("\n");
    for (int q = 0; q < queries.size(); ++q) {
        std::printf("| %s |", queries.at(q).label);
        for (const Row &r : qAsConst(rows))
            std::printf(" %.1f (%d) |", r.queries.at(q).second * 1000.0, r.queries.at(q).first);
        if (ratio) {
            const Row &a = rows.at(rows.size() - 2), &b = rows.last();
            std::printf(" %.2f |", (b.queries.at(q).second / std::max(a.queries.at(q).second, 1e-6))
                                       / (double(b.pages) / a.pages));
        }
        std::printf("\n");
    }
    return 0;
}
