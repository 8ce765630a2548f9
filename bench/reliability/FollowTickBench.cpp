// One million follow ticks against the fake desktop, the target moving on every tick and
// minimized now and then: the time a tick takes, and whether memory stays flat over the run.

#include "core/FollowTick.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeNote.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace kleevo;

namespace {

// The fake keeps every topmost request for the tests to read back; over a million ticks that
// list alone would be the growth we are looking for.
class QuietDesktop : public test::FakeDesktop {
public:
    void SetTopmost(WindowHandle) override { ++Calls.Topmost; }
};

// Resident and peak resident memory, in KiB.
long StatusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

long MaxRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void MillionFollowTicks(benchmark::State& state) {
    constexpr int Ticks = 1'000'000;
    for (auto _ : state) {
        QuietDesktop desktop;
        for (int i = 0; i < 50; ++i)
            desktop.Add("other " + std::to_string(i));
        const WindowHandle target = desktop.Add("target", {100, 40, 500, 340});
        AttachmentState attachment;
        attachment.TargetWindow = target;
        attachment.OffsetLeft = 1000;
        attachment.OffsetTop = 500;
        NoteState note;
        test::FakeNote surface;
        const UnitsAt units = [](const PixelRect&) { return Units{}; };

        // The first ticks settle whatever is allocated once.
        for (int i = 0; i < 1000; ++i)
            FollowTick(attachment, note, surface, desktop, units);
        const long rssBefore = StatusKib("VmRSS");
        const long maxRssBefore = MaxRssKib();
        long rssHalfway = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Ticks; ++i) {
            desktop.Move(target, 100 + i % 1000, 40 + (i / 1000) % 700);
            // Minimized for ten ticks in every thousand.
            if (i % 1000 == 500)
                desktop.SetShowCmd(target, ShowMinimized);
            else if (i % 1000 == 510)
                desktop.SetShowCmd(target, ShowNormal);
            FollowTick(attachment, note, surface, desktop, units);
            if (i == Ticks / 2)
                rssHalfway = StatusKib("VmRSS");
        }
        benchmark::DoNotOptimize(surface.LeftTwips);
        state.counters["rss_before_KiB"] = static_cast<double>(rssBefore);
        state.counters["rss_halfway_KiB"] = static_cast<double>(rssHalfway);
        state.counters["rss_after_KiB"] = static_cast<double>(StatusKib("VmRSS"));
        state.counters["max_rss_before_KiB"] = static_cast<double>(maxRssBefore);
        state.counters["max_rss_after_KiB"] = static_cast<double>(MaxRssKib());
        state.counters["ns_per_tick"] =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count() /
            Ticks;
        state.counters["position_writes"] = static_cast<double>(surface.PositionWrites);
    }
}

BENCHMARK(MillionFollowTicks)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
