// An in-game table over a 100,000-line, five-column TSV text: loaded, sorted on two keys and searched
// 1,000 times as DBLocate searches (every match collected, the first taken), interleaved in one loop
// with the reference: the same lines parsed into a vector of structs, std::sort with the same order
// and std::find_if. Goal: within 3 times the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/int_list.h"
#include "files/text_lines.h"
#include "script/db_table.h"
#include "script/param_value.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLines = 100'000;
constexpr int kSearches = 1'000;

std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "name%06d", i);
    return name;
}

std::string Tsv() {
    std::string text = "name\tgroup int\tscore int\tprice float\tmemo\r\n";
    unsigned state = 12345;
    for (int i = 0; i < kLines; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 8;
        text += Name(i) + "\t" + std::to_string(r % 50) + "\t" + std::to_string(r % 10007) + "\t" +
                std::to_string((r % 1000) / 8.0) + "\tmemo of row " + std::to_string(i) + "\r\n";
    }
    return text;
}

struct Row {
    std::string name;
    int group = 0;
    int score = 0;
    double price = 0;
    std::string memo;
};

// The reference: lines cut at tabs into structs, then the same sort and searches.
int64_t Reference(const std::string& text, const std::vector<std::string>& wanted) {
    std::vector<Row> rows;
    const std::vector<std::string> lines = kavo::SplitLines(text);
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        std::string cells[5];
        size_t start = 0;
        for (int c = 0; c < 5; ++c) {
            const size_t tab = line.find('\t', start);
            cells[c] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back({cells[0], std::atoi(cells[1].c_str()), std::atoi(cells[2].c_str()),
                        std::strtod(cells[3].c_str(), nullptr), cells[4]});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.group != b.group ? a.group < b.group : a.score > b.score;
    });
    int64_t sum = 0;
    for (const std::string& name : wanted)
        sum += std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.name == name; }) !=
               rows.end();
    return sum;
}

// Ours, with the time of each step added to phases (load, sort, searches).
int64_t Ours(const std::string& text, const std::vector<std::string>& wanted, Clock::duration (&phases)[3]) {
    const auto t0 = Clock::now();
    kavo::TDBTable table("bench", 0);
    table.LoadFromTsv(kavo::SplitLines(text));
    const auto t1 = Clock::now();
    kavo::TParamStr keys;
    kavo::TParamFlag descending;
    keys.SetCount(2);
    descending.SetCount(2);
    keys.SetStrAt(0, "group");
    keys.SetStrAt(1, "score");
    descending.SetBoolAt(1, true);
    table.Sort(keys, descending);
    const auto t2 = Clock::now();
    kavo::TParamStr name, value;
    name.SetStrAt(0, "name");
    int64_t sum = 0;
    for (const std::string& w : wanted) {
        value.SetStrAt(0, w);
        kavo::TIntList found;
        table.Find(found, &name, &value, false, false, 1);
        if (found.Count() > 0) sum += found.GetItem(0) >= 0;
    }
    const auto t3 = Clock::now();
    phases[0] += t1 - t0;
    phases[1] += t2 - t1;
    phases[2] += t3 - t2;
    return sum;
}

void BM_TableLoadSortLocate(benchmark::State& state) {
    const std::string text = Tsv();
    std::vector<std::string> wanted;
    for (int i = 0; i < kSearches; ++i)
        wanted.push_back(Name((i * 7919) % kLines));
    Clock::duration ours{}, reference{}, phases[3]{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int64_t a = Ours(text, wanted, phases);
        const auto t1 = Clock::now();
        const int64_t b = Reference(text, wanted);
        const auto t2 = Clock::now();
        // Both find every name.
        if (a != b) state.SkipWithError("the table and the reference disagree");
        ours += t1 - t0;
        reference += t2 - t1;
    }
    state.counters["ms_table"] = std::chrono::duration<double, std::milli>(ours).count() / state.iterations();
    state.counters["ms_reference"] =
        std::chrono::duration<double, std::milli>(reference).count() / state.iterations();
    const char* names[3] = {"ms_load", "ms_sort", "ms_locate"};
    for (int i = 0; i < 3; ++i)
        state.counters[names[i]] =
            std::chrono::duration<double, std::milli>(phases[i]).count() / state.iterations();
    state.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(reference.count());
    state.counters["goal"] = 3;
}
BENCHMARK(BM_TableLoadSortLocate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
