// A session on the desktop interface as a clinician runs one: the engine records a microphone
// and plays into headphones, two devices of a private PulseAudio daemon
// (tests/support/PulseSessionRig.h), while one recording keeps what went in and what came out
// on one clock. Prints the dropouts (the output below a quarter of the steady tone for more
// than 5 ms) a minute and the heard delay over time (tests/support/SessionSignal.h).
//
// usage: kalvoro_session [--seconds S] [--method fd|td] [--no-bypass] [--rate HZ] [--buffer FRAMES]
//                        [--buffers N] [--ppm P] [--stall-every S] [--stall-ms MS] [--stall-server] [--load N]
//                        [--step S] [--quiet] [--keep FILE] [--repeats N] [--no-watch]
//                        [--loopback MS] [--pipewire] [--no-shm] [--restart-at S [--relink]]
//        defaults: 60 s, frequency domain, bypass on, the slider at 40 ms, 22050 Hz, 3 buffers
//        of 512 frames, one clock, no stalls, no load; a line every 10 s.
//        --ppm: the microphone's clock that far fast (or slow, below 0) against the headphones'.
//        --stall-every, --stall-ms: the program stopped (SIGSTOP) that long that often;
//        with --stall-server the sound server instead (PulseAudio's daemon, or PipeWire's and
//        its PulseAudio server together), as a busy machine holds it back.
//        --load: that many busy processes (stress-ng --cpu N) beside the session.
//        --repeats: that many sessions one after another, each with a daemon and a stream of its
//        own, then the median and the range of their delays at the start.
//        Also counts the stops of the machine itself (bench/MachineStops.h) and the dropouts
//        right after one, unless --no-watch (whose threads would count in this process's
//        processor time, printed with the daemon's and the sinks' latency halfway).
//        --loopback: PulseAudio's own module-loopback from the microphone to the headphones
//        instead of the program, asked for MS of latency (latency_msec): what a user could run
//        instead, measured the same way. The rate, method and buffers then do not apply.
//        The load average is printed at the start and the end of every session.
//        --pipewire: the devices on a private PipeWire session's PulseAudio server instead of a
//        PulseAudio daemon (the processor time is then PipeWire's daemon and its PulseAudio
//        server together); also prints the streams' latency as the server reports it.
//        --restart-at: the feedback stopped and started again at S seconds, after the stalls
//        (the loopback unloaded and loaded again), in the same devices: whether a fresh stream
//        brings the delay back to where it started. With --relink (PipeWire) the rig's own
//        ports into its recording are unlinked and linked again instead, the streams untouched.
//        --no-shm: a PulseAudio daemon that passes the sound through its socket, as the tests'
//        daemons do, instead of through shared memory as a user's daemon does by default.

#include "MachineStops.h"
#include "PulseSessionEngine.h"
#include "PulseSessionRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Options
{
    double seconds = 60.0;
    int algorithm = EffectChain::FrequencyDomain;
    bool bypass = true;
    int rate = 22050;
    int buffer = 512;
    int buffers = 3;
    double ppm = 0.0;
    double stallEvery = 0.0;
    int stallMs = 300;
    bool stallServer = false;
    int load = 0;
    double step = 10.0;
    bool quiet = false;
    QString keep;
    int repeats = 1;
    bool watch = true;
    int loopbackMs = 0;
    double restartAt = 0.0;
    bool relink = false;
    bool pipewire = false;
    bool sharedMemory = true;
};

// The machine's load average over the last minute, from /proc.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return NAN;
    return file.readAll().split(' ').value(0).toDouble();
}

// The processor time a process has used so far, in seconds (user and system), from /proc.
double processorSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return NAN;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return NAN;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The processor time of all those processes together.
double processorSeconds(const QList<qint64> &pids)
{
    double sum = 0.0;
    for (qint64 pid : pids)
        sum += processorSeconds(pid);
    return sum;
}

// What the daemon says of each sink's latency now: "name: latency / configured" in ms.
QString sinkLatencies(const SessionServer &server)
{
    QByteArray listing;
    if (server.runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sinks")}, &listing) != 0)
        return QStringLiteral("(pactl failed)");
    QStringList parts;
    QString name;
    for (const QByteArray &raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1String("Name: ")))
            name = line.mid(6);
        if (line.startsWith(QLatin1String("Latency: "))) {
            const QStringList words = line.split(QLatin1Char(' '));
            // "Latency: 2259 usec, configured 2000 usec"
            if (words.size() >= 5)
                parts << QStringLiteral("%1 %2 / %3 ms")
                             .arg(name)
                             .arg(words.at(1).toDouble() / 1000.0, 0, 'f', 1)
                             .arg(words.at(4).toDouble() / 1000.0, 0, 'f', 1);
        }
    }
    return parts.join(QStringLiteral(", "));
}

