// The documentation beside the built executable, read as the help browser reads it: each
// language's profile parses without an error with the real profile reader, and every page,
// section, keyword target, anchor, icon and picture it names, or that its pages link to, exists.
// The pages are UTF-8 with the charset in their first meta tag (the full-text index reads only
// that one) and reach nothing outside the help folder. Every delay the pages give in their delay
// tables is what the processing chain and the audio buffers make of those settings.

#include "Config.h"
#include "DocuParser.h"
#include "DocuParser320.h"
#include "EffectChain.h"
#include "HelpProfile.h"
#include "PulseStream.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

using namespace assistantLib;

namespace {

const QString helpFolder = QStringLiteral(KALVORO_HELP_BUILD_DIR);

QString profilePath(const QString &language)
{
    return helpFolder + QLatin1Char('/') + language + QStringLiteral("/helpIndex.adp");
}

QString readUtf8(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return QString();
    }
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        *error = path + QStringLiteral(" is not valid UTF-8");
    return text;
}

// The anchors a page defines, by <a name="..."> or an id attribute.
QSet<QString> anchorsOf(const QString &html)
{
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*name=\"([^\"]+)\"|\\sid=\"([^\"]+)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> names;
    for (auto it = anchor.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// Checks one target (a path with an optional "#anchor") and returns what is wrong with it.
QString checkTarget(const QString &path, const QString &anchor, const QString &namedBy)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.canonicalFilePath().startsWith(QDir(helpFolder).canonicalPath() + QLatin1Char('/')))
        return QStringLiteral("%1 names %2, which is not a file of the help folder").arg(namedBy, path);
    if (anchor.isEmpty())
        return QString();
    QString error;
    const QString html = readUtf8(path, &error);
    if (!error.isEmpty())
        return error;
    if (!anchorsOf(html).contains(anchor))
        return QStringLiteral("%1 names the anchor #%2, which %3 does not define").arg(namedBy, anchor, path);
    return QString();
}

// A reference as the parser gives it: a "file:" URL, absolute, with an optional fragment.
QString checkReference(const QString &reference, const QString &namedBy)
{
    if (!reference.startsWith(QLatin1String("file:")))
        return QStringLiteral("%1 has the reference '%2', not a file").arg(namedBy, reference);
    const QString rest = reference.mid(5);
    const int hash = rest.indexOf(QLatin1Char('#'));
    return checkTarget(hash < 0 ? rest : rest.left(hash), hash < 0 ? QString() : rest.mid(hash + 1), namedBy);
}

struct ParsedProfile
{
    std::unique_ptr<DocuParser> parser;
    QList<ContentsEntry> contents;
    QList<KeywordEntry> keywords;
    QMap<QString, QString> properties;
};

ParsedProfile parse(const QString &path)
{
    ParsedProfile parsed;
    parsed.parser.reset(DocuParser::forFile(path));
    if (!parsed.parser)
        return parsed;
    QFile file(path);
    const bool ok = parsed.parser->parseFile(&file);
    if (ok && parsed.parser->format() == ProfileFormat) {
        parsed.contents = parsed.parser->contentsList();
        parsed.keywords = parsed.parser->keywordList();
        parsed.properties = static_cast<DocuParser320 *>(parsed.parser.get())->profile()->properties;
    }
    return parsed;
}

// The references of a profile relative to its folder, so that two languages can be compared.
QStringList relativeReferences(const ParsedProfile &parsed, const QString &language)
{
    const QString folder = QStringLiteral("file:") + helpFolder + QLatin1Char('/') + language + QLatin1Char('/');
    QStringList references;
    for (const ContentsEntry &entry : parsed.contents)
        references << QString::number(entry.depth) + QLatin1Char(' ') + QString(entry.reference).remove(folder);
    for (const KeywordEntry &entry : parsed.keywords)
        references << QStringLiteral("k ") + QString(entry.reference).remove(folder);
    return references;
}


// ---------------------------------------------------------------------------------------------
// The delay a person hears, in samples, from the settings of a row. The block and the ring delay
// are asked of the processing chain itself; the rest is what the audio path adds around it:
// - the pitch shifter: one block for the time-domain method, two for the frequency-domain one,
//   nothing with the bypass on (the chain then plays its delayed input);
// - the desktop interface's stream, whose blocks are a whole processing block where that is the
//   larger, so that no block waits to fill: the output queue it holds (PulseStream::queueFrames),
//   and what the devices add beyond it (DeviceMs).
// The slider's lowest position, 40 ms, is the chain's empty ring.
struct DelaySettings
{
    int rate = 0;
    int buffer = 0;
    int buffers = 0;
    int algorithm = EffectChain::TimeDomain;
    bool bypass = false;
};

