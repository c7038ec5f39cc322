// The component, scene and history functions run from expression text against the real scene: boxes,
// a caption and a stand-in for a menu whose items have names.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "components/history_formats.h"
#include "components/kavo_base.h"
#include "components/kavo_control.h"
#include "engine/system_variables.h"
#include "platform/text_encoding.h"
#include "tests/engine/scene_fixture.h"

namespace kavo::test {
namespace {

// Compares the text result of short expressions with an expected one. SceneFunctionTest builds a
// small scene in its constructor, Eval compiles and runs one expression, and Check takes a list of
// them in order, so a row sees what earlier rows assigned, renamed or moved. No frame is run here,
// so the checks see what the calls do at once. kNone marks an expression that leaves no result,
// which is different from an empty text.
constexpr const char* kNone = "<none>";

// Four items named start, load, "" and quit; quit is disabled and hidden; start and load form radio
// group 2, quit stands in toggle group -1.
class NamedItems final : public TKavoControl {
public:
    using TKavoControl::TKavoControl;

    uint8_t GetCompoType() const override { return LT_PREVMENU; }
    // Compares whole names, case included, and gives the first hit, so "" finds item 2. An unknown
    // name gives -1, which Has refuses, and the getters then answer false or 0.
    int32_t IndexOfItem(std::string_view name) const override {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int32_t>(i);
        return -1;
    }
    // Has comes first: without it an index of -1 would turn into a huge size_t and read outside
    // the array.
    bool GetItemEnabled(int i) const override { return Has(i) && enabled[static_cast<size_t>(i)]; }
    void SetItemEnabled(int i, bool value) override {
        if (Has(i)) enabled[static_cast<size_t>(i)] = value;
    }
    bool GetItemVisible(int i) const override { return Has(i) && i != 3; }
    bool GetItemSelected(int i) const override { return Has(i) && i == selected; }
    // Selecting load (1) unselects start (0) by replacing the one stored index. A false value is
    // ignored, so the selection can move but not be cleared.
    void SetItemSelected(int i, bool value) override {
        if (Has(i) && value) selected = i;
    }
    int32_t GetItemGroupIndex(int i) const override { return Has(i) ? groups[static_cast<size_t>(i)] : 0; }
    bool GetItemCheck(int i) const override { return Has(i) && i == 1; }
    // Records the call and changes no mark: (2, true) becomes "2+". The index is not checked
    // against the range, so a wrongly resolved one would show in the record.
    void SetItemCheck(int i, bool value) override { checks.push_back(std::to_string(i) + (value ? "+" : "-")); }

    // The bound is the length of names, enabled and groups; an item added to them needs it raised
    // as well.
    static bool Has(int i) { return i >= 0 && i < 4; }
    std::array<std::string, 4> names{"start", "load", "", "quit"};
    std::array<bool, 4> enabled{true, true, true, false};
    std::array<int32_t, 4> groups{2, 2, 0, -1};
    int selected = 0;
    std::vector<std::string> checks;
};

// Gives a property or type constant as digits, to be spliced into expression text.
std::string Id(int id) { return std::to_string(id); }

class SceneFunctionTest : public SceneScriptTest {
protected:
    SceneFunctionTest() {
        PageWriter start;
        // Play needs a start page; this one only waits, and the scene is made by hand below.
        // Creation order matters, since ListingComponents expects the names in it.
        start.Wait(None(), Value(Int(10000)));
        Play(start);
        holder = Bases->CreateComponent(LT_BOX);
        holder->SetName("holder");
        holder->SetParent(Bases->ActiveBase());
        holder->SetLeft(10);
        holder->SetTop(20);
        child = Bases->CreateComponent(LT_BOX);
        child->SetName("child");
        child->SetParent(dynamic_cast<TKavoControl*>(holder));
        // Offsets add up through the parents: (2, 3) inside holder at (10, 20) puts child at (12,
        // 23) on the screen.
        child->SetLeft(2);
        child->SetTop(3);
        TKavoObject* caption = Bases->CreateComponent(LT_LABEL);
        caption->SetName("caption");
        caption->SetParent(dynamic_cast<TKavoControl*>(holder));
        // The outer spaces and the line break are deliberate: GetProp must return them untouched,
        // while IndexOfMenu must find "Yes" and "No" without them.
        caption->SetText("  Yes\r\nNo  ");
        items = &CreateComponent<NamedItems>(*Bases);
        items->SetName("menu");
        TKavoObject* away = Bases->CreateComponent(LT_BOX);
        away->SetName("away");
        // On another base than the active one, so InPrimary is false for it until base 1 is made
        // active.
        away->SetParent(Bases->Base(1));
    }

