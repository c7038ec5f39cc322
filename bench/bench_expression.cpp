// Compiled expressions beside Lua 5.4, a peer kept on purpose, each pair in turns in one loop: one million
// evaluations of the assignment "i = i + 1" (goal: at most 3.6 times Lua) and of the condition
// "i < 1000000" (3.7); ten typical texts compiled (2.9); one million function calls (2.6). Each goal is
// 1.3 times the pair's ratio on a machine as quiet as could be had (2.74, 2.79, 2.23 and 2.02, the lower
// quarter of twelve runs under a load of 17 to 20 on 8 cores).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "bench/side_by_side.h"
#include "engine/sys_func_man.h"
#include "files/stream.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "tests/support/expression_writer.h"

namespace {

constexpr int kLoop = 1'000'000;

using kavo::bench::Compare;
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

// Lua's global variables, as the store holds the script's: a chunk of one million turns of a line.
class LuaLoop {
public:
    LuaLoop(const char* setup, const char* chunk) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        ok_ = luaL_dostring(L_, setup) == LUA_OK && luaL_loadstring(L_, chunk) == LUA_OK;
        loop_ = ok_ ? luaL_ref(L_, LUA_REGISTRYINDEX) : LUA_NOREF;
    }
    ~LuaLoop() { lua_close(L_); }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    bool Ok() const { return ok_; }
    void Run() {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, loop_);
        lua_call(L_, 0, 0);
    }
    bool Check(const char* chunk) {
        const bool yes = luaL_dostring(L_, chunk) == LUA_OK && lua_toboolean(L_, -1);
        lua_settop(L_, 0);
        return yes;
    }

private:
    lua_State* L_;
    bool ok_ = false;
    int loop_ = LUA_NOREF;
};

// i = i + 1 a million times, beside Lua's loop of the same.
void BM_IncrementBesideLua(benchmark::State& state) {
    Store s;
    kavo::TKavoParser parser;
    // As the compiler writes it.
    LoadExpression(parser, {{kavo::ocPlus, "____0", {Var("i"), Int(1)}}, {kavo::ocTo, "i", {Var("____0")}}});
    LuaLoop lua("i = 0", "i = 0 for n = 1, 1000000 do i = i + 1 end");
    if (!lua.Ok()) state.SkipWithError("lua chunk");
    bool right = true;
    Compare(
        state, 3.6,
        [&] {
            s.i->SetAsInt(0);
            for (int n = 0; n < kLoop; ++n)
                parser.Execute(s.store, nullptr);
            right &= s.i->GetAsInt() == kLoop;
        },
        [&] { lua.Run(); });
    if (!right) state.SkipWithError("wrong sum");
    if (!lua.Check("return i == 1000000")) state.SkipWithError("wrong lua result");
}

// The condition i < 1000000 (its value is the result) a million times, beside Lua's loop of the same.
void BM_CompareBesideLua(benchmark::State& state) {
    Store s;
    kavo::TKavoParser parser;
    LoadExpression(
        parser, {{kavo::ocSmall, "____0", {Var("i"), Int(kLoop)}}, {kavo::ocTo, "____arg", {Var("____0")}}});
    s.i->SetAsInt(5);
    LuaLoop lua("i = 5", "for n = 1, 1000000 do c = i < 1000000 end");
    if (!lua.Ok()) state.SkipWithError("lua chunk");
    bool right = true;
    Compare(
        state, 3.7,
        [&] {
            int trues = 0;
            for (int n = 0; n < kLoop; ++n) {
                parser.Execute(s.store, nullptr);
                trues += parser.Result()->GetAsBool();
            }
            right &= trues == kLoop;
        },
        [&] { lua.Run(); });
    if (!right) state.SkipWithError("wrong result");
    if (!lua.Check("return c == true")) state.SkipWithError("wrong lua result");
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

void BM_CompileBesideLua(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    bool compiled = true;
    Compare(
        state, 2.9,
        [&] {
            for (const TextPair& text : kTypicalTexts) {
                kavo::TKavoParser parser;
                compiled &= kavo::CompileExpression(text.kavo, parser);
                benchmark::DoNotOptimize(parser.OperationCount());
            }
        },
        [&] {
            for (const TextPair& text : kTypicalTexts) {
                compiled &= luaL_loadstring(L, text.lua) == LUA_OK;
                lua_pop(L, 1);
            }
        });
    lua_close(L);
    if (!compiled) state.SkipWithError("compile");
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

    Compare(
        state, 2.6,
        [&] {
            for (int k = 0; k < kLoop; ++k)
                parser.Execute(s.store, &functions);
        },
        [&] {
            lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
            lua_call(L, 0, 0);
        });
    if (n.GetAsInt() != 10) state.SkipWithError("wrong kavo result");
    if (luaL_dostring(L, "return n == 10") != LUA_OK || !lua_toboolean(L, -1))
        state.SkipWithError("wrong lua result");
    lua_close(L);
}

BENCHMARK(BM_IncrementBesideLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareBesideLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileBesideLua)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionCallsBesideLua)->Unit(benchmark::kMillisecond);

}  // namespace
