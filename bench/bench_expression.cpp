// One million evaluations of a compiled expression against Lua 5.4 running the same loop, side by side:
// the assignment "i = i + 1" and the condition "i < 1000000". The ratio to Lua is printed at the end.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <map>
#include <string>

#include "engine/param_store.h"
#include "engine/parser.h"
#include "files/stream.h"
#include "tests/support/expression_writer.h"

namespace {

constexpr int kLoop = 1'000'000;

using kavo::test::ExprOperation;
using kavo::test::Int;
using kavo::test::Var;

void LoadExpression(kavo::TKavoParser& parser, const std::vector<ExprOperation>& operations) {
    kavo::TMemoryStream stream(kavo::test::CompiledExpressionBytes(operations));
    parser.LoadFromStream(stream);
}

// A store with the system variables and a few script variables, as a running game has them.
struct Store {
    kavo::TParamCollection store;
    kavo::TParamCollectionItem* i;
    Store() {
        for (const char* name : {"score", "flag", "name", "count", "x", "y"}) store.AddVariable(kavo::PT_INT).SetName(name);
        i = &store.AddVariable(kavo::PT_INT);
        i->SetName("i");
    }
};

void BM_KavoIncrement(benchmark::State& state) {
    Store s;
    kavo::TKavoParser parser;
    // i = i + 1, as the compiler writes it.
    LoadExpression(parser, {{kavo::ocPlus, "____0", {Var("i"), Int(1)}}, {kavo::ocTo, "i", {Var("____0")}}});
    for (auto _ : state) {
        s.i->SetAsInt(0);
        for (int n = 0; n < kLoop; ++n) parser.Execute(s.store, nullptr);
        if (s.i->GetAsInt() != kLoop) state.SkipWithError("wrong sum");
    }
}

void BM_KavoCompare(benchmark::State& state) {
    Store s;
    kavo::TKavoParser parser;
    // i < 1000000, a condition: its value is the result.
    LoadExpression(parser,
                   {{kavo::ocSmall, "____0", {Var("i"), Int(kLoop)}}, {kavo::ocTo, "____arg", {Var("____0")}}});
    s.i->SetAsInt(5);
    for (auto _ : state) {
        int trues = 0;
        for (int n = 0; n < kLoop; ++n) {
            parser.Execute(s.store, nullptr);
            trues += parser.Result()->GetAsBool();
        }
        if (trues != kLoop) state.SkipWithError("wrong result");
    }
}

void LuaLoop(benchmark::State& state, const char* chunk, const char* check) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, chunk) != LUA_OK) state.SkipWithError("lua chunk");
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        luaL_dostring(L, "i = 0");
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
    }
    if (luaL_dostring(L, check) != LUA_OK || !lua_toboolean(L, -1)) state.SkipWithError("wrong lua result");
    lua_close(L);
}

void BM_LuaIncrement(benchmark::State& state) {
    LuaLoop(state, "for n = 1, 1000000 do i = i + 1 end", "return i == 1000000");
}

void BM_LuaCompare(benchmark::State& state) {
    LuaLoop(state, "i = 5 for n = 1, 1000000 do c = i < 1000000 end",
            "return c == true");
}

BENCHMARK(BM_KavoIncrement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaIncrement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KavoCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCompare)->Unit(benchmark::kMillisecond);

// Prints each of our benchmarks' time as a multiple of its Lua counterpart's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* what : {"Increment", "Compare"}) {
            auto ours = times_.find(std::string("BM_Kavo") + what);
            auto lua = times_.find(std::string("BM_Lua") + what);
            if (ours == times_.end() || lua == times_.end() || lua->second <= 0) continue;
            std::printf("ratio %-9s kavo / lua = %.1f (goal: at most 20)\n", what, ours->second / lua->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
