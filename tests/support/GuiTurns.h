#pragma once
// Counts the turns of the GUI thread's event loop: a 10 ms timer on that thread notes when each
// of its ticks came. A GUI thread held up (in a wait for a stream's close, say) ticks not at all
// meanwhile, so the ticks within a span of time, cut into slices, show whether it kept turning
// throughout. Counts, not gaps: a loaded machine delays ticks but leaves none of a slice out
// unless the thread was held up for longer than the slice.
//
// Make it on the GUI thread, which must run its event loop (waitFor, processEvents) to tick.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

class GuiTurns
{
public:
    static constexpr int TickMs = 10;

    GuiTurns()
    {
        clock.start();
        timer.setInterval(TickMs);
        QObject::connect(&timer, &QTimer::timeout, [this] { ticks.push_back(clock.nsecsElapsed()); });
        timer.start();
    }

    // The time on this counter's clock, to mark where a span begins or ends.
    std::int64_t now() const { return clock.nsecsElapsed(); }

    // The ticks in each slice of sliceMs from from to to (a last slice shorter than sliceMs is
    // left out).
    std::vector<int> perSlice(std::int64_t from, std::int64_t to, int sliceMs) const
    {
        const std::int64_t slice = static_cast<std::int64_t>(sliceMs) * 1000000;
        std::vector<int> counts(to > from ? static_cast<size_t>((to - from) / slice) : 0, 0);
        for (std::int64_t t : ticks)
            if (t >= from && t < from + static_cast<std::int64_t>(counts.size()) * slice)
                ++counts[static_cast<size_t>((t - from) / slice)];
        return counts;
    }

    // The fewest ticks of any whole slice in the span; -1 when the span holds no whole slice.
    int fewestPerSlice(std::int64_t from, std::int64_t to, int sliceMs) const
    {
        const std::vector<int> counts = perSlice(from, to, sliceMs);
        return counts.empty() ? -1 : *std::min_element(counts.begin(), counts.end());
    }

    int between(std::int64_t from, std::int64_t to) const
    {
        return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [&](std::int64_t t) { return t >= from && t < to; }));
    }

private:
    QElapsedTimer clock;
    QTimer timer;
    std::vector<std::int64_t> ticks;
};
