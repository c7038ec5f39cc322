// Commands stepped per second: a page that loops a Calc a million times with While, run by the
// interpreter, beside the same loop's expressions run directly (the cost of the expressions alone),
// interleaved in one loop.
#include <benchmark/benchmark.h>

#include "bench/side_by_side.h"
#include "engine/call_manager.h"
#include "files/vr_file_manager.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "script/run_state.h"
#include "tests/support/page_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace kavo;
using namespace kavo::test;

constexpr int32_t kLoops = 1000000;
// While, Calc and WhileLoop each pass.
constexpr int64_t kCommandsPerLoop = 3;

std::unique_ptr<TKavoParser> Compile(const Expr& expression) {
    TMemoryStream stream;
    WriteCompiledExpression(stream, expression);
    stream.SetPosition(0);
    auto parser = std::make_unique<TKavoParser>();
    parser->LoadFromStream(stream);
    return parser;
}

// The interpreter's loop beside the reference: the loop's condition and step evaluated without the
// interpreter, on a store of its own.
void BM_InterpreterWhileCalcBesideExpressionsAlone(benchmark::State& state) {
    TempDir dir;
    PageWriter page;
    const Base rt = Base().RunThrough();
    page.WhileInit(Assign("i", Int(0)));
    page.While(Value(ocSmall, Var("i"), Int(kLoops)), 4, rt);
    page.Calc(Assign("i", ocPlus, Var("i"), Int(1)), Base().Indent(1).RunThrough());
    page.WhileLoop(None(), 1);
    page.Exit();
    dir.Write("loop.ksb", page.Bytes());
    CreateFileSystem();
    VrFileManager()->SetBaseDir(dir.Path().string());
    TParamCollection store;
    ParamMan = &store;
    store.AddVariable(PT_INT).SetName("i");
    TerminateFlag = false;

    TParamCollection alone;
    TParamCollectionItem& i = alone.AddVariable(PT_INT);
    i.SetName("i");
    auto condition = Compile(Value(ocSmall, Var("i"), Int(kLoops)));
    auto step = Compile(Assign("i", ocPlus, Var("i"), Int(1)));

    bool finished = true;
    // The interpreter steps its commands around the same expressions (goal: at most twice).
    kavo::bench::Compare(
        state, 2,
        [&] {
            TCallMan callMan;
            callMan.Start("loop.ksb");
            callMan.Run();
            finished &= store.FindVariable("i")->GetAsInt() == kLoops;
        },
        [&] {
            i.SetAsInt(0);
            for (;;) {
                condition->Execute(alone, nullptr);
                if (!condition->Result()->GetAsBool()) break;
                step->Execute(alone, nullptr);
            }
        });
    if (!finished) state.SkipWithError("the loop did not finish");
    state.SetItemsProcessed(state.iterations() * kLoops * kCommandsPerLoop);
    ParamMan = nullptr;
    FreeFileSystem();
}

BENCHMARK(BM_InterpreterWhileCalcBesideExpressionsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
