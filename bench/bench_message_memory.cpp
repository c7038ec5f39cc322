// The memory a message box takes for a long text, each measured in a child process of its own.
//
// A 16 MiB word (one run of characters without a break point: one row far past the box, one page) is
// given to a message box of 800 x 200 on an 800 x 600 scene, which runs three frames (update, draw, the
// dirty lists cleared), the whole text revealed in the first. Its peak resident memory beyond what the
// process held before, the word itself included, is set against the text's size: "ratio" is bytes per
// byte of text (goal: at most 8, a few bytes a character).
//
// A text of a million characters in pages: the word's letters with a space after every tenth, in the same
// box laid out to its size (rows of 50 cells, 12 to a page: 1,894 pages). The box has shown the text's
// first lines before, so that its surfaces and the glyphs' pictures are part of what it held already.
// "ratio" is as the word's. Its goal is twice the word's ratio when it was set (6.5): the characters held
// as the word holds them, and rows and pages that cost no more than their characters (a row of 44 holds
// a row, a slice and a list). "kept_MB" is what stays resident once the box has let the text go (the chunks
// kept for the pages to come and what the heap keeps of itself: about 1.5).
//
// "slowest_frame_s" is the longest of the three frames and the text's setting.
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
constexpr size_t kPagedBytes = 1000000;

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
    // Resident once the text is let go, beyond what the process held before.
    long keptKb = -1;
    double slowestSeconds = 0;
    long pages = 0;
};

std::string Word() {
    std::string word(kWordBytes, 'a');
    for (size_t i = 0; i < word.size(); ++i)
        word[i] = static_cast<char>('a' + i % 26);
    return word;
}

std::string Spaced(size_t bytes) {
    std::string text;
    text.reserve(bytes);
    for (size_t i = 0; text.size() < bytes; ++i) {
        text += static_cast<char>('a' + i % 26);
        if (i % 10 == 9 && text.size() < bytes) text += ' ';
    }
    return text;
}

// A message box on its scene.
struct TScene {
    explicit TScene(bool paged) {
        kavo::TickGap = 16;
        scene.SetWidth(800);
        scene.SetHeight(600);
        box = dynamic_cast<kavo::TKavoMes*>(scene.CreateComponent(kavo::LT_MES));
        if (box == nullptr) return;
        box->SetParent(scene.ActiveBase());
        // SetBounds leaves the document's own box at 0 x 0: one row, one page.
        if (paged) {
            box->SetWidth(800);
            box->SetHeight(200);
        }
        box->SetBounds(0, 400, 800, 200);
        box->SetFontHeight(16);
    }
    void Frame() {
        scene.Update();
        scene.Draw();
        scene.Base(0)->DirtyRects().Clear();
        scene.Base(1)->DirtyRects().Clear();
    }
    // The text set and three frames run: the longest of the four steps, in seconds.
    double Show(const std::string& text) {
        using Clock = std::chrono::steady_clock;
        auto t0 = Clock::now();
        box->SetText(text);
        double slowest = std::chrono::duration<double>(Clock::now() - t0).count();
        for (int frame = 0; frame < 3; ++frame) {
            t0 = Clock::now();
            Frame();
            slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        return slowest;
    }
    // The first page revealed whole.
    bool ShowsStartOf(const std::string& text) const {
        const std::string shown = box->GetText();
        return !shown.empty() && text.compare(0, shown.size(), shown) == 0 &&
               (box->GetCount() > 1 || shown.size() == text.size());
    }

    kavo::TKavoBaseList scene;
    kavo::TKavoMes* box = nullptr;
};

// In the child: what the word costs, beyond the memory held when the process starts.
TMeasure MeasureWord() {
    TMeasure m;
    // A fresh process's high-water mark starts at what it holds.
    const long before = StatusKb("VmRSS:");
    const std::string word = Word();
    TScene s(false);
    if (s.box == nullptr) return m;
    m.slowestSeconds = s.Show(word);
    const long peak = StatusKb("VmHWM:") - before;
    if (!s.ShowsStartOf(word)) return m;
    m.pages = s.box->GetCount();
    m.peakKb = peak;
    return m;
}

// In the child: what the text in pages costs, beyond the memory of a box that has shown text.
TMeasure MeasurePages() {
    TMeasure m;
    TScene s(true);
    if (s.box == nullptr) return m;
    s.Show(Spaced(2000));
    s.box->SetText("");
    s.Frame();
    // Below every later mark: the text's peak is far above what the box took so far.
    const long before = StatusKb("VmRSS:");
    std::string text = Spaced(kPagedBytes);
    m.slowestSeconds = s.Show(text);
    const long peak = StatusKb("VmHWM:") - before;
    if (!s.ShowsStartOf(text)) return m;
    m.pages = s.box->GetCount();
    std::string().swap(text);
    s.box->SetText("");
    s.Frame();
    m.keptKb = StatusKb("VmRSS:") - before;
    m.peakKb = peak;
    return m;
}

TMeasure InChild(benchmark::State& state, TMeasure (*measure)()) {
    TMeasure m;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        state.SkipWithError("no pipe");
        return m;
    }
    const pid_t child = fork();
    if (child < 0) {
        state.SkipWithError("no fork");
        return m;
    }
    if (child == 0) {
        close(pipeEnds[0]);
        const TMeasure measured = measure();
        const ssize_t written = write(pipeEnds[1], &measured, sizeof measured);
        _exit(written == static_cast<ssize_t>(sizeof measured) ? 0 : 1);
    }
    close(pipeEnds[1]);
    const ssize_t got = read(pipeEnds[0], &m, sizeof m);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof m) || m.peakKb < 0) {
        state.SkipWithError("the box did not show the whole text");
        m.peakKb = -1;
    }
    return m;
}

void BM_MessageBoxWordPeakMemory(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state)
        if ((m = InChild(state, MeasureWord)).peakKb < 0) return;
    state.counters["peak_MB"] = static_cast<double>(m.peakKb) / 1024;
    state.counters["ratio"] = static_cast<double>(m.peakKb) * 1024 / static_cast<double>(kWordBytes);
    state.counters["goal"] = 8;
    state.counters["slowest_frame_s"] = m.slowestSeconds;
}
BENCHMARK(BM_MessageBoxWordPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MessageBoxPagesPeakMemory(benchmark::State& state) {
    TMeasure m;
    for (auto _ : state)
        if ((m = InChild(state, MeasurePages)).peakKb < 0) return;
    state.counters["peak_MB"] = static_cast<double>(m.peakKb) / 1024;
    state.counters["ratio"] = static_cast<double>(m.peakKb) * 1024 / static_cast<double>(kPagedBytes);
    state.counters["goal"] = 13;
    state.counters["kept_MB"] = static_cast<double>(m.keptKb) / 1024;
    state.counters["pages"] = static_cast<double>(m.pages);
    state.counters["slowest_frame_s"] = m.slowestSeconds;
}
BENCHMARK(BM_MessageBoxPagesPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
