#pragma once
// Documentation trees for the help browser's tests and benchmarks, written into a folder.
//
// writePage() writes one page from the caller's bytes; writeTree() writes N synthetic pages of
// Portuguese-looking words, the same on every run, with a known shape:
//   - word ranks follow Zipf's law over a vocabulary of `vocabulary` words, so rank 0
//     ("abade") and rank 1 are on nearly every page and the tail is rare;
//   - page k holds one word of its own, uniqueWord(k), exactly once;
//   - every 10th page holds the phrase "ajuste fino do atraso" (the other pages may hold its
//     words apart);
//   - titles read "Página k: ..." with an entity in them, and the markup holds tags, entities
//     and a charset in its first <meta> tag, as written documentation does.
// Names are the URLs the index takes ("file:" + absolute path), in page order.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <cstdint>

class DocumentationTree
{
public:
    static QString writePage(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return QUrl::fromLocalFile(path).toString();
    }

    // A UTF-8 page with a title and a body (both HTML as given).
    static QString writeHtml(const QString &folder, const QString &name, const QString &title, const QString &body)
    {
        return writePage(folder, name,
                         QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                        "charset=utf-8\"><title>%1</title></head><body>%2</body></html>\n")
                             .arg(title, body)
                             .toUtf8());
    }

    static QString word(int rank)
    {
        static const char *const syllables[] = {"ba", "de", "ci", "fo", "gu", "la", "me", "ni", "po", "ru",
                                                "sa", "te", "vi", "zo", "xu", "ab", "ca", "do", "ma", "ta"};
        // "abade" first; the rest counts through syllables, so "ab..." and "...ab" words exist.
        if (rank == 0)
            return QStringLiteral("abade");
        QString w;
        int n = rank + 20;
        while (n > 0) {
            w += QLatin1String(syllables[n % 20]);
            n /= 20;
        }
        return w;
    }

    static QString uniqueWord(int page)
    {
        QString w = QStringLiteral("unico");
        int n = page;
        do {
            w += QLatin1Char(char('a' + n % 26));
            n /= 26;
        } while (n > 0);
        return w;
    }

    static QStringList writeTree(const QString &folder, int pages, int wordsPerPage = 300, int vocabulary = 20000)
    {
        QVector<double> cumulative(vocabulary);
        double sum = 0;
        for (int r = 0; r < vocabulary; ++r)
            cumulative[r] = sum += 1.0 / (r + 1);
        std::uint32_t state = 12345u;
        const auto next = [&state]() { // xorshift: the same pages on every platform
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state;
        };
        QStringList names;
        for (int k = 0; k < pages; ++k) {
            QString body = QStringLiteral("<h1>Se&ccedil;&atilde;o %1</h1>\n<p>").arg(k);
            for (int i = 0; i < wordsPerPage; ++i) {
                const double x = sum * (next() / 4294967296.0);
                const int rank = int(std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin());
                body += word(std::min(rank, vocabulary - 1));
                body += i % 17 == 16 ? QStringLiteral(".</p>\n<p>") : i % 7 == 3 ? QStringLiteral(" <b>") : QStringLiteral(" ");
                if (i % 7 == 3)
                    body += word(int(next() % 50)) + QStringLiteral("</b> ");
                if (i == wordsPerPage / 2)
                    body += uniqueWord(k) + QStringLiteral(" &amp; ");
            }
            if (k % 10 == 0)
                body += QStringLiteral(" ajuste fino do atraso");
            body += QStringLiteral("</p>");
            const QString title = QStringLiteral("P&aacute;gina %1: %2").arg(k).arg(word(k % 100));
            names.append(writeHtml(folder, QStringLiteral("page%1.html").arg(k, 5, 10, QLatin1Char('0')), title, body));
        }
        return names;
    }
};
