// System variables and the scene functions against their plain counterparts, each pair timed in one
// loop in alternating blocks; the ratio is the counter "ratio".
// - One million "x = @MouseX + @TickCount" beside "x = a + b" on plain variables (goal: at most 1.5).
// - SetProp and GetProp of PR_LEFT on a scene of 200 boxes, from expressions, beside FindComponent with
//   SetComponentProp and GetComponentProp called from C++ (goal: at most 2.5). Each function finds its
//   box by name, so the like-for-like side looks the box up for each call too ("ratio");
//   "ratio_one_lookup" is against a single lookup for both calls, where the second search of the 200
//   names counts against the script. The C++ side does none of the work an expression's run must do
//   around its calls: each call's result is a temporary that joins the variable store and leaves it
//   again, literal arguments go as copies, the result is converted into its variable, and SetProp's value
//   is copied out as the expression's result. In instructions (callgrind) a pair costs the script about
//   5,400, of which about 2,700 are the calls themselves (what the C++ side costs in all), 1,200 that
//   work and 1,100 the stepping through the operations: about 2 times, and 2.1 to 2.4 times in time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "components/base_panel.h"
#include "components/component_props.h"
#include "components/kavo_base.h"
#include "components/kavo_base_list.h"
#include "engine/expression_compiler.h"
#include "engine/param_store.h"
#include "engine/parser.h"
#include "engine/run_state.h"
#include "engine/sys_func_man.h"
#include "engine/system_variables.h"

namespace {

using namespace kavo;
using Clock = std::chrono::steady_clock;

constexpr int kBlock = 10000;
constexpr int kBlocks = 100;  // a million evaluations of each side per iteration
constexpr int kBoxes = 200;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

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
    Clock::duration oursTime{}, referenceTime{};
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kBlock; ++i) ours->Execute(run.store, &run.functions);
            const auto t1 = Clock::now();
            for (int i = 0; i < kBlock; ++i) reference->Execute(run.store, &run.functions);
            const auto t2 = Clock::now();
            oursTime += t1 - t0;
            referenceTime += t2 - t1;
        }
    }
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
    Clock::duration oursTime{}, referenceTime{}, oneLookupTime{};
    int64_t sums[3] = {};
    for (auto _ : state) {
        for (int block = 0; block < kBlocks / 10; ++block) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kBlock; ++i) {
                name.SetAsStr(names[i % kBoxes]);
                value.SetAsInt(i & 255);
                set->Execute(run.store, &run.functions);
                get->Execute(run.store, &run.functions);
                sums[0] += read.GetAsInt();
            }
            const auto t1 = Clock::now();
            for (int i = 0; i < kBlock; ++i) {
                name.SetAsStr(names[i % kBoxes]);
                value.SetAsInt(i & 255);
                SetComponentProp(*Bases->FindComponent(name.GetAsStr()), PR_LEFT, value.Value());
                GetComponentProp(read.Value(), *Bases->FindComponent(name.GetAsStr()), PR_LEFT);
                sums[1] += read.GetAsInt();
            }
            const auto t2 = Clock::now();
            for (int i = 0; i < kBlock; ++i) {
                name.SetAsStr(names[i % kBoxes]);
                value.SetAsInt(i & 255);
                TKavoObject* box = Bases->FindComponent(name.GetAsStr());
                SetComponentProp(*box, PR_LEFT, value.Value());
                GetComponentProp(read.Value(), *box, PR_LEFT);
                sums[2] += read.GetAsInt();
            }
            const auto t3 = Clock::now();
            oursTime += t1 - t0;
            referenceTime += t2 - t1;
            oneLookupTime += t3 - t2;
        }
    }
    if (sums[0] != sums[1] || sums[0] != sums[2]) state.SkipWithError("the sides disagree");
    state.counters["ratio"] = Seconds(oursTime) / Seconds(referenceTime);
    state.counters["goal"] = 2.5;
    state.counters["ratio_one_lookup"] = Seconds(oursTime) / Seconds(oneLookupTime);
}

BENCHMARK(BM_SystemVariablesVersusPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetGetPropVersusDirect)->Unit(benchmark::kMillisecond);

}  // namespace
