/*
 * Checks the store that owns the script's variables. A new store already holds 50 system variables
 * at positions 0 to 49, so variables added by a test start at 50 and the expected counts build on
 * that number. Lookups depend on the current call level, which decides whether a local variable
 * hides a global one. Other tests cover variables waiting outside the store, the ways variables
 * are removed, and the copying and converting of their values.
 */
#include "script/param_store.h"

#include <gtest/gtest.h>

#include "files/error.h"
#include "platform/text_encoding.h"

namespace kavo {
namespace {

std::string Sj(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

// The variable enters the store before it gets its name, and the store owns it: the reference
// returned holds only until the variable is deleted or freed.
TParamCollectionItem& AddNamed(TParamCollection& store, std::string_view name, uint8_t type = PT_INT) {
    TParamCollectionItem& item = store.AddVariable(type);
    item.SetName(name);
    return item;
}

// Local or auto-discard variables as the variable-creating command makes them.
TParamCollectionItem& AddScoped(TParamCollection& store, std::string_view name, bool local, bool status = false) {
    TParamCollectionItem& item = AddNamed(store, name);
    item.SetLocal(local);
    item.SetStatus(status);
    // A local belongs to the call level current at this moment, so a test must call SetCallLevel
    // before adding it.
    if (local) item.SetLevel(store.CallLevel());
    return item;
}

TEST(ParamStoreTest, ANewStoreHoldsTheSystemVariables) {
    TParamCollection store;
    // Fatal on failure, because the fixed positions read below would be meaningless with another
    // count.
    ASSERT_EQ(store.Count(), 50);
    EXPECT_EQ(store.GetVariable(0).Name(), "@Result");
    EXPECT_EQ(store.GetVariable(7).Name(), "@TextDelay");
    EXPECT_EQ(store.GetVariable(49).Name(), "@IsDebug");
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(store.GetVariable(i).IsSystem());
        // For system variables the index kept in the value equals the position in a new store. The
        // cast relies on their values being derived from TParamSystem.
        EXPECT_EQ(static_cast<TParamSystem&>(store.GetVariable(i).Value()).Index(), i);
    }
    EXPECT_EQ(store.IndexOf("@textdelay"), 7);
    EXPECT_EQ(store.TextDelay(), 50);
    EXPECT_EQ(store.SelIndex(), 0);
    EXPECT_EQ(store.CallLevel(), 0);
}

TEST(ParamStoreTest, TheFactoryMakesTheSystemValues) {
    struct Fixed : TParamSystem {
        using TParamSystem::TParamSystem;
        // Makes the answer depend on the index: @TextDelay has index 7 and must read 107, which
        // proves that the factory's object is in use and got the right index.
        int32_t GetAsInt() const override { return 100 + Index(); }
    };
    TParamCollection store([](uint8_t index, TParamCollection& owner) -> std::unique_ptr<TParamSystem> {
        if (index == SV_TextDelay) return std::make_unique<Fixed>(index, owner);
        return nullptr;  // the plain class
    });
    EXPECT_EQ(store.FindVariable("@TextDelay")->GetAsInt(), 107);
    // The factory returned null for this one, so it gets the plain class, which reads 0.
    EXPECT_EQ(store.FindVariable("@Sec")->GetAsInt(), 0);
    EXPECT_EQ(&static_cast<TParamSystem&>(store.GetVariable(3).Value()).Store(), &store);
}

TEST(ParamStoreTest, NamesIgnoreCase) {
    TParamCollection store;
    TParamCollectionItem& score = AddNamed(store, "Score");
    EXPECT_EQ(store.FindVariable("SCORE"), &score);
    EXPECT_EQ(store.FindVariable("score"), &score);
    EXPECT_EQ(store.FindVariable("Scores"), nullptr);
    EXPECT_EQ(store.IndexOf("nothing"), -1);
}

TEST(ParamStoreTest, NamesAreChecked) {
    TParamCollection store;
    TParamCollectionItem& item = AddNamed(store, "first");
    // In turn an empty name, a blank inside, a leading digit, a digit alone and a leading blank.
    for (const char* bad : {"", "a b", "1a", "9", " a"}) {
        try {
            item.SetName(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const EKavoError& e) {
            EXPECT_EQ(e.what(), "\"" + std::string(bad) + Sj("\"：変数名が不正です"));
        }
        // A refused name must leave the old one in place.
        EXPECT_EQ(item.Name(), "first");
    }
    for (std::string good : {std::string("_1"), std::string("a1"), std::string("@x"), Sj("得点")}) {
        item.SetName(good);
        // Looks the item up again after each renaming, so the lookup has to follow SetName and not
        // the name first given.
        EXPECT_EQ(store.FindVariable(good), &item);
    }
}

TEST(ParamStoreTest, AVariableWhoseNameIsRefusedLeavesTheStore) {
    TParamCollection store;
    const int count = store.Count();
    // The variable is created first and named second; when the name is refused it must be taken
    // out again, or the count would grow.
    EXPECT_THROW(AddNamedVariable(store, PT_INT, "1a"), EKavoError);
    EXPECT_EQ(store.Count(), count);
    EXPECT_EQ(AddNamedVariable(store, PT_STR, "ok").GetValueType(), PT_STR);
    EXPECT_EQ(store.Count(), count + 1);
}

TEST(ParamStoreTest, ALocalOfTheCurrentLevelHidesAGlobal) {
    TParamCollection store;
    TParamCollectionItem& global = AddScoped(store, "a", false);
    store.SetCallLevel(2);
    TParamCollectionItem& local = AddScoped(store, "a", true);
    EXPECT_EQ(store.FindVariable("a"), &local);
    // The flag of FindScoped selects the kind: true finds only a local of the current level, false
    // only a global, even when a local hides it.
    EXPECT_EQ(store.FindScoped("a", true), &local);
    EXPECT_EQ(store.FindScoped("a", false), &global);
    store.SetCallLevel(1);
    EXPECT_EQ(store.FindVariable("A"), &global);
    EXPECT_EQ(store.FindScoped("a", true), nullptr);
    // The local of level 2 is hidden from a deeper level just as from level 1, since only an equal
    // level matches.
    store.SetCallLevel(3);
    EXPECT_EQ(store.FindVariable("a"), &global);

    // Without a global, another level's local is invisible.
    store.SetCallLevel(2);
    AddScoped(store, "onlyLocal", true);
    store.SetCallLevel(1);
    EXPECT_EQ(store.FindVariable("onlyLocal"), nullptr);
}

// Items waiting outside the store join it, in the order they came, before a lookup or a new variable
// could miss them; one that stops waiting leaves no trace.
TEST(ParamStoreTest, WaitingItemsJoinBeforeAnybodyLooks) {
    TParamCollection store;
    // Makes an item that belongs to nobody's store: it is created and named in the store and then
    // released, which hands its ownership to the caller. The last position is the one just added.
    auto made = [&](std::string_view name) {
        AddNamed(store, name);
        return std::unique_ptr<TParamCollectionItem>(
            static_cast<TParamCollectionItem*>(store.Release(store.Count() - 1).release()));
    };
    auto first = made("first"), second = made("second"), third = made("third");
    // The plain pointers are kept because joining empties the unique_ptr that held the item.
    TParamCollectionItem* const items[] = {first.get(), second.get(), third.get()};
    // The store refers to the caller's unique_ptr and takes the item out of it only on joining, so
    // that pointer has to stay alive while the item waits.
    store.AddWaiting(first);
    store.AddWaiting(second);
    store.AddWaiting(third);
    store.RemoveWaiting(third);
    // FindJoined sees only items already in the store and does not make the waiting ones join, and
    // neither does Count.
    EXPECT_EQ(store.FindJoined("second", HashOfName("second")), nullptr);
    EXPECT_EQ(store.Count(), 50);
    // This lookup brings in both waiting items, not just the one asked for.
    EXPECT_EQ(store.FindVariable("SECOND"), items[1]);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(items[0]->Index(), 50);
    EXPECT_EQ(items[1]->Index(), 51);
    EXPECT_EQ(store.FindVariable("third"), nullptr);

    store.AddWaiting(third);
    // Creating a variable also makes waiting items join first, so third gets position 52 and the
    // new one 53.
    TParamCollectionItem& fourth = AddNamed(store, "fourth");
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(items[2]->Index(), 52);
    EXPECT_EQ(fourth.Index(), 53);

    // Releasing position 52 takes third out again. The scoped lookup below has to bring it back,
    // which restores the count to 54.
    auto again = std::unique_ptr<TParamCollectionItem>(
        static_cast<TParamCollectionItem*>(store.Release(52).release()));
    store.AddWaiting(again);
    EXPECT_EQ(store.FindScoped("third", false), items[2]);
    EXPECT_EQ(store.Count(), 54);
}

TEST(ParamStoreTest, FreeLevelFreesOnlyThatLevel) {
    TParamCollection store;
    AddScoped(store, "global", false);
    AddScoped(store, "status", false, true);
    store.SetCallLevel(2);
    AddScoped(store, "local", true);
    // Not a local, yet it carries a level, so it is freed together with that level.
    AddScoped(store, "auto", false).SetLevel(2);
    store.SetCallLevel(3);
    AddScoped(store, "deeper", true);
    store.SetCallLevel(2);

    store.FreeLevel(2);
    EXPECT_EQ(store.FindVariable("local"), nullptr);
    EXPECT_EQ(store.FindVariable("auto"), nullptr);
    EXPECT_NE(store.FindVariable("global"), nullptr);
    EXPECT_NE(store.FindVariable("status"), nullptr);
    // The 50 system variables plus global, status and deeper, which belongs to level 3.
    EXPECT_EQ(store.Count(), 53);
    store.FreeLevel(-1);  // system variables are never freed by level
    EXPECT_NE(store.FindVariable("@Result"), nullptr);
}

TEST(ParamStoreTest, ClearGameVariablesKeepsSystemAndStatusVariables) {
    TParamCollection store;
    AddScoped(store, "game", false);
    AddScoped(store, "kept", false, true);
    store.SetCallLevel(1);
    AddScoped(store, "local", true);
    store.SetTextDelay(10);
    store.SetCursorFile("hand.cur");
    store.SetSelStr("x");

    store.ClearGameVariables();
    // Only kept remains beside the system variables: a local is cleared as well, whatever the call
    // level.
    EXPECT_EQ(store.Count(), 51);
    EXPECT_NE(store.FindVariable("kept"), nullptr);
    EXPECT_EQ(store.FindVariable("game"), nullptr);
    // The text delay and the cursor file return to their starting values, while the selected
    // string set above survives.
    EXPECT_EQ(store.TextDelay(), 50);
    EXPECT_EQ(store.CursorFile(), "");
    EXPECT_EQ(store.SelStr(), "x");
}

TEST(ParamStoreTest, DeletingASystemVariableRemovesIt) {
    TParamCollection store;
    // Delete takes a position, and positions close up afterwards: with 49 variables left they end
    // at 48, so one remembered from before may no longer fit.
    store.Delete(store.IndexOf("@Sec"));
    EXPECT_EQ(store.FindVariable("@Sec"), nullptr);
    EXPECT_EQ(store.Count(), 49);
    EXPECT_EQ(store.IndexOf("@Min"), 22);
}

TEST(ParamStoreTest, CopyValue) {
    TParamCollection store;
    EXPECT_EQ(store.CopyValue("none"), nullptr);

    TParamCollectionItem& text = AddNamed(store, "t", PT_STR);
    const int32_t sizes[] = {2};
    text.SetDims(sizes);
    text.SetStrAt(1, "b");
    auto copy = store.CopyValue("T");
    // Fatal on failure, since the copy is dereferenced right after. The type check shows that the
    // copy has the class of the source.
    ASSERT_NE(dynamic_cast<TParamStr*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetCount(), 2);
    EXPECT_EQ(copy->GetStrAt(1), "b");
    // Changing the source afterwards proves that the copy has elements of its own.
    text.SetStrAt(1, "c");
    EXPECT_EQ(copy->GetStrAt(1), "b");

    // A variable of type PT_NONE holds a reference, which CopyValue refuses by an error that names
    // the variable; an unknown name only gives null.
    AddNamed(store, "ref", PT_NONE);
    try {
        store.CopyValue("ref");
        ADD_FAILURE() << "a reference was copied";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), Sj("ref:不正な変数です"));
    }
}

TEST(ParamStoreTest, ValueTypesWithoutAClassAreRefused) {
    TParamCollection store;
    // The refused type must not leave a half-made variable behind, as the count shows.
    EXPECT_THROW(store.AddVariable(9), EKavoError);
    EXPECT_EQ(store.Count(), 50);
    TParamCollectionItem& item = AddNamed(store, "v", PT_FLOAT);
    // The old value has to survive a refused change of type.
    EXPECT_THROW(item.SetValueType(6), EKavoError);
    EXPECT_EQ(item.GetValueType(), PT_FLOAT);
    item.SetValueType(PT_STR);
    EXPECT_EQ(item.GetValueType(), PT_STR);
    EXPECT_FALSE(item.IsSystem());
}

TEST(ParamStoreTest, AssignConvertedGoesToTheVariablesType) {
    TParamCollection store;
    TParamCollectionItem& item = AddNamed(store, "n");
    TParamStr result;
    const int32_t sizes[] = {3};
    result.SetDims(sizes);
    result.SetStrAt(2, "12");
    // The variable takes over the array's size but keeps its own type, so the text "12" in element
    // 2 arrives as the number 12.
    item.AssignConverted(result);
    EXPECT_EQ(item.GetCount(), 3);
    EXPECT_EQ(item.GetIntAt(2), 12);
    EXPECT_EQ(item.GetValueType(), PT_INT);
}

}  // namespace
}  // namespace kavo
