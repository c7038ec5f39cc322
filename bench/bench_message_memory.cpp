// The memory a message box takes for a long text: a child process makes a 16 MiB word (one run of
// characters without a break point: one row far past the box, one page), gives it to a message box of
// 800 x 200 on an 800 x 600 scene and runs three frames (update, draw, the dirty lists cleared), the
// whole text revealed in the first. Its peak resident memory beyond what it held before, the word itself
// included, is set against the text's size: "ratio" is bytes per byte of text (goal: at most 8, a few
// bytes a character). "slowest_frame_s" is the longest of the three frames and the text's setting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "components/kavo_mes.h"
#include "script/run_state.h"

namespace {

constexpr size_t kWordBytes = size_t{16} << 20;

// A field of /proc/self/status in kB.
long StatusKb(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, field, length) == 0) kb = std::strtol(line + length, nullptr, 10);
    std::fclose(status);
    return kb;
}

struct TMeasure {
    long peakKb = -1;
    double slowestSeconds = 0;
};

// In the child: what the box costs, beyond the memory held when it starts.
TMeasure MeasureWord() {
    TMeasure m;
    // A fresh process's high-water mark starts at what it holds.
    const long before = StatusKb("VmRSS:");
    using Clock = std::chrono::steady_clock;
    std::string word(kWordBytes, 'a');
    for (size_t i = 0; i < word.size(); ++i)
        word[i] = static_cast<char>('a' + i % 26);
    kavo::TickGap = 16;
    kavo::TKavoBaseList scene;
    scene.SetWidth(800);
    scene.SetHeight(600);
    auto* box = dynamic_cast<kavo::TKavoMes*>(scene.CreateComponent(kavo::LT_MES));
    if (box == nullptr) return m;
    box->SetParent(scene.ActiveBase());
    box->SetBounds(0, 400, 800, 200);
    box->SetFontHeight(16);
    auto t0 = Clock::now();
    box->SetText(word);
    m.slowestSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (int frame = 0; frame < 3; ++frame) {
        t0 = Clock::now();
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
        m.slowestSeconds = std::max(m.slowestSeconds, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    const long peak = StatusKb("VmHWM:") - before;
    if (box->GetText().size() != kWordBytes) return m;
    m.peakKb = peak;
    return m;
}

void BM_MessageBoxWordPeakMemory(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return state.SkipWithError("no pipe");
        const pid_t child = fork();
        if (child < 0) return state.SkipWithError("no fork");
        if (child == 0) {
            close(pipeEnds[0]);
            const TMeasure measured = MeasureWord();
            const ssize_t written = write(pipeEnds[1], &measured, sizeof measured);
            _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
        }
        close(pipeEnds[1]);
        const ssize_t got = read(pipeEnds[0], &m, sizeof m);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof m) || m.peakKb < 0)
            return state.SkipWithError("the box did not show the whole word");
    }
    state.counters["peak_MB"] = static_cast<double>(m.peakKb) / 1024;
    state.counters["ratio"] = static_cast<double>(m.peakKb) * 1024 / static_cast<double>(kWordBytes);
    state.counters["goal"] = 8;
    state.counters["slowest_frame_s"] = m.slowestSeconds;
}
BENCHMARK(BM_MessageBoxWordPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
