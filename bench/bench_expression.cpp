// Compiled expressions beside Lua 5.4: one million evaluations of the assignment "i = i + 1" and of the
// condition "i < 1000000" against Lua running the same loop; ten typical texts compiled beside Lua
// compiling the same; one million function calls beside Lua's. The ratios to Lua are printed.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "engine/expression_compiler.h"
#include "engine/param_store.h"
#include "engine/parser.h"
#include "engine/sys_func_man.h"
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
        for (const char* name : {"score", "flag", "name", "count", "x", "y"})
            store.AddVariable(kavo::PT_INT).SetName(name);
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
        for (int n = 0; n < kLoop; ++n)
            parser.Execute(s.store, nullptr);
        if (s.i->GetAsInt() != kLoop) state.SkipWithError("wrong sum");
    }
}

void BM_KavoCompare(benchmark::State& state) {
    Store s;
    kavo::TKavoParser parser;
    // i < 1000000, a condition: its value is the result.
    LoadExpression(
        parser, {{kavo::ocSmall, "____0", {Var("i"), Int(kLoop)}}, {kavo::ocTo, "____arg", {Var("____0")}}});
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
    LuaLoop(state, "i = 5 for n = 1, 1000000 do c = i < 1000000 end", "return c == true");
}

// Ten typical texts compiled into loaded expressions beside Lua compiling the same, interleaved in one
// loop; the times of each side are summed apart.
struct TextPair {
    const char* kavo;
    const char* lua;
};
constexpr TextPair kTypicalTexts[] = {
    {"x = (a + 1) * Length(s)", "x = (a + 1) * #s"},
    {"i = i + 1", "i = i + 1"},
    {"i < 10", "return i < 10"},
    {"name = \"Hero\" ++ IntToStr(score)", "name = 'Hero' .. tostring(score)"},
    {"a[i, 2] = b[i] * 3", "a[i][2] = b[i] * 3"},
    {"flag = (x >= 5) & (y <> 3)", "flag = (x >= 5) and (y ~= 3)"},
    {"msg = Copy(text, 2, 3) ++ \"...\"", "msg = string.sub(text, 2, 4) .. '...'"},
    {"n = Random(6) + 1", "n = math.random(6)"},
    {"score = Max(score - 10, 0)", "score = math.max(score - 10, 0)"},
    {"r = Sin(t * 2.5) * 100 + 320", "r = math.sin(t * 2.5) * 100 + 320"},
};

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_CompileBesideLua(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const TextPair& text : kTypicalTexts) {
            kavo::TKavoParser parser;
            if (!kavo::CompileExpression(text.kavo, parser)) state.SkipWithError("kavo compile");
            benchmark::DoNotOptimize(parser.OperationCount());
        }
        auto t1 = Clock::now();
        for (const TextPair& text : kTypicalTexts) {
            if (luaL_loadstring(L, text.lua) != LUA_OK) state.SkipWithError("lua compile");
            lua_pop(L, 1);
        }
        auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    lua_close(L);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// One million "n = Length(Copy(s, 2, 3)) + Abs(i)" beside Lua's loop of the same, interleaved.
void BM_FunctionCallsBesideLua(benchmark::State& state) {
    Store s;
    kavo::TParamCollectionItem& text = kavo::AddNamedVariable(s.store, kavo::PT_STR, "s");
    text.SetAsStr("abcdef");
    kavo::TParamCollectionItem& n = kavo::AddNamedVariable(s.store, kavo::PT_INT, "n");
    s.i->SetAsInt(-7);
    kavo::TSysFuncMan functions;
    kavo::TKavoParser parser;
    if (!kavo::CompileExpression("n = Length(Copy(s, 2, 3)) + Abs(i)", parser))
        state.SkipWithError("compile");

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "s = 'abcdef' i = -7");
    if (luaL_loadstring(L, "for k = 1, 1000000 do n = #string.sub(s, 2, 4) + math.abs(i) end") != LUA_OK)
        state.SkipWithError("lua chunk");
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);

    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kLoop; ++k)
            parser.Execute(s.store, &functions);
        auto t1 = Clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_call(L, 0, 0);
        auto t2 = Clock::now();
        ours += Seconds(t1 - t0);
        theirs += Seconds(t2 - t1);
    }
    if (n.GetAsInt() != 10) state.SkipWithError("wrong kavo result");
    if (luaL_dostring(L, "return n == 10") != LUA_OK || !lua_toboolean(L, -1))
        state.SkipWithError("wrong lua result");
    lua_close(L);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

BENCHMARK(BM_CompileBesideLua)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionCallsBesideLua)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_KavoIncrement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaIncrement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KavoCompare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCompare)->Unit(benchmark::kMillisecond);

// Prints each of our benchmarks' time as a multiple of its Lua counterpart's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) ratios_[run.benchmark_name()] = ratio->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* what : {"Increment", "Compare"}) {
            auto ours = times_.find(std::string("BM_Kavo") + what);
            auto lua = times_.find(std::string("BM_Lua") + what);
            if (ours == times_.end() || lua == times_.end() || lua->second <= 0) continue;
            std::printf("ratio %-9s kavo / lua = %.1f (goal: at most 20)\n", what,
                        ours->second / lua->second);
        }
        // Timed side by side within one loop.
        const struct {
            const char* name;
            const char* what;
            int goal;
        } interleaved[] = {{"BM_CompileBesideLua", "compiling ten texts", 10},
                           {"BM_FunctionCallsBesideLua", "a million function calls", 20}};
        for (const auto& b : interleaved) {
            const auto ratio = ratios_.find(b.name);
            if (ratio != ratios_.end())
                std::printf("ratio %s kavo / lua = %.1f (goal: at most %d)\n", b.what, ratio->second, b.goal);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> ratios_;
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
