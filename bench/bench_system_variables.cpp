// System variables and the scene functions against their plain counterparts, each pair timed in one
// loop in alternating blocks, the order of the sides turning from block to block; the ratio is the
// counter "ratio".
// - One million "x = @MouseX + @TickCount" beside "x = a + b" on plain variables (goal: at most 1.5).
// - SetProp and GetProp of PR_LEFT on a scene of 200 boxes, from expressions, beside FindComponent with
//   SetComponentProp and GetComponentProp called from C++ (goal: at most 2). Each function finds its
//   box by name, so the like-for-like side looks the box up for each call too ("ratio");
//   "ratio_one_lookup" is against a single lookup for both calls, where the second search of the 200
//   names counts against the script. The C++ side does none of the work an expression's run must do
//   around its calls: each call's result is a temporary that stands in the variable store while the
//   call runs and starts each run as new, literal arguments go as copies, the result is converted into
//   its variable, and SetProp's value is copied out as the expression's result. In instructions
//   (callgrind) a pair and the loop around it cost the script about 4,950, of which about 2,850 are the
//   calls themselves (the C++ side costs 2,800 in all) and 2,100 the stepping through the four
//   operations with that work: 1.77 times.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "components/base_panel.h"
#include "components/component_props.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "engine/sys_func_man.h"
#include "engine/system_variables.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/run_state.h"

namespace {

using namespace kavo;
using Clock = std::chrono::steady_clock;

constexpr int kBlock = 10000;
constexpr int kBlocks = 100;  // a million evaluations of each side per iteration
constexpr int kBoxes = 200;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs every side once a block, each block starting at the next side, and adds up each side's time.
template <size_t N>
void RunBlocks(int blocks, const std::array<std::function<void()>, N>& sides,
               std::array<Clock::duration, N>& times) {
    for (int block = 0; block < blocks; ++block) {
        for (size_t k = 0; k < N; ++k) {
            const size_t side = (static_cast<size_t>(block) + k) % N;
            const auto start = Clock::now();
            sides[side]();
            times[side] += Clock::now() - start;
        }
    }
}

std::unique_ptr<TKavoParser> Compile(const std::string& text) {
    auto parser = std::make_unique<TKavoParser>();
    if (!CompileExpression(text, *parser)) return nullptr;
    return parser;
}

// The scene with its globals, a store of system variables and the function executor.
struct TSceneRun {
    TSceneRun() {
        panel.CreateGlobals();
        Bases->SetWidth(640);
        Bases->SetHeight(480);
        ParamMan = &store;
        SysFuncMan = &functions;
    }
    ~TSceneRun() {
        ParamMan = nullptr;
        SysFuncMan = nullptr;
        KavoFinalize();
    }
    TParamCollectionItem& Add(uint8_t type, const std::string& name) { return AddNamedVariable(store, type, name); }

    TBasePanel panel;
    TParamCollection store{MakeSystemValue};
    TSysFuncMan functions;
};

void BM_SystemVariablesVersusPlain(benchmark::State& state) {
    TSceneRun run;
    run.Add(PT_INT, "x");
    run.Add(PT_INT, "a").SetAsInt(3);
    run.Add(PT_INT, "b").SetAsInt(4);
    Bases->ActiveBase()->MouseX = 3;
    GlobalClock = 4;
    auto ours = Compile("x = @MouseX + @TickCount");
    auto reference = Compile("x = a + b");
    if (!ours || !reference) return state.SkipWithError("does not compile");
    const auto oursBlock = [&] {
        for (int i = 0; i < kBlock; ++i)
            ours->Execute(run.store, &run.functions);
    };
    const auto referenceBlock = [&] {
        for (int i = 0; i < kBlock; ++i)
            reference->Execute(run.store, &run.functions);
    };
    std::array<Clock::duration, 2> times{};
    for (auto _ : state)
        RunBlocks<2>(kBlocks, {oursBlock, referenceBlock}, times);
    const Clock::duration oursTime = times[0], referenceTime = times[1];
    if (run.store.FindVariable("x")->GetAsInt() != 7) state.SkipWithError("wrong sum");
    state.counters["ratio"] = Seconds(oursTime) / Seconds(referenceTime);
    state.counters["goal"] = 1.5;
    state.counters["ns_per_eval"] =
        Seconds(oursTime) * 1e9 / (static_cast<double>(state.iterations()) * kBlock * kBlocks);
}

void BM_SetGetPropVersusDirect(benchmark::State& state) {
    TSceneRun run;
    for (int k = 0; k < kBoxes; ++k) {
        TKavoObject* box = Bases->CreateComponent(LT_BOX);
        box->SetName("box" + std::to_string(k));
        box->SetParent(Bases->ActiveBase());
    }
    TParamCollectionItem& name = run.Add(PT_STR, "name");
    TParamCollectionItem& value = run.Add(PT_INT, "v");
    TParamCollectionItem& read = run.Add(PT_INT, "r");
    auto set = Compile("SetProp(name, " + std::to_string(PR_LEFT) + ", v)");
    auto get = Compile("r = GetProp(name, " + std::to_string(PR_LEFT) + ")");
    if (!set || !get) return state.SkipWithError("does not compile");
    std::string names[kBoxes];
    for (int k = 0; k < kBoxes; ++k) names[k] = "box" + std::to_string(k);
    int64_t sums[3] = {};
    const auto oursBlock = [&] {
        for (int i = 0; i < kBlock; ++i) {
            name.SetAsStr(names[i % kBoxes]);
            value.SetAsInt(i & 255);
            set->Execute(run.store, &run.functions);
            get->Execute(run.store, &run.functions);
            sums[0] += read.GetAsInt();
        }
    };
    const auto referenceBlock = [&] {
        for (int i = 0; i < kBlock; ++i) {
            name.SetAsStr(names[i % kBoxes]);
            value.SetAsInt(i & 255);
            SetComponentProp(*Bases->FindComponent(name.GetAsStr()), PR_LEFT, value.Value());
            GetComponentProp(read.Value(), *Bases->FindComponent(name.GetAsStr()), PR_LEFT);
            sums[1] += read.GetAsInt();
        }
    };
    const auto oneLookupBlock = [&] {
        for (int i = 0; i < kBlock; ++i) {
            name.SetAsStr(names[i % kBoxes]);
            value.SetAsInt(i & 255);
            TKavoObject* box = Bases->FindComponent(name.GetAsStr());
            SetComponentProp(*box, PR_LEFT, value.Value());
            GetComponentProp(read.Value(), *box, PR_LEFT);
            sums[2] += read.GetAsInt();
        }
    };
    std::array<Clock::duration, 3> times{};
    for (auto _ : state)
        RunBlocks<3>(kBlocks / 10, {oursBlock, referenceBlock, oneLookupBlock}, times);
    const Clock::duration oursTime = times[0], referenceTime = times[1], oneLookupTime = times[2];
    if (sums[0] != sums[1] || sums[0] != sums[2]) state.SkipWithError("the sides disagree");
    state.counters["ratio"] = Seconds(oursTime) / Seconds(referenceTime);
    state.counters["goal"] = 2;
    state.counters["ratio_one_lookup"] = Seconds(oursTime) / Seconds(oneLookupTime);
}

BENCHMARK(BM_SystemVariablesVersusPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetGetPropVersusDirect)->Unit(benchmark::kMillisecond);

}  // namespace