int chainBlock(int algorithm, int rate, int buffer)
{
    EffectChain chain;
    chain.sampleRate = rate;
    chain.bufferSize = buffer;
    chain.configure(algorithm);
    return chain.frameSize;
}

// The ring delay of a slider position, from a chain at the row's rate.
int ringDelay(EffectChain &chain, int slider)
{
    chain.delayMs = static_cast<float>(slider);
    chain.updateDelay();
    return chain.delaySamples;
}

int shifterBlocks(int algorithm)
{
    return algorithm == EffectChain::FrequencyDomain ? 2 : 1;
}

// What the devices add beyond the queue the stream holds, whose buffer the queue now has in it:
// the microphone's latency, which the stream does not see. With kalvoro_session's two virtual
// devices of a private PulseAudio daemon (bench/README.md) the medians lay 0.9 ms above the queue
// and the shifter at the median of the cells, on it with 2 buffers and up to 3.5 ms below with 3
// or 4: one constant. PipeWire's PulseAudio server adds latency of its own, which the manual
// names. Other devices hold other amounts, which the manual tells the clinician to measure.
constexpr double DeviceMs = 0.9;

// The desktop stream's blocks: the buffer, or the processing block where that is larger.
int streamBlock(const DelaySettings &s)
{
    return std::max(chainBlock(s.algorithm, s.rate, s.buffer), s.buffer);
}

// What the person hears at the slider's lowest position, where the ring is empty.
long ownSamples(const DelaySettings &s)
{
    const int block = chainBlock(s.algorithm, s.rate, s.buffer);
    const int shifter = s.bypass ? 0 : shifterBlocks(s.algorithm) * block;
    const long device = std::lround(DeviceMs * s.rate / 1000.0);
    return shifter + PulseStream::queueFrames(s.rate, streamBlock(s), s.buffers) + device;
}

// The heard delay at the slider's lowest position as kalvoro_session measured it
// (bench/README.md): a microphone and headphones as two devices of a private PulseAudio daemon,
// and the same two on a private PipeWire session's PulseAudio server, 3 runs a cell on each. The
// median, the least and the most are of the three. Cells: time domain, time domain with the
// bypass, frequency domain, frequency domain with the bypass.
struct MeasuredCell
{
    double median;
    double least;
    double most;
};

struct MeasuredRow
{
    int rate;
    int buffer;
    int buffers;
    MeasuredCell cells[4];
};

// @@PULSEAUDIO@@
const MeasuredRow pulseAudioDelays[] = {
    {22050, 256, 2, {{62.0, 61.5, 63.0}, {38.7, 38.6, 39.0}, {47.5, 46.3, 47.5}, {23.4, 23.3, 23.6}}},
    {22050, 256, 3, {{67.6, 67.3, 68.1}, {44.2, 43.8, 44.8}, {46.6, 46.4, 47.0}, {23.4, 23.2, 23.8}}},
    {22050, 256, 4, {{90.6, 90.3, 90.7}, {67.2, 67.2, 67.2}, {58.9, 58.8, 59.0}, {35.6, 35.6, 36.6}}},
    {22050, 512, 2, {{61.5, 61.4, 61.7}, {38.5, 38.3, 38.7}, {85.4, 84.9, 85.7}, {38.4, 38.3, 38.5}}},
    {22050, 512, 3, {{67.3, 67.3, 67.3}, {43.8, 43.8, 43.9}, {90.4, 90.3, 90.4}, {44.2, 43.9, 44.6}}},
    {22050, 512, 4, {{90.5, 90.3, 90.8}, {67.3, 67.1, 67.6}, {113.4, 113.4, 114.1}, {67.2, 67.1, 67.7}}},
    {44100, 128, 2, {{61.6, 61.5, 62.5}, {38.7, 38.5, 38.7}, {33.4, 33.3, 33.4}, {21.7, 21.6, 22.0}}},
    {44100, 128, 3, {{67.4, 67.3, 67.8}, {44.4, 44.1, 44.6}, {34.2, 33.1, 34.2}, {21.7, 21.7, 22.3}}},
    {44100, 256, 2, {{61.5, 61.5, 62.0}, {39.0, 38.7, 39.1}, {33.7, 33.2, 36.7}, {21.7, 21.5, 22.1}}},
    {44100, 256, 3, {{67.4, 67.3, 67.6}, {44.1, 44.1, 44.6}, {34.2, 33.8, 34.7}, {22.3, 21.9, 22.7}}},
    {44100, 512, 2, {{61.7, 61.7, 62.1}, {38.7, 38.4, 39.0}, {46.6, 46.6, 47.1}, {23.5, 23.5, 23.7}}},
    {44100, 512, 3, {{67.6, 67.5, 67.6}, {44.6, 44.5, 44.6}, {46.6, 46.6, 46.7}, {24.3, 23.7, 25.7}}},
};

