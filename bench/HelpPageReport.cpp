// The time and memory a help page takes to show, from the link to a page laid out whole, for
// the pages the browser must survive: NUL bytes (a damaged or sparse file), one unbroken word,
// and real HTML as large as the page cap (16 MiB) lets the manual hold.
//
// usage: kalvoro_help_page [--unbounded] [kind bytes]
//   With no case, every case runs, each in a process of its own (for its peak memory). kind is
//   nul, word or html. --unbounded shows the page as the text browser does by itself (its own
//   reading of the file), for the figures before the page was bounded.
// One line per case: kind, bytes, whether the page was shown or refused, milliseconds from the
// link to the first turn of the event loop after it (the window shown) and to the page laid
// out whole, and the process's peak resident memory in MB.

#include "HelpWindow.h"
#include "PageText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <cstdio>
#include <cstring>

namespace {

QByteArray pageBytes(const QByteArray &kind, qint64 size)
{
    if (kind == "nul")
        return QByteArray(int(size), '\0');
    if (kind == "word") {
        QByteArray page = "<html><body><p>";
        page += QByteArray(int(size) - page.size() - 18, 'a');
        return page + "</p></body></html>";
    }
    // Paragraphs of Portuguese-looking words with bold runs and entities, as the manual's pages.
    static const char *const words[] = {"atraso", "da", "voz", "ajuste", "fino", "do", "pitch", "volume",
                                        "biofeedback", "auscultadores", "microfone", "definições"};
    QByteArray page = "<html><head><meta charset=\"utf-8\"><title>Manual</title></head><body>\n";
    unsigned state = 12345u;
    int section = 0;
    while (page.size() < size - 64) {
        page += "<h2>Sec&ccedil;&atilde;o " + QByteArray::number(++section) + "</h2>\n<p>";
        for (int w = 0; w < 120; ++w) {
            state = state * 1103515245u + 12345u;
            page += words[(state >> 16) % 12];
            page += w % 9 == 4 ? " <b>&amp;</b> " : " ";
        }
        page += "</p>\n";
    }
    return page + "</body></html>\n";
}

long peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    }
    return -1;
}

int runCase(const QByteArray &kind, qint64 size, bool unbounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    const QByteArray bytes = pageBytes(kind, size);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 1;
    file.close();

    QString unused;
    const bool refused = !unbounded && !assistantLib::PageText::prepare(bytes, path, &unused);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QTextBrowser> browser(unbounded ? new QTextBrowser : new assistantLib::HelpWindow(nullptr));
    browser->resize(800, 600);
    browser->show();
    qint64 shownMs = 0;
    if (!refused) {
        browser->setSource(QUrl::fromLocalFile(path));
        QCoreApplication::processEvents();
        shownMs = clock.elapsed();
        QTextDocument *document = browser->document();
        document->documentLayout()->blockBoundingRect(document->lastBlock());
    }
    std::printf("%s\t%lld\t%s\t%lld\t%lld\t%ld\n", kind.constData(), static_cast<long long>(size),
                refused ? "refused" : "shown", static_cast<long long>(shownMs), static_cast<long long>(clock.elapsed()),
                peakMegabytes());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool unbounded = args.contains(QStringLiteral("--unbounded"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--unbounded"));
    if (rest.size() == 2)
        return runCase(rest.at(0).toLatin1(), rest.at(1).toLongLong(), unbounded);

    std::printf("kind\tbytes\tpage\tshown ms\tlaid out ms\tpeak MB\n");
    std::fflush(stdout);
    const qint64 MiB = 1024 * 1024;
    const QList<QPair<QByteArray, qint64>> cases = {
        {"nul", 64 * 1024}, {"nul", 256 * 1024}, {"nul", MiB + 1},  {"word", 64 * 1024}, {"word", 256 * 1024},
        {"word", MiB},      {"html", MiB},       {"html", 4 * MiB}, {"html", 16 * MiB - 1024}};
    for (const auto &c : cases) {
        // The text browser by itself takes minutes for a megabyte of NUL bytes or of one word.
        if (unbounded && c.first != "html" && c.second > 256 * 1024)
            continue;
        QStringList childArgs = {QString::fromLatin1(c.first), QString::number(c.second)};
        if (unbounded)
            childArgs << QStringLiteral("--unbounded");
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForFinished(-1);
    }
    return 0;
}