// What the server says of the program's own streams now: each one's latency lines and the
// graph's latency PipeWire gave it ("node.latency"), the playback stream first.
QString streamLatencies(const SessionServer &server)
{
    QStringList parts;
    for (const char *kind : {"sink-inputs", "source-outputs"}) {
        QByteArray listing;
        if (server.runClient(QStringLiteral("pactl"), {QStringLiteral("list"), QLatin1String(kind)}, &listing) != 0)
            continue;
        for (const QByteArray &block : listing.split('#')) {
            if (!block.contains("application.name = \"Kalvoro\""))
                continue;
            QStringList found;
            for (const QByteArray &raw : block.split('\n')) {
                const QString line = QString::fromUtf8(raw).trimmed();
                if (line.contains(QLatin1String("Latency")) || line.startsWith(QLatin1String("node.latency")))
                    found << line;
            }
            parts << QLatin1String(kind) + QStringLiteral(": ") + found.join(QStringLiteral("; "));
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// The engine's events until then, asleep in between as the program's own event loop is: a
// loop that looked every few milliseconds cost this process about 1 % of a core of its own,
// which counted as the program's.
void runEvents(const QElapsedTimer &clock, double untilSeconds)
{
    const qint64 leftMs = static_cast<qint64>(std::ceil(untilSeconds * 1000.0 - clock.nsecsElapsed() / 1e6));
    if (leftMs <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(leftMs), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Stops these processes for ms, all at once, from a shell of its own (a process cannot wake
// itself).
void stallProcesses(const QList<qint64> &ids, int ms)
{
    QStringList pids;
    for (qint64 id : ids)
        pids << QString::number(id);
    const QString list = pids.join(QLatin1Char(' '));
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep %2; kill -CONT %1")
                                                                             .arg(list)
                                                                             .arg(ms / 1000.0, 0, 'f', 3)});
}

// The delay at the start goes to *start (NaN when no window had one).
int run(const Options &o, double *start)
{
    PulseSessionRig rig(o.rate, o.seconds, o.ppm,
                        o.pipewire ? SessionServer::Kind::PipeWire : SessionServer::Kind::PulseAudio);
    rig.server.useSharedMemory(o.sharedMemory);
    if (!rig.start()) {
        std::fprintf(stderr, "the sound server or the recorder did not start: %s\n", rig.server.log().constData());
        return 1;
    }
    const double loadAtStart = loadAverage();
    std::unique_ptr<PulseSessionEngine> session;
    int errors = 0;
    // The server's own loopback between the same two devices, kept on them as the program's
    // streams are.
    const auto loadLoopback = [&] {
        return rig.server.runClient(
                   QStringLiteral("pactl"),
                   {QStringLiteral("load-module"), QStringLiteral("module-loopback"),
                    QStringLiteral("source=") + QLatin1String(o.ppm == 0.0 ? "src.monitor" : "mic"), QStringLiteral("sink=out"),
                    QStringLiteral("latency_msec=%1").arg(o.loopbackMs), QStringLiteral("source_dont_move=true"),
                    QStringLiteral("sink_dont_move=true")})
               == 0;
    };
    if (o.loopbackMs > 0) {
        if (!loadLoopback()) {
            std::fprintf(stderr, "module-loopback did not load\n");
            return 1;
        }
    } else {
        PulseSessionEngine::Settings settings;
        settings.algorithm = o.algorithm;
        settings.bypass = o.bypass;
        settings.buffer = o.buffer;
        settings.buffers = o.buffers;
        session = std::make_unique<PulseSessionEngine>(rig, settings);
        QObject::connect(&session->engine, &AudioOperations::throwErrorSignal, [&] { ++errors; });
        QString why;
        if (!session->start(&why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }
    // The daemon takes a moment to bring a new stream to its full rate.
    QElapsedTimer clock;
    clock.start();
    runEvents(clock, 2.5);

    QProcess stress;
    if (o.load > 0) {
        stress.start(QStringLiteral("stress-ng"), {QStringLiteral("--cpu"), QString::number(o.load), QStringLiteral("--quiet")});
        stress.waitForStarted(5000);
    }
    if (!rig.play()) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    const double began = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double ownBefore = processorSeconds(::getpid());
    const double daemonBefore = processorSeconds(rig.server.processIds());
    MachineStops machine;
    if (o.watch)
        machine.start(std::chrono::steady_clock::now());
    std::vector<double> stalls;
    // A server whose processes are not known would be stopped not at all, the run reading as if
    // it had been.
    const QList<qint64> stalled = o.stallServer ? rig.server.processIds() : QList<qint64>{::getpid()};
    if (o.stallEvery > 0 && stalled.isEmpty()) {
        std::fprintf(stderr, "the sound server's processes are not known: it cannot be stopped\n");
        return 1;
    }
    // The stalls end 2 s before the run does, or before the restart.
    const double stallsEnd = o.restartAt > 0 ? o.restartAt : o.seconds;
    for (double at = o.stallEvery; o.stallEvery > 0 && at + 2.0 < stallsEnd; at += o.stallEvery) {
        runEvents(clock, began + at);
        stalls.push_back(at);
        stallProcesses(stalled, o.stallMs);
        runEvents(clock, began + at + (o.stallMs + 200) / 1000.0);
    }
    if (o.restartAt > 0) {
        runEvents(clock, began + o.restartAt);
        if (o.relink) {
            if (!rig.server.onPipeWire() || !rig.server.relinkPorts()) {
                std::fprintf(stderr, "the rig's ports could not be linked again (PipeWire only)\n");
                return 1;
            }
        } else if (session) {
            session->stop();
            QString why;
            if (!session->start(&why)) {
                std::fprintf(stderr, "the feedback did not start again: %s\n", qPrintable(why));
                return 1;
            }
        } else if (rig.server.runClient(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QStringLiteral("module-loopback")}) != 0
                   || !loadLoopback()) {
            std::fprintf(stderr, "module-loopback did not load again\n");
            return 1;
        }
    }
    runEvents(clock, began + o.seconds / 2.0);
    const QString latencies = sinkLatencies(rig.server);
    const QString streams = streamLatencies(rig.server);
    runEvents(clock, began + o.seconds + 1.5);
    const double spent = static_cast<double>(clock.nsecsElapsed()) / 1e9 - began;
    const std::vector<MachineStops::Stop> stops = o.watch ? machine.stop() : std::vector<MachineStops::Stop>();
    const double ownUsed = processorSeconds(::getpid()) - ownBefore;
    const double daemonUsed = processorSeconds(rig.server.processIds()) - daemonBefore;
    if (o.load > 0) {
        stress.terminate();
        stress.waitForFinished(5000);
    }
    const double watchUsed = o.watch ? machine.processorSeconds() : 0.0;
    const bool running = !session || session->running();
    const PulseStream::Counts counts = session ? session->counts() : PulseStream::Counts();
    const int granted = session ? static_cast<int>(session->engine.bufferSize) : o.buffer;
    if (session)
        session->stop();
    rig.stop();
    const double loadAtEnd = loadAverage();

    if (!o.keep.isEmpty()) {
        // Input and output interleaved, 32-bit floats, for a look with other tools (with a clock
        // offset each on its own clock).
        QFile file(o.keep);
        if (file.open(QIODevice::WriteOnly))
            for (size_t i = 0; i < std::max(rig.output.size(), rig.input.size()); ++i) {
                const float frame[2] = {i < rig.input.size() ? rig.input[i] : 0.0f,
                                        i < rig.output.size() ? rig.output[i] : 0.0f};
                file.write(reinterpret_cast<const char *>(frame), sizeof frame);
            }
    }
    const std::int64_t inputStart = rig.inputStart();
    if (inputStart < 0) {
        std::fprintf(stderr, "the input is not in the recording\n");
        return 1;
    }
    SessionAnalysis analysis(rig.signal, rig.output, inputStart, rig.inputScale());
    const std::vector<SessionAnalysis::Window> windows = analysis.delays(3.0, 1.0);
    double first = NAN;
    for (const SessionAnalysis::Window &w : windows)
        if (!std::isnan(w.delayMs)) {
            first = w.delayMs;
            break;
        }
    *start = first;
    const double firstSeconds = 1.0;
    const std::vector<SessionAnalysis::Dropout> drops = analysis.dropouts(firstSeconds + (std::isnan(first) ? 0.0 : first / 1000.0), o.seconds);
    // A player that fell behind leaves gaps in the input itself: no fault of the program's.
    const size_t inputDrops = o.ppm == 0.0 ? analysis.inputDropouts(rig.input, firstSeconds, o.seconds).size() : 0;
    if (rig.writerBacklog() > 0)
        std::printf("the daemon fell behind reading the microphone by up to %lld frames\n",
                    static_cast<long long>(rig.writerBacklog()));
    double lost = 0.0;
    for (const SessionAnalysis::Dropout &d : drops)
        lost += d.ms;
    double least = 1e9;
    double most = -1e9;
    double last = NAN;
    int measured = 0;
    for (const SessionAnalysis::Window &w : windows) {
        if (std::isnan(w.delayMs))
            continue;
        least = std::min(least, w.delayMs);
        most = std::max(most, w.delayMs);
        last = w.delayMs;
        ++measured;
    }
    const double minutes = (o.seconds - firstSeconds) / 60.0;
    const double bound = 1000.0 * granted / o.rate + 10.0;
    const QString what = o.loopbackMs > 0 ? QStringLiteral("module-loopback latency_msec=%1").arg(o.loopbackMs)
                                          : QStringLiteral("%1 x %2 (granted %3), %4%5")
                                                .arg(o.buffers)
                                                .arg(o.buffer)
                                                .arg(granted)
                                                .arg(QLatin1String(o.algorithm == EffectChain::TimeDomain ? "td" : "fd"))
                                                .arg(QLatin1String(o.bypass ? " bypass" : ""));
    std::printf("%d Hz, %s, ppm %+g, load %d, stalls %zu%s: dropouts %zu (%.2f a minute, "
                "%.1f ms lost, %.2f %%); delay start %.1f, least %.1f, most %.1f, end %.1f ms; %d of %zu windows; "
                "bound %.1f ms: %s%s\n",
                o.rate, qPrintable(what), o.ppm, o.load, stalls.size(), o.stallServer ? " of the server" : "",
                drops.size(), drops.size() / minutes, lost,
                lost / (10.0 * o.seconds), first, least, most, last, measured, windows.size(), bound,
                (most - first <= bound && first - least <= bound) ? "held" : "broken",
                running ? "" : " (the stream had stopped)");
    if (errors > 0)
        std::printf("errors reported: %d\n", errors);
    std::printf("sinks halfway: %s\n", qPrintable(latencies));
    std::printf("streams halfway: %s\n", qPrintable(streams));
    std::printf("load average %.2f at the start, %.2f at the end\n", loadAtStart, loadAtEnd);
    // The program's share is this process's time less the machine watch's own threads.
    const double programUsed = o.loopbackMs > 0 ? 0.0 : ownUsed - watchUsed;
    std::printf("processor, %% of one core: the daemon %.1f, the program %.1f, both %.1f (this process %.1f, its "
                "machine watch %.1f)\n",
                100.0 * daemonUsed / spent, 100.0 * programUsed / spent, 100.0 * (daemonUsed + programUsed) / spent,
                100.0 * ownUsed / spent, 100.0 * watchUsed / spent);
    if (session)
        std::printf("stream%s: %d underruns, %lld frames resampled out, %lld dropped, %lld repeated, %d jumps (%lld "
                    "frames), held at %d frames (%.1f ms)\n",
                    // A restarted stream counts from its own start.
                    o.restartAt > 0 && !o.relink ? " since the restart" : "", counts.underruns, static_cast<long long>(counts.framesResampled),
                    static_cast<long long>(counts.framesDropped), static_cast<long long>(counts.framesRepeated),
                    counts.jumps, static_cast<long long>(counts.framesJumped), counts.targetFrames,
                    1000.0 * counts.targetFrames / o.rate);
    if (inputDrops > 0)
        std::printf("the input itself dropped out %zu times: the rig fell behind\n", inputDrops);
    // The longest stop of the machine just before each dropout (the recording's time and this
    // process's clock agree to some tens of milliseconds).
    const auto stopBefore = [&](double seconds) {
        double longest = 0.0;
        for (const MachineStops::Stop &m : stops)
            if (m.seconds >= seconds - 0.3 && m.seconds <= seconds + 0.1)
                longest = std::max(longest, m.ms);
        return longest;
    };
    int stopsOver10 = 0;
    double longestStop = 0.0;
    for (const MachineStops::Stop &m : stops) {
        stopsOver10 += m.ms > 10.0;
        longestStop = std::max(longestStop, m.ms);
    }
    int dropsAfterStops = 0;
    for (const SessionAnalysis::Dropout &d : drops)
        dropsAfterStops += stopBefore(d.seconds) > 10.0;
    std::printf("machine: %d stops of a processor over 10 ms (the longest %.1f ms); dropouts right after "
                "one: %d of %zu\n",
                stopsOver10, longestStop, dropsAfterStops, drops.size());
    if (!o.quiet) {
        for (const SessionAnalysis::Window &w : windows)
            if (std::fmod(w.seconds + 1e-9, o.step) < 1e-6) {
                if (std::isnan(w.delayMs))
                    std::printf("%8.1f s %10s\n", w.seconds, "-");
                else
                    std::printf("%8.1f s %8.1f ms\n", w.seconds, w.delayMs);
            }
        for (const SessionAnalysis::Dropout &d : drops)
            std::printf("dropout at %.2f s: %.1f ms (the machine stopped %.1f ms just before)\n", d.seconds, d.ms,
                        stopBefore(d.seconds));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--seconds"))
            o.seconds = next.toDouble(), ++i;
        else if (a == QLatin1String("--method"))
            o.algorithm = next == QLatin1String("td") ? EffectChain::TimeDomain : EffectChain::FrequencyDomain, ++i;
        else if (a == QLatin1String("--no-bypass"))
            o.bypass = false;
        else if (a == QLatin1String("--rate"))
            o.rate = next.toInt(), ++i;
        else if (a == QLatin1String("--buffer"))
            o.buffer = next.toInt(), ++i;
        else if (a == QLatin1String("--buffers"))
            o.buffers = next.toInt(), ++i;
        else if (a == QLatin1String("--ppm"))
            o.ppm = next.toDouble(), ++i;
        else if (a == QLatin1String("--stall-every"))
            o.stallEvery = next.toDouble(), ++i;
        else if (a == QLatin1String("--stall-server"))
            o.stallServer = true;
        else if (a == QLatin1String("--stall-ms"))
            o.stallMs = next.toInt(), ++i;
        else if (a == QLatin1String("--load"))
            o.load = next.toInt(), ++i;
        else if (a == QLatin1String("--step"))
            o.step = next.toDouble(), ++i;
        else if (a == QLatin1String("--keep"))
            o.keep = next, ++i;
        else if (a == QLatin1String("--quiet"))
            o.quiet = true;
        else if (a == QLatin1String("--no-watch"))
            o.watch = false;
        else if (a == QLatin1String("--loopback"))
            o.loopbackMs = next.toInt(), ++i;
        else if (a == QLatin1String("--restart-at"))
            o.restartAt = next.toDouble(), ++i;
        else if (a == QLatin1String("--relink"))
            o.relink = true;
        else if (a == QLatin1String("--pipewire"))
            o.pipewire = true;
        else if (a == QLatin1String("--no-shm"))
            o.sharedMemory = false;
        else if (a == QLatin1String("--repeats"))
            o.repeats = next.toInt(), ++i;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (o.pipewire && o.ppm != 0.0) {
        std::fprintf(stderr, "a clock offset runs on PulseAudio only\n");
        return 2;
    }
    if (o.rate < 8000 || o.buffer < 16 || o.buffers < 1 || o.seconds < 5.0 || o.step <= 0.0 || o.repeats < 1) {
        std::fprintf(stderr, "a rate of 8000 Hz or more, a buffer of 16 frames or more, one buffer, 5 s, a step "
                             "above 0 and one repeat are needed\n");
        return 2;
    }
    if (o.restartAt < 0.0 || (o.restartAt > 0.0 && o.restartAt + 2.0 > o.seconds) || (o.relink && o.restartAt <= 0.0)) {
        std::fprintf(stderr, "--restart-at needs a time at least 2 s before the end, and --relink needs --restart-at\n");
        return 2;
    }
    std::vector<double> starts;
    for (int r = 0; r < o.repeats; ++r) {
        double start = NAN;
        if (o.repeats > 1)
            std::printf("run %d: ", r + 1);
        const int failed = run(o, &start);
        if (failed != 0)
            return failed;
        if (!std::isnan(start))
            starts.push_back(start);
        std::fflush(stdout);
    }
    if (o.repeats > 1) {
        if (starts.empty()) {
            std::printf("no run had a delay at the start\n");
            return 1;
        }
        std::sort(starts.begin(), starts.end());
        const size_t n = starts.size();
        const double median = n % 2 == 1 ? starts[n / 2] : (starts[n / 2 - 1] + starts[n / 2]) / 2.0;
        std::printf("starts of %zu runs: median %.1f ms, %.1f to %.1f ms\n", n, median, starts.front(), starts.back());
    }
    return 0;
}