// @@PIPEWIRE@@
const MeasuredRow pipeWireDelays[] = {
    {22050, 256, 2, {{70.6, 70.6, 70.6}, {47.1, 42.1, 47.6}, {60.1, 60.1, 60.1}, {36.6, 31.7, 36.6}}},
    {22050, 256, 3, {{71.1, 70.6, 71.1}, {47.6, 47.6, 47.6}, {60.1, 60.1, 60.1}, {36.6, 36.6, 36.6}}},
    {22050, 256, 4, {{94.0, 94.0, 94.0}, {71.1, 70.6, 71.1}, {60.1, 60.1, 60.1}, {36.6, 36.6, 36.6}}},
    {22050, 512, 2, {{70.6, 70.6, 71.1}, {47.6, 47.6, 47.6}, {94.0, 94.0, 99.5}, {47.6, 47.6, 47.6}}},
    {22050, 512, 3, {{70.6, 70.6, 71.1}, {47.6, 47.6, 47.6}, {94.0, 94.0, 94.0}, {47.6, 47.6, 47.6}}},
    {22050, 512, 4, {{94.0, 94.0, 94.0}, {70.6, 70.6, 71.1}, {117.5, 117.5, 117.5}, {70.6, 70.6, 71.1}}},
    {44100, 128, 2, {{70.6, 70.1, 70.6}, {47.1, 47.1, 47.6}, {37.7, 32.7, 37.7}, {26.2, 25.7, 26.2}}},
    {44100, 128, 3, {{72.6, 67.1, 72.6}, {49.6, 49.1, 49.6}, {37.7, 37.2, 37.7}, {26.2, 26.2, 26.2}}},
    {44100, 256, 2, {{70.6, 70.1, 70.6}, {47.1, 47.1, 47.1}, {37.7, 37.7, 37.7}, {25.7, 25.7, 26.2}}},
    {44100, 256, 3, {{72.6, 72.6, 73.1}, {49.6, 49.1, 49.6}, {37.7, 37.7, 37.7}, {25.7, 25.7, 25.7}}},
    {44100, 512, 2, {{70.6, 70.6, 70.6}, {47.1, 47.1, 47.1}, {60.1, 59.6, 60.1}, {36.7, 31.7, 36.7}}},
    {44100, 512, 3, {{72.6, 72.6, 72.6}, {49.6, 49.1, 54.1}, {60.1, 60.1, 60.1}, {36.7, 36.7, 36.7}}},
};

double toMs(long samples, int rate)
{
    return 1000.0 * static_cast<double>(samples) / rate;
}

// What PipeWire's PulseAudio server adds that the stream leaves in its queue: its graph's cycle
// (256 frames at 48000 Hz, its least for these clients) and its resampling of the microphone
// from 48000 Hz (2.9 ms at 22050 Hz, 0.7 ms at 44100 Hz, as the server reports it), which the
// stream takes from its queue only as far as the queue keeps a block and PulseStream::FloorMs
// beyond it: at the floor PipeWire keeps all of it on top.
double pipeWireKeptMs(const DelaySettings &s)
{
    const int block = streamBlock(s);
    constexpr double GraphCycleMs = 256 * 1000.0 / 48000;
    const double resamplingMs = s.rate < 44100 ? 2.9 : 0.7;
    const int queue = PulseStream::queueFrames(s.rate, block, s.buffers);
    const double roomMs = toMs(std::max(queue - block - s.rate * PulseStream::FloorMs / 1000, 0), s.rate);
    return std::max(GraphCycleMs + resamplingMs - roomMs, 0.0);
}

