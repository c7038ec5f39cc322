#pragma once
// A project folder, the file system on it, a variable store, an event queue behind a fake scene and a
// message box that records what it shows: what a script needs to run in a test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/event_queue.h"
#include "engine/call_manager.h"
#include "engine/commands_flow.h"
#include "engine/page.h"
#include "engine/project.h"
#include "engine/sys_func_man.h"
#include "engine/system_variables.h"
#include "files/vr_file_manager.h"
#include "script/expression_compiler.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "script/scene_link.h"
#include "tests/support/fake_message_box.h"
#include "tests/support/page_writer.h"
#include "tests/support/temp_dir.h"

namespace kavo::test {

class FakeSceneLink : public TSceneLink {
public:
    TEventRecord* NextWaitingEvent() override { return queue.NextWaiting(); }
    void RemoveEvent(TEventRecord* event) override { queue.Remove(event); }
    void RemoveEventsByLevel(int32_t level) override { queue.RemoveByLevel(level); }
    void RemoveRunningEvents() override { queue.RemoveRunning(); }
    void ClearEvents() override { queue.Clear(); }
    std::string ComponentName(TComponentId id) const override {
        auto found = components.find(id);
        return found == components.end() ? std::string() : found->second;
    }
    void ResetScene() override {
        ++resets;
        queue.Clear();
    }
    void ClearHistoryFormats() override { ++historyClears; }

    TTimerList queue;
    std::map<TComponentId, std::string> components;
    int resets = 0;
    int historyClears = 0;
};

class ScriptTest : public ::testing::Test {
protected:
    ScriptTest() {
        CreateFileSystem();
        VrFileManager()->SetBaseDir(dir.Path().string());
        ParamMan = &store;
        SysFuncMan = &functions;
        SceneLink = &scene;
        TerminateFlag = false;
        TickGap = 16;
        GlobalClock = 0;
        closes = 0;
        CloseMainWindow = [] { ++closes; };
    }
    ~ScriptTest() override {
        project.reset();
        Project = nullptr;
        callMan.reset();
        CloseMainWindow = nullptr;
        KavoLogWrite = nullptr;
        RunExpressionStringHook = RunExpressionString;
        SceneLink = nullptr;
        SysFuncMan = nullptr;
        ParamMan = nullptr;
        FreeFileSystem();
        TerminateFlag = false;
    }

    void WritePage(const std::string& name, const PageWriter& page) { dir.Write(name, page.Bytes()); }

    // A new interpreter started on a page.
    TCallMan& StartOn(const std::string& name) {
        callMan = std::make_unique<TCallMan>();
        callMan->Start(name);
        return *callMan;
    }
    // Runs ticks of the given gap, the clock advancing.
    void Tick(int count = 1, int32_t gap = 16) {
        for (int i = 0; i < count; ++i) {
            TickGap = gap;
            GlobalClock += static_cast<uint32_t>(gap);
            callMan->Run();
        }
    }

    TParamCollectionItem* Find(const std::string& name) const { return store.FindVariable(name); }
    int32_t IntVar(const std::string& name) const {
        TParamCollectionItem* item = Find(name);
        return item == nullptr ? -999999 : item->GetAsInt();
    }
    // A global integer variable for the script to work on.
    void AddInt(const std::string& name, int32_t value = 0) {
        TParamCollectionItem& item = AddNamedVariable(store, PT_INT, name);
        item.SetAsInt(value);
    }
    void AddStr(const std::string& name) { AddNamedVariable(store, PT_STR, name); }

    TempDir dir;
    TParamCollection store{MakeSystemValue};
    TSysFuncMan functions;
    FakeSceneLink scene;
    FakeMessageBox box;
    std::unique_ptr<TCallMan> callMan;
    std::unique_ptr<TProject> project;
    static inline int closes = 0;
};

}  // namespace kavo::test