    // The text goes in as code page 932 and the result comes back as UTF-8, so expectations can be
    // written in UTF-8. The parser is new for each call; variables live on in the fixture's store,
    // which is how one row can assign and the next read.
    std::string Eval(const std::string& utf8) {
        TKavoParser parser;
        if (!CompileExpression(platform::Utf8ToCp932(utf8), parser)) return "<does not compile>";
        parser.Execute(store, &functions);
        return parser.Result() != nullptr ? platform::Cp932ToUtf8(parser.Result()->GetAsStr()) : kNone;
    }
    struct Call {
        std::string text;
        std::string result;
    };
    // A failed row prints its expression and the rest still run, so look at the first failure:
    // later rows may fail only because they build on it.
    void Check(std::initializer_list<Call> calls) {
        for (const Call& c : calls)
            EXPECT_EQ(Eval(c.text), c.result) << c.text;
    }

    TKavoObject* holder = nullptr;
    TKavoObject* child = nullptr;
    NamedItems* items = nullptr;
};

TEST_F(SceneFunctionTest, PropertiesByName) {
    AddStr("s");
    // An unknown component reads as 0 and swallows a set, whereas an unhandled property number
    // gives no result at all. The text "35" arrives as a number, so adding 1 gives 36. The "\x01"
    // literal is closed before BASE1 because B and A are hex digits and would be taken into the
    // escape.
    Check({{"GetProp(\"holder\", " + Id(PR_LEFT) + ")", "10"},
           {"GetProp(\"caption\", " + Id(PR_TEXT) + ")", "  Yes\r\nNo  "},
           {"GetProp(\"holder\", " + Id(PR_VISIBLE) + ")", "TRUE"},
           {"GetProp(\"nobody\", " + Id(PR_LEFT) + ")", "0"},
           {"GetProp(\"holder\", 163)", kNone},
           {"SetProp(\"holder\", " + Id(PR_TOP) + ", \"35\")", ""},
           {"GetProp(\"holder\", " + Id(PR_TOP) + ") + 1", "36"},
           {"SetProp(\"nobody\", " + Id(PR_TOP) + ", 1)", ""},
           {"SetProp(\"holder\", 255, 1)", kNone},
           {"s = GetProp(\"child\", " + Id(PR_LEFT) + ")", kNone},
           {"s", "2"},
           {"SetProp(\"child\", " + Id(PR_NAME) + ", \"kid\")", ""},
           {"Exists(\"kid\")", "TRUE"},
           {"Exists(\"child\")", "FALSE"},
           {"Exists(\"\")", "FALSE"},
           {"Exists(\"\x01" "BASE1\")", "TRUE"}});
    EXPECT_EQ(holder->GetTop(), 35);
}

TEST_F(SceneFunctionTest, CoordinatesBetweenScreenAndComponent) {
    // With child at (12, 23), client 1 is screen 12 + 1 = 13 across, and screen 0 is client 0 - 23
    // = -23 down. An unknown name returns the coordinate unchanged.
    Check({{"ToScreenX(\"child\", 1)", "13"},
           {"ToScreenY(\"child\", 1)", "24"},
           {"ToClientX(\"child\", 13)", "1"},
           {"ToClientY(\"child\", 0)", "-23"},
           {"ToScreenX(\"nobody\", 7)", "7"},
           {"ToClientY(\"nobody\", -7)", "-7"}});
}

TEST_F(SceneFunctionTest, ListingComponents) {
    AddStr("a");
    AddInt("n");
    // LT_BOX + 256 lists the same boxes as LT_BOX, and a type of 0 filters nothing. Under holder
    // only its own children are listed. A listing that finds nothing still leaves an array of one
    // empty element, not the names from the call before.
    Check({{"ListCompo(a)", "5"},
           {"ArrayToString(a, \",\")", "holder,child,caption,menu,away"},
           {"ListCompo(a, " + Id(LT_BOX) + ")", "3"},
           {"ArrayToString(a, \",\")", "holder,child,away"},
           {"ListCompo(a, " + Id(LT_BOX + 256) + ")", "3"},
           {"ListCompo(a, 99)", "5"},
           {"ListCompo(a, 0, \"holder\")", "2"},
           {"ArrayToString(a, \",\")", "child,caption"},
           {"ListCompo(a, " + Id(LT_LABEL) + ", \"holder\")", "1"},
           {"a", "caption"},
           {"ListCompo(a, 0, \"nobody\")", "0"},
           {"GetArraySize(a)", "1"},
           {"a", ""},
           {"ListCompo(n)", "5"},
           {"GetArraySize(n)", "5"}});
}

TEST_F(SceneFunctionTest, MenuLinesAndScreens) {
    Check({{"IndexOfMenu(\"caption\", \"no\")", "1"},
           {"IndexOfMenu(\"caption\", \"YES\")", "0"},
           {"IndexOfMenu(\"caption\", \"No \")", "-1"},
           {"IndexOfMenu(\"caption\", \"\")", "-1"},
           {"IndexOfMenu(\"nobody\", \"Yes\")", "-1"},
           {"InPrimary(\"child\")", "TRUE"},
           {"InPrimary(\"away\")", "FALSE"},
           {"InPrimary(\"\")", "FALSE"},
           {"InPrimary(\"nobody\")", "FALSE"}});
    // Swapping the active base must swap both answers: what counts is the base shown now, not a
    // fixed number.
    Bases->SetActiveIndex(1);
    Check({{"InPrimary(\"away\")", "TRUE"}, {"InPrimary(\"child\")", "FALSE"}});
}

// A menu's items keep their own check marks; its lines are its items.
TEST_F(SceneFunctionTest, CheckMarksOfAMenu) {
    TKavoObject* list = Bases->CreateComponent(LT_MENU);
    list->SetName("list");
    list->SetParent(Bases->ActiveBase());
    list->SetText("Load\r\nSave\r\nQuit");
    // The list has items 0 to 2, so setting item 3 changes nothing and reading 3 or -1 gives
    // FALSE.
    Check({{"GetCheck(\"list\", 1)", "FALSE"},
           {"SetCheck(\"list\", 1, TRUE)", "0"},
           {"GetCheck(\"list\", 1)", "TRUE"},
           {"GetCheck(\"list\", 0)", "FALSE"},
           {"SetCheck(\"list\", 3, TRUE)", "0"},
           {"GetCheck(\"list\", 3)", "FALSE"},
           {"GetCheck(\"list\", -1)", "FALSE"},
           {"IndexOfMenu(\"list\", \"quit\")", "2"}});
}

TEST_F(SceneFunctionTest, ItemsByIndexOrByName) {
    // Text is tried as a name as well as a number: "$1" is no item's name, so its TRUE comes from
    // reading it as an index. "nothing" must end as -1, since falling back to item 0 would give
    // TRUE.
    Check({{"GetEnabled(\"menu\", \"3\")", "FALSE"},
           {"GetEnabled(\"menu\", 1)", "TRUE"},
           {"GetEnabled(\"menu\", \"start\")", "TRUE"},
           {"GetEnabled(\"menu\", \"quit\")", "FALSE"},
           {"GetEnabled(\"menu\", \"nothing\")", "FALSE"},
           {"GetEnabled(\"menu\", \"\")", "TRUE"},
           {"SetEnabled(\"menu\", \"quit\", TRUE)", "0"},
           {"GetEnabled(\"menu\", 3)", "TRUE"},
           {"GetVisible(\"menu\", \"quit\")", "FALSE"},
           {"GetVisible(\"menu\", \"$1\")", "TRUE"},
           {"GetGroupIndex(\"menu\", \"load\")", "2"},
           {"GetGroupIndex(\"menu\", \"quit\")", "-1"},
           {"GetGroupIndex(\"menu\", \"none\")", "0"},
           {"SetSelected(\"menu\", \"load\", TRUE)", "FALSE"},
           {"GetSelected(\"menu\", 1)", "TRUE"},
           {"GetSelected(\"menu\", \"start\")", "FALSE"},
           {"GetCheck(\"menu\", 1)", "TRUE"},
           {"SetCheck(\"menu\", 2, TRUE)", "0"},
           {"GetCheck(\"nobody\", 1)", "FALSE"},
           {"GetEnabled(\"nobody\", 1)", "FALSE"},
           {"GetGroupIndex(\"nobody\", 1)", "0"}});
    EXPECT_EQ(items->checks, std::vector<std::string>{"2+"});
    // Only a menu of named items reads a text as a name: a box takes its integer reading.
    Check({{"GetEnabled(\"holder\", \"start\")", "TRUE"}, {"GetSelected(\"holder\", 0)", "FALSE"}});
}

TEST_F(SceneFunctionTest, DisplayModes) {
    // Starting at -1 shows whether a failed call writes: after two refused indexes the four must
    // still add up to -4.
    AddInt("w", -1);
    AddInt("h", -1);
    AddInt("b", -1);
    AddInt("r", -1);
    manager->AddMode(640, 480, 16, 60);
    manager->AddMode(800, 600, 32, 0);
    Check({{"GetDisplayMode(-1, w, h, b, r)", "FALSE"},
           {"GetDisplayMode(2, w, h, b, r)", "FALSE"},
           {"w + h + b + r", "-4"},
           {"GetDisplayMode(0, w, h, b, r)", "TRUE"},
           {"IntToStr(w) ++ \"x\" ++ IntToStr(h) ++ \"x\" ++ IntToStr(b) ++ \"@\" ++ IntToStr(r)", "640x480x16@60"},
           {"GetDisplayMode(1, w, h, b, r)", "TRUE"},
           {"r", "0"}});
}

TEST_F(SceneFunctionTest, HistoryFormatsByName) {
    HistoryFormatMan->GetOrAddFormat("log");
    // The empty name means the default format, which is there without being added. Names keep
    // their case, so "LOG" is unknown and counts as -1, unlike the 0 of a known but empty format.
    Check({{"GetHistoryCount(\"\")", "0"},
           {"GetHistoryCount(\"log\")", "0"},
           {"GetHistoryCount(\"LOG\")", "-1"},
           {"GetHistoryMaxCount(\"nothing\")", "-1"},
           {"SetHistoryMaxCount(\"nothing\", 3)", "FALSE"},
           {"SetHistoryMaxCount(\"log\", 3)", "TRUE"},
           {"GetHistoryMaxCount(\"log\")", "3"},
           {"GetHistoryMaxCount(\"\")", "0"}});
    // A reset leaves only the default format.
    HistoryFormatMan->Clear();
    Check({{"GetHistoryMaxCount(\"log\")", "-1"}, {"GetHistoryCount(\"\")", "0"}});
}

}  // namespace
}  // namespace kavo::test