// Where each server's medians may lie around the rule. On PulseAudio's virtual devices some
// settings are heard up to about 4 ms early (3 or 4 buffers in the time domain, 3 or 4 of 512 in
// the frequency domain, and the frequency domain's blocks of 11.6 ms with the queue at its
// floor), most likely because their null sinks render a whole buffer at once, ahead of its
// time, where a sound card plays it out as it goes. PipeWire's lie
// on the rule with what it keeps on top.
struct MeasuredServer
{
    const char *name;
    const MeasuredRow *rows;
    std::size_t count;
    double belowMs;
    double aboveMs;
    bool keepsPipeWireLatency;
};

// PipeWire's start lies a few ms either way of what its figures give, by where the piece of
// input that completes a block falls against its graph's cycle: up to 3.4 ms above.
const MeasuredServer measuredServers[] = {
    {"PulseAudio", pulseAudioDelays, std::size(pulseAudioDelays), 4.5, 2.5, false},
    {"PipeWire", pipeWireDelays, std::size(pipeWireDelays), 2.5, 3.5, true},
};

// How far from the rule a run may lie before the pages give the least and the most measured.
constexpr double SpreadToleranceMs = 2.5;

const MeasuredCell *measuredCell(const MeasuredServer &server, const DelaySettings &s)
{
    const int column = (s.algorithm == EffectChain::FrequencyDomain ? 2 : 0) + (s.bypass ? 1 : 0);
    for (std::size_t i = 0; i < server.count; ++i) {
        const MeasuredRow &row = server.rows[i];
        if (row.rate == s.rate && row.buffer == s.buffer && row.buffers == s.buffers)
            return &row.cells[column];
    }
    return nullptr;
}

// The slider position whose heard delay comes closest to the target, or 0 when none comes
// within a millisecond of it.
int sliderFor(const DelaySettings &s, double targetMs)
{
    const long own = ownSamples(s);
    EffectChain chain;
    chain.sampleRate = s.rate;
    int best = 0;
    double bestError = 1.0;
    for (int slider = 40; slider <= 200; ++slider) {
        const double error = std::fabs(toMs(own + ringDelay(chain, slider), s.rate) - targetMs);
        if (error <= bestError) {
            best = slider;
            bestError = error;
        }
    }
    return best;
}

// The rows of every <table class="name"> of a page, each row its cells as plain text; header
// rows (with <th>) left out.
QList<QStringList> tableRows(const QString &html, const QString &name)
{
    QList<QStringList> rows;
    const QRegularExpression table(QStringLiteral("<table class=\"%1\"[^>]*>(.*?)</table>").arg(name),
                                   QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto t = table.globalMatch(html); t.hasNext();) {
        for (auto r = row.globalMatch(t.next().captured(1)); r.hasNext();) {
            QStringList cells;
            for (auto c = cell.globalMatch(r.next().captured(1)); c.hasNext();)
                cells << c.next().captured(1).remove(tag).replace(QLatin1String("&mdash;"), QStringLiteral("—")).simplified();
            if (!cells.isEmpty())
                rows << cells;
        }
    }
    return rows;
}

// The first whole number of a cell ("22050 Hz", "46 ms (bloco de 512)"), -1 when there is none.
int firstNumber(const QString &cell)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+")).match(cell);
    return m.hasMatch() ? m.captured(0).toInt() : -1;
}

// All whole numbers of a cell ("62 ms (59 a 73)" gives 62, 59, 73).
QList<int> numbersOf(const QString &cell)
{
    QList<int> numbers;
    for (auto it = QRegularExpression(QStringLiteral("\\d+")).globalMatch(cell); it.hasNext();)
        numbers << it.next().captured(0).toInt();
    return numbers;
}

// The last whole number of a cell ("46 ms (bloco de 512)" gives 512), -1 when there is none.
int lastNumber(const QString &cell)
{
    const QList<int> numbers = numbersOf(cell);
    return numbers.isEmpty() ? -1 : numbers.last();
}

QString readPage(const QString &language, const QString &page, QStringList *errors)
{
    QString error;
    const QString html = readUtf8(helpFolder + QLatin1Char('/') + language + QLatin1Char('/') + page, &error);
    if (!error.isEmpty())
        *errors << error;
    return html;
}

// A delay table of the pages: its page, its class, the cells of a row and the rows it has.
struct DelayTable
{
    const char *page;
    const char *name;
    int columns;
    int rows;
    // The server whose measurements the heard delays hold.
    const MeasuredServer *server;
};

