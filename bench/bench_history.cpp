// The message history: 500 messages of about 40 characters recorded into a format laid out for a
// 640 x 480 history box, then a box-high window of the latest records replayed into a message box;
// against the reference of the simpler path, the same 500 texts read into one document and laid out
// once: the same reading and layout of the same glyphs, in one piece. The two take turns in one loop, the
// side that goes first going round. Ours reads 0.82 to 0.95 of it (taken in a fixed order, ours first, it
// read 1.5 to 1.6): goal 1.1, 1.3 times that.
// Beside it, a window whose lines come from 20 script pages, more than the box's cache of 4 keeps, against
// the same window from one page (reading a page costs nothing here: only the parsing of its texts counts).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "components/history_formats.h"
#include "components/kavo_mes.h"
#include "components/mes_page_link.h"
#include "files/stream.h"
#include "platform/text_encoding.h"
#include "tests/support/glyph_stream_writer.h"

namespace {

using namespace kavo;

constexpr int kMessages = 500;
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// Message k: a sentence cut at a different place each time, about 40 characters, one or two rows.
std::string BenchText(int k) {
    static const std::string sentence = platform::Utf8ToCp932(
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
        "ニャーニャー泣いていた事だけは記憶している。");
    test::GlyphStreamWriter writer(112);
    writer.Style(test::GlyphStreamStyle{});
    const size_t start = static_cast<size_t>(k % 10) * 2;
    writer.Text(sentence.substr(start, 80), 0);
    return writer.Bytes();
}

using TTexts = std::vector<std::string>;

class TBenchPage final : public TMesPageTexts {
public:
    explicit TBenchPage(std::shared_ptr<const TTexts> texts) : texts_(std::move(texts)) {}
    const std::string* MessageText(int32_t index) const override {
        return index >= 0 && index < static_cast<int32_t>(texts_->size())
                   ? &(*texts_)[static_cast<size_t>(index)]
                   : nullptr;
    }

private:
    std::shared_ptr<const TTexts> texts_;
};

std::shared_ptr<const TTexts> AllTexts() {
    auto texts = std::make_shared<TTexts>();
    for (int k = 0; k < kMessages; ++k)
        texts->push_back(BenchText(k));
    return texts;
}

// Pages p0.ksb .. p19.ksb, each with the 500 messages; p0 stays loaded in the interpreter.
class TBenchLink final : public TMesPageLink {
public:
    TBenchLink() : texts_(AllTexts()), loaded_(texts_) {}
    bool PageExists(std::string_view name) const override { return name.size() >= 5 && name[0] == 'p'; }
    const TMesPageTexts* LoadedPage(std::string_view name) const override {
        return name == "p0.ksb" ? &loaded_ : nullptr;
    }
    std::unique_ptr<TMesPageTexts> ReadPage(std::string_view) const override {
        return std::make_unique<TBenchPage>(texts_);
    }
    const TTexts& Texts() const { return *texts_; }

private:
    std::shared_ptr<const TTexts> texts_;
    TBenchPage loaded_;
};

struct THistoryRun {
    THistoryRun() {
        MesPageLink = &link;
        HistoryFormatMan = &formats;
        box.SetName("mes");
        box.SetWidth(kWidth);
        box.SetHeight(kHeight);
        box.SetFontHeight(20);
        box.SetLineSpace(4);
        TKavoHistoryFormat& format = formats.GetOrAddFormat("log");
        format.Layout = {20, 0, 0, kWidth, kHeight, 4};
    }
    ~THistoryRun() {
        MesPageLink = nullptr;
        HistoryFormatMan = nullptr;
    }
    TKavoNewHistory& Log() { return formats.FindFormat("log")->History(); }
    // Every message shown as one page of the box and left.
    void Record(int pages) {
        formats.ClearHistories();
        for (int k = 0; k < kMessages; ++k) {
            const std::string page = "p" + std::to_string(k % pages) + ".ksb";
            formats.SetPendingMessage(box, page, k, 0, 1000, 0, {});
            formats.CommitMessage("mes");
        }
    }
    void ReplayLatest() {
        const int64_t count = Log().Count64();
        Log().ReplayHistory(count - kHeight, kHeight, box);
    }

    TBenchLink link;
    TKavoHistoryFormatManager formats;
    TKavoMes box{nullptr};
};

void BM_RecordAndReplayVersusOneLayout(benchmark::State& state) {
    THistoryRun run;
    size_t referencePages = 0;
    kavo::bench::Compare(
        state, 1.1,
        [&] {
            run.Record(1);
            run.ReplayLatest();
        },
        [&] {
            TQrWord document;
            document.width = kWidth;
            document.height = kHeight;
            document.fontSize = 20;
            document.lineSpacing = 4;
            for (const std::string& text : run.link.Texts()) {
                TMemoryStream stream(text);
                document.SetStyleBase(document.Styles().Count());
                document.LoadFromStream(stream);
            }
            std::vector<std::unique_ptr<TWdPage>> pages;
            document.Layout(pages, 0, -1);
            referencePages = pages.size();
            benchmark::DoNotOptimize(pages.data());
        });
    state.counters["history_px"] = static_cast<double>(run.Log().Count64());
    state.counters["reference_pages"] = static_cast<double>(referencePages);
}

// The same window, its lines from one page (the box's cache keeps it) or from 20 (read again each time;
// goal: at most twice).
void BM_WindowFromTwentyPagesVersusOne(benchmark::State& state) {
    THistoryRun one, twenty;
    one.Record(1);
    twenty.Record(20);
    kavo::bench::Compare(
        state, 2, [&] { twenty.ReplayLatest(); }, [&] { one.ReplayLatest(); });
    state.counters["lines"] = static_cast<double>(twenty.box.MesData->Lines().Count());
}

BENCHMARK(BM_RecordAndReplayVersusOneLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowFromTwentyPagesVersusOne)->Unit(benchmark::kMicrosecond);

}  // namespace
