#pragma once
// Expression texts run in order through the compiler and the function executor, each line's value
// checked, over a project folder with its file system and a table manager emptied before and after.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/sys_func_man.h"
#include "files/vr_file_manager.h"
#include "platform/text_encoding.h"
#include "script/db_manager.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/parser.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

constexpr const char* kNone = "<none>";

struct Line {
    std::string text;
    const char* result;  // kNone when the expression ends without a value; nullptr: not checked
};

class FunctionLinesTest : public ::testing::Test {
protected:
    FunctionLinesTest() {
        savedStore_ = ParamMan;
        savedFunctions_ = SysFuncMan;
        ParamMan = &store;
        SysFuncMan = &functions;
        for (const char* name : {"n", "i"})
            AddNamedVariable(store, PT_INT, name);
        for (const char* name : {"k", "v", "d", "s"})
            AddNamedVariable(store, PT_STR, name);
        AddNamedVariable(store, PT_BOOL, "f");
        DBManager().Clear();
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
    }
    ~FunctionLinesTest() override {
        FreeFileSystem();
        DBManager().Clear();
        ParamMan = savedStore_;
        SysFuncMan = savedFunctions_;
    }

    std::string Eval(std::string_view utf8) {
        TKavoParser parser;
        if (!CompileExpression(platform::Utf8ToCp932(utf8), parser)) return "<does not compile>";
        parser.Execute(store, &functions);
        return parser.Result() != nullptr ? platform::Cp932ToUtf8(parser.Result()->GetAsStr()) : kNone;
    }
    void Run(std::initializer_list<Line> lines) {
        for (const Line& line : lines)
            if (const std::string value = Eval(line.text); line.result != nullptr) {
                EXPECT_EQ(value, line.result) << line.text;
            }
    }

    TempDir dir;
    TParamCollection store;
    TSysFuncMan functions;

private:
    TParamCollection* savedStore_;
    TSysFuncExecutor* savedFunctions_;
};

}  // namespace kavo::test