const DelayTable delayTables[] = {
    // Rate, buffer, time-domain method, frequency-domain method: the method's own delay in ms and
    // the block it is made of.
    {"metodos.html", "blocos", 4, 12, nullptr},
    // Rate, buffer, number of buffers, then the delay heard at the slider's lowest position in
    // ms: time domain, time domain with the bypass, frequency domain, frequency domain with it.
    {"atraso-volume.html", "atraso-proprio", 7, 12, &measuredServers[0]},
    // The same on PipeWire's PulseAudio server.
    {"atraso-volume.html", "atraso-proprio-pipewire", 7, 12, &measuredServers[1]},
    // Rate, buffer, number of buffers, the delay heard at the lowest position, then the slider
    // position that makes the person hear 50, 75 and 200 ms ("—" when none does), all with the
    // frequency-domain method and the bypass on.
    {"definicoes.html", "daf", 7, 6, &measuredServers[0]},
};

QString expectMs(const QString &cell, double ms, const QString &where)
{
    if (firstNumber(cell) != static_cast<int>(std::lround(ms)))
        return QStringLiteral("%1: '%2', but the chain gives %3 ms").arg(where, cell).arg(ms, 0, 'f', 1);
    return QString();
}

// A heard delay on one server: the rule's figure, with what PipeWire's server keeps on top on
// its own, and where a run strayed from it by more than SpreadToleranceMs, the least and the
// most measured. The server's median must lie within its bounds of that figure.
QStringList expectHeard(const QString &cell, const DelaySettings &s, const MeasuredServer &server, const QString &where)
{
    const double kept = server.keepsPipeWireLatency ? pipeWireKeptMs(s) : 0.0;
    const double rule = toMs(ownSamples(s), s.rate) + kept;
    const QString setting = QStringLiteral("%1 (%2%3)")
                                .arg(where, s.algorithm == EffectChain::FrequencyDomain ? QStringLiteral("fd") : QStringLiteral("td"),
                                     s.bypass ? QStringLiteral(", bypass") : QString());
    const MeasuredCell *m = measuredCell(server, s);
    if (!m)
        return {QStringLiteral("%1: no measurement of this setting on %2").arg(setting, QLatin1String(server.name))};
    QStringList errors;
    if (m->median < rule - server.belowMs || m->median > rule + server.aboveMs)
        errors << QStringLiteral("%1: measured %2 ms on %3, but the rule gives %4 ms")
                      .arg(setting)
                      .arg(m->median, 0, 'f', 1)
                      .arg(QLatin1String(server.name))
                      .arg(rule, 0, 'f', 1);
    QList<int> expected{static_cast<int>(std::lround(rule))};
    if (m->least < rule - SpreadToleranceMs || m->most > rule + SpreadToleranceMs)
        expected << static_cast<int>(std::lround(m->least)) << static_cast<int>(std::lround(m->most));
    if (numbersOf(cell) != expected) {
        QStringList figures;
        for (int n : expected)
            figures << QString::number(n);
        errors << QStringLiteral("%1: '%2', but the rule and the measured spread give %3").arg(setting, cell, figures.join(QLatin1Char(' ')));
    }
    return errors;
}

QStringList checkDelayRow(const DelayTable &table, const QStringList &cells, const QString &where)
{
    QStringList errors;
    if (cells.size() != table.columns)
        return {QStringLiteral("%1: %2 cells, not %3").arg(where).arg(cells.size()).arg(table.columns)};
    DelaySettings s;
    s.rate = firstNumber(cells.at(0));
    s.buffer = firstNumber(cells.at(1));
    const QString name = QLatin1String(table.name);
    if (name == QLatin1String("blocos")) {
        for (int algorithm : {EffectChain::TimeDomain, EffectChain::FrequencyDomain}) {
            const QString &cell = cells.at(2 + algorithm);
            const int block = chainBlock(algorithm, s.rate, s.buffer);
            if (lastNumber(cell) != block)
                errors << QStringLiteral("%1: '%2', but the chain's block is %3").arg(where, cell).arg(block);
            errors << expectMs(cell, toMs(shifterBlocks(algorithm) * block, s.rate), where);
        }
        return errors;
    }
    s.buffers = firstNumber(cells.at(2));
    if (name.startsWith(QLatin1String("atraso-proprio"))) {
        int column = 3;
        for (int algorithm : {EffectChain::TimeDomain, EffectChain::FrequencyDomain})
            for (bool bypass : {false, true}) {
                s.algorithm = algorithm;
                s.bypass = bypass;
                errors << expectHeard(cells.at(column++), s, *table.server, where);
            }
        return errors;
    }
    s.algorithm = EffectChain::FrequencyDomain;
    s.bypass = true;
    errors << expectHeard(cells.at(3), s, *table.server, where);
    const double targets[] = {50.0, 75.0, 200.0};
    for (int i = 0; i < 3; ++i) {
        const QString &cell = cells.at(4 + i);
        const int slider = sliderFor(s, targets[i]);
        const bool right = slider == 0 ? cell == QStringLiteral("—") : firstNumber(cell) == slider;
        if (!right)
            errors << QStringLiteral("%1: '%2' for %3 ms heard, but the chain gives %4")
                          .arg(where, cell)
                          .arg(targets[i])
                          .arg(slider == 0 ? QStringLiteral("no position") : QString::number(slider));
    }
    return errors;
}
} // namespace

class InstalledProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void profileParsesAndNamesOnlyExistingPages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("pt") << QStringLiteral("pt");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void profileParsesAndNamesOnlyExistingPages()
    {
        QFETCH(QString, language);
        const QString path = profilePath(language);
        const ParsedProfile parsed = parse(path);
        QVERIFY2(parsed.parser, qPrintable(path + QStringLiteral(" cannot be opened")));
        QCOMPARE(parsed.parser->format(), ProfileFormat);
        QVERIFY2(parsed.parser->errorProtocol().isEmpty(), qPrintable(parsed.parser->errorProtocol()));

        // The name ends every cache file name: one plain word.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]+$")).match(parsed.properties.value("name")).hasMatch(),
                 qPrintable(parsed.properties.value("name")));
        for (const char *property : {"title", "startpage", "aboutmenutext", "abouturl", "applicationicon"})
            QVERIFY2(!parsed.properties.value(property).isEmpty(), property);

        QStringList errors;
        for (const char *property : {"startpage", "abouturl", "applicationicon"})
            errors << checkReference(parsed.properties.value(property), QStringLiteral("property ") + property);

        // One documentation set whose sections nest: each entry at most one level below the one
        // before it, and more than one level in all.
        QVERIFY(!parsed.contents.isEmpty());
        QCOMPARE(parsed.contents.first().depth, 0);
        int deepest = 0;
        for (int i = 0; i < parsed.contents.size(); ++i) {
            const ContentsEntry &entry = parsed.contents.at(i);
            if (i > 0 && (entry.depth < 1 || entry.depth > parsed.contents.at(i - 1).depth + 1))
                errors << QStringLiteral("section '%1' at depth %2").arg(entry.title).arg(entry.depth);
            if (entry.title.isEmpty())
                errors << QStringLiteral("a section without a title");
            deepest = qMax(deepest, entry.depth);
            errors << checkReference(entry.reference, QStringLiteral("section '%1'").arg(entry.title));
        }
        QVERIFY(deepest >= 2);

        QVERIFY(!parsed.keywords.isEmpty());
        QSet<QString> seen;
        for (const KeywordEntry &entry : parsed.keywords) {
            if (entry.keyword.isEmpty())
                errors << QStringLiteral("an empty keyword");
            if (seen.contains(entry.keyword.toLower()))
                errors << QStringLiteral("keyword '%1' twice").arg(entry.keyword);
            seen.insert(entry.keyword.toLower());
            errors << checkReference(entry.reference, QStringLiteral("keyword '%1'").arg(entry.keyword));
        }
        errors.removeAll(QString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The real profile goes into a configuration as the launcher's start would load it.
    void profileLoadsIntoAConfiguration()
    {
        Config *config = Config::loadConfig(profilePath(QStringLiteral("pt")));
        QVERIFY(config);
        QCOMPARE(config->currentProfileName(), QStringLiteral("kalvoro"));
        QCOMPARE(config->windowTitle(), QStringLiteral("Ajuda do Kalvoro"));
        QCOMPARE(config->docTitleList(), QStringList(QStringLiteral("Manual do Kalvoro")));
        QCOMPARE(QUrl(config->startPage()).toLocalFile(),
                 QFileInfo(profilePath(QStringLiteral("pt"))).absolutePath() + QStringLiteral("/index.html"));
        QVERIFY(!config->imageFor(QStringLiteral("Manual do Kalvoro")).isNull());
        delete config;
        Config::current = nullptr;
    }

    // The English profile has the Portuguese one's structure: the same pages, anchors, depths and
    // keyword targets in the same order, under another profile name.
    void languagesShareOneStructure()
    {
        const ParsedProfile pt = parse(profilePath(QStringLiteral("pt")));
        const ParsedProfile en = parse(profilePath(QStringLiteral("en")));
        QVERIFY(pt.parser && en.parser);
        QCOMPARE(relativeReferences(en, QStringLiteral("en")), relativeReferences(pt, QStringLiteral("pt")));
        QVERIFY(pt.properties.value("name") != en.properties.value("name"));
    }

    // The delay tables of the pages against the chain, in both languages, which hold the same
    // figures.
    void delayTablesMatchTheChain()
    {
        QStringList errors;
        for (const DelayTable &table : delayTables) {
            QList<QStringList> figures[2];
            int side = 0;
            for (const char *language : {"pt", "en"}) {
                const QString html = readPage(QLatin1String(language), QLatin1String(table.page), &errors);
                const QList<QStringList> rows = tableRows(html, QLatin1String(table.name));
                if (rows.size() != table.rows)
                    errors << QStringLiteral("%1/%2: %3 rows in the table '%4', not %5")
                                  .arg(QLatin1String(language), QLatin1String(table.page))
                                  .arg(rows.size())
                                  .arg(QLatin1String(table.name))
                                  .arg(table.rows);
                for (int i = 0; i < rows.size(); ++i) {
                    const QString where = QStringLiteral("%1/%2, row %3 (%4)")
                                              .arg(QLatin1String(language), QLatin1String(table.page))
                                              .arg(i + 1)
                                              .arg(rows.at(i).join(QStringLiteral(" | ")));
                    errors << checkDelayRow(table, rows.at(i), where);
                    QStringList numbers;
                    for (const QString &cell : rows.at(i))
                        for (int n : numbersOf(cell))
                            numbers << QString::number(n);
                    figures[side] << numbers;
                }
                ++side;
            }
            if (figures[0] != figures[1])
                errors << QStringLiteral("the table '%1' of %2 holds other figures in English").arg(QLatin1String(table.name), QLatin1String(table.page));
        }
        errors.removeAll(QString());
        // A changed block size misplaces many figures at once: each on a line of its own, since
        // the test's own message is cut short.
        for (const QString &error : errors)
            qWarning().noquote() << error;
        QVERIFY2(errors.isEmpty(), qPrintable(QStringLiteral("%1 figures differ, the first: %2").arg(errors.size()).arg(errors.value(0))));
    }

    // Every page: UTF-8 with its charset in the first meta tag, no scripts, no external
    // resources, and every local link and picture present.
    void pagesAreSelfContained_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *language : {"pt", "en"}) {
            const QDir folder(helpFolder + QLatin1Char('/') + QLatin1String(language));
            const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
            QVERIFY(pages.size() >= 10);
            for (const QString &page : pages)
                QTest::newRow(qPrintable(QLatin1String(language) + QLatin1Char('/') + page)) << folder.filePath(page);
        }
    }

    void pagesAreSelfContained()
    {
        QFETCH(QString, page);
        QString error;
        const QString html = readUtf8(page, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const int meta = html.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive);
        QVERIFY(meta >= 0);
        QVERIFY(html.mid(meta, html.indexOf(QLatin1Char('>'), meta) - meta).contains(QLatin1String("charset=utf-8"),
                                                                                       Qt::CaseInsensitive));
        QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
        QVERIFY(html.contains(QLatin1String("<title>"), Qt::CaseInsensitive));

        static const QRegularExpression link(QStringLiteral("\\s(href|src)=\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList errors;
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(2);
            if (QRegularExpression(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:")).match(target).hasMatch()) {
                errors << QStringLiteral("links outside the help folder: ") + target;
                continue;
            }
            const int hash = target.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? target : target.left(hash);
            const QString path = file.isEmpty() ? page : QFileInfo(page).dir().filePath(file);
            errors << checkTarget(QDir::cleanPath(path), hash < 0 ? QString() : target.mid(hash + 1), page);
        }
        errors.removeAll(QString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstalledProfileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InstalledProfileTest.moc"
