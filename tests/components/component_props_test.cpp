// Properties by id: the value forms of the table, the base defaults, and the special cases of the
// property routines.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "components/component_props.h"
#include "components/kavo_control.h"
#include "components/property_table.h"
#include "fake_scene.h"
#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_value.h"

namespace kavo {
namespace {

using test::TFakeScene;

// Drives properties by id through SetComponentProp and GetComponentProp, with script values
// carrying the data both ways, so the type of the value decides which conversion is tested. The
// property table is checked by itself first, then the defaults of a component that serves almost
// nothing, then the special ids on a probe control. The probe's overrides either record what a
// write delivers or answer with values that reveal which index was asked for. Each special case
// has an act step and a check step and runs in a scene of its own.
std::unique_ptr<TCustomParam> Int(int32_t n) {
    auto v = std::make_unique<TParamInt>();
    v->SetAsInt(n);
    return v;
}

// A text value makes the property routine parse: "12" arrives at the priority as the number 12.
std::unique_ptr<TCustomParam> Str(std::string_view s) {
    auto v = std::make_unique<TParamStr>();
    v->SetAsStr(s);
    return v;
}

std::unique_ptr<TCustomParam> Real(Extended x) {
    auto v = std::make_unique<TParamFloat>();
    v->SetAsFloat(x);
    return v;
}

// A control that keeps what the special ids reach.
class TPropProbe : public TKavoControl {
public:
    using TKavoControl::TKavoControl;
    // The style accessors store the whole set, so a test can see which bits survived the
    // conversion from an integer.
    FontStyleSet GetFontStyle() const override { return fontStyle; }
    void SetFontStyle(FontStyleSet s) override { fontStyle = s; }
    FontStyleSet GetFontHoverStyle() const override { return hoverStyle; }
    void SetFontHoverStyle(FontStyleSet s) override { hoverStyle = s; }
    // The answer carries the piece number, so a read shows which index the property id was turned
    // into.
    std::string GetBorderSource(int piece) const override { return "piece" + std::to_string(piece); }
    // Written pieces go into a map. Comparing the whole map shows both that the right piece was
    // written and that no other was touched.
    void SetBorderSource(int piece, std::string_view file) override { sources[piece] = file; }
    // Horizontal answers start at 10 and vertical ones at 20, so a mix-up of the two kinds shows
    // as well as a wrong piece: 17 can only be horizontal piece 7.
    uint8_t GetBorderHAlign(int piece) const override { return static_cast<uint8_t>(10 + piece); }
    void SetBorderHAlign(int piece, uint8_t v) override { hAligns[piece] = v; }
    uint8_t GetBorderVAlign(int piece) const override { return static_cast<uint8_t>(20 + piece); }
    void SetBorderVAlign(int piece, uint8_t v) override { vAligns[piece] = v; }
    // The index runs from 0 to 2, for PR_PARAM1 to PR_PARAM3.
    Extended GetParam(int index) const override { return params[index]; }
    void SetParam(int index, Extended x) override { params[index] = x; }
    // Fixed values that differ from the 1 the caret case tries to write.
    TPoint GetCaretPos() const override { return {7, 9}; }
    int32_t GetCaretHeight() const override { return 14; }
    uint8_t GetCompoType() const override { return LT_MES; }
    std::string GetOnPlaying() const override { return playing; }
    void SetOnPlaying(std::string_view s) override { playing = s; }

    FontStyleSet fontStyle, hoverStyle;
    std::map<int, std::string> sources;
    std::map<int, uint8_t> hAligns, vAligns;
    Extended params[3] = {0, 0, 0};
    std::string playing;
};

// The expected messages are written here in UTF-8, while the errors carry their text in CP932, so
// they are converted before comparing.
std::string Cp932(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

TEST(PropertyTableTest, FormsAndAccessFollowTheRows) {
    int handlers = 0;
    for (int id = 0; id < kPropertyCount; ++id) {
        const bool event = PropertyName(id).starts_with("PR_ON");
        // Checked in both directions: an id has the handler form exactly when its name starts with
        // PR_ON.
        EXPECT_EQ(GetPropertyForm(id) == PropertyForm::Handler, event) << PropertyName(id);
        // The bool adds 1 for each event id, and the total below pins the number of handler rows.
        handlers += event;
    }
    EXPECT_EQ(handlers, 29);
    EXPECT_EQ(GetPropertyForm(PR_HANDLEKEY), PropertyForm::Flag);
    EXPECT_EQ(GetPropertyForm(PR_FONTHOVERSTYLE), PropertyForm::Style);
    EXPECT_EQ(GetPropertyForm(PR_IGNOREMOUSE), PropertyForm::Enum);
    EXPECT_EQ(GetPropertyForm(PR_PARENT), PropertyForm::Ref);
    EXPECT_EQ(GetPropertyForm(PR_PARAM3), PropertyForm::Real);
    EXPECT_EQ(GetPropertyAccess(PR_PLAYING), PropertyAccess::ReadOnly);
    EXPECT_EQ(GetPropertyAccess(PR_APPEARX), PropertyAccess::ByHand);
    // The border pieces are numbered row by row through a grid of three by three: top centre is 1,
    // left 3, centre 4, right 5, bottom 7 and bottom right 8.
    EXPECT_EQ(GetPropertyAccessorIndex(PR_BORDERHALIGNB), 7);
    EXPECT_EQ(GetPropertyAccessorIndex(PR_BORDERVALIGNR), 5);
    EXPECT_EQ(GetPropertyAccessorIndex(PR_PARAM3), 2);
    // The first id past the table still gets an answer, ByHand, so a caller need not check the
    // range before asking.
    EXPECT_EQ(GetPropertyAccess(kPropertyCount), PropertyAccess::ByHand);
}

// Every id read as text from a component that serves none of them: the base defaults.
TEST(PropertyTableTest, AComponentAnswersTheBaseDefaultForWhatItDoesNotServe) {
    // The ids whose default is not simply the zero, FALSE or empty text of their form. A new id
    // with such a default needs an entry here.
    const std::map<int, std::string> exceptions = {
        {PR_ZOOMX, "256"},    {PR_ZOOMY, "256"},      {PR_TEXTDELAY, "256"},  {PR_COLOR, "16777215"},
        {PR_ALPHA, "255"},    {PR_BRIGHTNESS, "255"}, {PR_BORDERCOLOR, "-1"}, {PR_HOVERCOLOR, "-1"},
        {PR_INDEX, "-1"},     {PR_SMALLCHANGE, "1"},  {PR_LARGECHANGE, "1"},  {PR_REWINDONLOAD, "TRUE"},
        {PR_OVERLAY, "TRUE"}, {PR_PARTMOTION, "1"},   {PR_NAME, "object0"},
    };
    TFakeScene scene;
    TKavoObject& timerLike = CreateComponent<TKavoComponent>(scene);
    for (int id = 0; id < kPropertyCount; ++id) {
        TParamStr text;
        GetComponentProp(text, timerLike, id);
        const auto it = exceptions.find(id);
        // An id in the map takes its text from there. Otherwise the form decides: numbers give
        // "0", flags "FALSE", and the remaining forms keep the empty text set here.
        std::string expected = it != exceptions.end() ? it->second : "";
        if (it == exceptions.end()) {
            const PropertyForm form = GetPropertyForm(id);
            if (form == PropertyForm::Int || form == PropertyForm::Enum || form == PropertyForm::Style)
                expected = "0";
            if (form == PropertyForm::Real) expected = "0";
            if (form == PropertyForm::Flag) expected = "FALSE";
        }
        EXPECT_EQ(text.GetAsStr(), expected) << PropertyName(id);
        // Writing what a class does not serve changes nothing and raises nothing.
        if (id != PR_APPEARX && id != PR_APPEARY && id != PR_NAME && id != PR_TAG && id != PR_PRIORITY) {
            // The ids left out are those where a write has an effect: the two appear ids raise an
            // error, and name, tag and priority are stored by the component itself.
            EXPECT_NO_THROW(SetComponentProp(timerLike, static_cast<uint8_t>(id), *Int(5)))
                << PropertyName(id);
        }
    }
    // Read after the loop has written 5 to this id, so 255 also shows that the write was dropped.
    // It is read as an integer here, where the loop read text.
    TParamInt n;
    GetComponentProp(n, timerLike, PR_ALPHA);
    EXPECT_EQ(n.GetAsInt(), 255);
}

TEST(PropertyTableTest, OriginalSizeDefaultsToTheSize) {
    TFakeScene scene;
    TKavoControl& c = CreateComponent<TKavoControl>(scene);
    // Width and height differ, so a default taken from the wrong side would show.
    c.SetBounds(0, 0, 30, 40);
    TParamInt n;
    GetComponentProp(n, c, PR_ORIGHEIGHT);
    EXPECT_EQ(n.GetAsInt(), 40);
}

// The special cases of the property routines. Each row acts on a fresh probe standing on the active
// screen beside a control named "box", and checks what can be read afterwards.
struct SpecialCase {
    // Printed with a failure through SCOPED_TRACE, to tell which row it came from.
    const char* what;
    // Both steps also get the scene, since some rows work on its screens and not on the probe.
    std::function<void(TPropProbe&, TFakeScene&)> act;
    std::function<void(TPropProbe&, TFakeScene&)> check;
};

// Reads through a text variable, so the result is the property after conversion to text: a flag
// comes back as "TRUE" or "FALSE".
std::string ReadAsText(const TKavoObject& c, int32_t id) {
    TParamStr v;
    GetComponentProp(v, c, id);
    return v.GetAsStr();
}

// Reads through an integer variable; a style comes back as its bits.
int32_t ReadAsInt(const TKavoObject& c, int32_t id) {
    TParamInt v;
    GetComponentProp(v, c, id);
    return v.GetAsInt();
}

// Rows share nothing, so they can be added or reordered freely. In the row about the low byte, id
// 256 is cut to 0, which is the id of the name, so the name is what comes back.
TEST(ComponentPropsTest, SpecialIds) {
    const SpecialCase cases[] = {
        {"name written and read",
         [](TPropProbe& p, TFakeScene&) { SetComponentProp(p, PR_NAME, *Str("probe")); },
         [](TPropProbe& p, TFakeScene&) { EXPECT_EQ(ReadAsText(p, PR_NAME), "probe"); }},
        {"only the low byte of a read id counts", [](TPropProbe& p, TFakeScene&) { p.SetName("low"); },
         [](TPropProbe& p, TFakeScene&) { EXPECT_EQ(ReadAsText(p, 256), "low"); }},
        {"parent by name", [](TPropProbe& p, TFakeScene&) { SetComponentProp(p, PR_PARENT, *Str("box")); },
         [](TPropProbe& p, TFakeScene&) { EXPECT_EQ(ReadAsText(p, PR_PARENT), "box"); }},
        {"an unknown parent name changes nothing",
         [](TPropProbe& p, TFakeScene&) { SetComponentProp(p, PR_PARENT, *Str("nobody")); },
         [](TPropProbe& p, TFakeScene& s) { EXPECT_EQ(p.GetParent(), &s.Screen(0)); }},
        {"the empty parent name is the active screen",
         [](TPropProbe& p, TFakeScene& s) {
             // The probe starts on screen 0, so it is moved away first; otherwise an ignored write
             // would pass too.
             p.SetParent(&s.Screen(1));
             SetComponentProp(p, PR_PARENT, *Str(""));
         },
         [](TPropProbe& p, TFakeScene& s) { EXPECT_EQ(p.GetParent(), &s.Screen(0)); }},
        {"a screen keeps no parent",
         [](TPropProbe&, TFakeScene& s) { SetComponentProp(s.Screen(1), PR_PARENT, *Str("box")); },
         [](TPropProbe&, TFakeScene& s) {
             // A screen stands at the top: the write leaves its parent null, and a null parent
             // reads as the empty text.
             EXPECT_EQ(s.Screen(1).GetParent(), nullptr);
             EXPECT_EQ(ReadAsText(s.Screen(1), PR_PARENT), "");
         }},
        {"font style from the low four bits",
         [](TPropProbe& p, TFakeScene&) {
             // 21 is 16 + 4 + 1. The 16 lies above the low four bits and is dropped, leaving 5,
             // which is bold with underline.
             SetComponentProp(p, PR_FONTSTYLE, *Int(21));
             // 10 is 8 + 2 and fits into the four bits, so it is read back unchanged.
             SetComponentProp(p, PR_FONTHOVERSTYLE, *Int(10));
         },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(p.fontStyle, (FontStyleSet{FS_BOLD, FS_UNDERLINE}));
             EXPECT_EQ(ReadAsInt(p, PR_FONTSTYLE), 5);
             EXPECT_EQ(ReadAsInt(p, PR_FONTHOVERSTYLE), 10);
         }},
        {"border pieces",
         [](TPropProbe& p, TFakeScene&) {
             // Each of the three writes uses a different accessor and a different piece, 8, 4 and
             // 5, so crossed rows in the table would show.
             SetComponentProp(p, PR_BORDERSOURCEBR, *Str("br.png"));
             SetComponentProp(p, PR_BORDERHALIGNC, *Int(2));
             SetComponentProp(p, PR_BORDERVALIGNR, *Int(1));
         },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(p.sources, (std::map<int, std::string>{{8, "br.png"}}));
             EXPECT_EQ(p.hAligns, (std::map<int, uint8_t>{{4, 2}}));
             EXPECT_EQ(p.vAligns, (std::map<int, uint8_t>{{5, 1}}));
             EXPECT_EQ(ReadAsText(p, PR_BORDERSOURCETC), "piece1");
             // 10 + 7 for the bottom piece; the next line expects 20 + 3 for the left one.
             EXPECT_EQ(ReadAsInt(p, PR_BORDERHALIGNB), 17);
             EXPECT_EQ(ReadAsInt(p, PR_BORDERVALIGNL), 23);
         }},
        {"caret read from the point, writes ignored",
         [](TPropProbe& p, TFakeScene&) {
             SetComponentProp(p, PR_CARETX, *Int(1));
             SetComponentProp(p, PR_CARETY, *Int(1));
             SetComponentProp(p, PR_CARETHEIGHT, *Int(1));
         },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(ReadAsInt(p, PR_CARETX), 7);
             EXPECT_EQ(ReadAsInt(p, PR_CARETY), 9);
             EXPECT_EQ(ReadAsInt(p, PR_CARETHEIGHT), 14);
         }},
        {"appear ids read 0 and cannot be written",
         [](TPropProbe& p, TFakeScene&) {
             // Unlike the read-only ids, which swallow a write, the appear ids raise an error.
             EXPECT_THROW(SetComponentProp(p, PR_APPEARX, *Int(3)), EKavoError);
             try {
                 SetComponentProp(p, PR_APPEARY, *Int(3));
             } catch (const EKavoError& e) {
                 EXPECT_EQ(std::string(e.what()), Cp932("SetPropエラー"));
             }
         },
         [](TPropProbe& p, TFakeScene&) {
             TParamStr v;
             // Filled beforehand, so the "0" must have been put there by the read.
             v.SetAsStr("x");
             GetComponentProp(v, p, PR_APPEARX);
             EXPECT_EQ(v.GetAsStr(), "0");
         }},
        {"parameters are reals",
         [](TPropProbe& p, TFakeScene&) {
             SetComponentProp(p, PR_PARAM1, *Real(0.25L));
             // Given as text to show that a parameter also accepts a value it has to convert. 0.25
             // and 1.5 are exact in binary, which allows the comparison for equality.
             SetComponentProp(p, PR_PARAM3, *Str("1.5"));
         },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(p.params[0], 0.25L);
             EXPECT_EQ(p.params[2], 1.5L);
             TParamFloat v;
             GetComponentProp(v, p, PR_PARAM1);
             EXPECT_EQ(v.GetAsFloat(), 0.25L);
         }},
        {"read-only ids accept writes and keep their value",
         [](TPropProbe& p, TFakeScene&) {
             SetComponentProp(p, PR_PLAYING, *Int(1));
             SetComponentProp(p, PR_COMPOTYPE, *Int(3));
         },
         [](TPropProbe& p, TFakeScene&) {
             // The write of 1 raised nothing and left no trace.
             EXPECT_EQ(ReadAsText(p, PR_PLAYING), "FALSE");
             EXPECT_EQ(ReadAsInt(p, PR_COMPOTYPE), LT_MES);
         }},
        {"handle-key is a flag",
         [](TPropProbe& p, TFakeScene&) { SetComponentProp(p, PR_HANDLEKEY, *Str("TRUE")); },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_TRUE(p.GetHandleKey());
             EXPECT_EQ(ReadAsText(p, PR_HANDLEKEY), "TRUE");
         }},
        {"visible and left convert to the variable's type", [](TPropProbe& p, TFakeScene&) { p.SetLeft(-3); },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(ReadAsText(p, PR_VISIBLE), "TRUE");
             TParamFlag flag;
             GetComponentProp(flag, p, PR_LEFT);
             // Any number other than 0 counts as true when read into a flag, here -3.
             EXPECT_TRUE(flag.GetAsBool());
         }},
        {"the playing handler is a label text",
         [](TPropProbe& p, TFakeScene&) { SetComponentProp(p, PR_ONPLAYING, *Str("page:label")); },
         [](TPropProbe& p, TFakeScene&) { EXPECT_EQ(ReadAsText(p, PR_ONPLAYING), "page:label"); }},
        {"tag and priority are fields",
         [](TPropProbe& p, TFakeScene&) {
             SetComponentProp(p, PR_TAG, *Str("tagged"));
             // The priority is given as text but kept as a number, so the check reads both the
             // field and the property.
             SetComponentProp(p, PR_PRIORITY, *Str("12"));
         },
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_EQ(ReadAsText(p, PR_TAG), "tagged");
             EXPECT_EQ(p.GetPriority(), 12);
             EXPECT_EQ(ReadAsInt(p, PR_PRIORITY), 12);
         }},
        {"ids beyond the table",
         [](TPropProbe& p, TFakeScene&) {
             EXPECT_THROW(SetComponentProp(p, 163, *Int(0)), EKavoError);
             // 255 is the largest id a byte can hold, so both ends of the range beyond the table
             // are tried.
             EXPECT_THROW(SetComponentProp(p, 255, *Int(0)), EKavoError);
         },
         [](TPropProbe& p, TFakeScene&) {
             TParamStr v;
             // A read that raises must leave the variable as it was.
             v.SetAsStr("kept");
             try {
                 GetComponentProp(v, p, 163);
                 // Reached only if the read did not raise; without it a missing error would go
                 // unnoticed.
                 ADD_FAILURE() << "163 was read";
             } catch (const EKavoError& e) {
                 EXPECT_EQ(std::string(e.what()), Cp932("GetPropエラー"));
             }
             EXPECT_EQ(v.GetAsStr(), "kept");
         }},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.what);
        TFakeScene scene;
        // The box has to exist, with its name, before the row acts, because the parent is looked
        // up by name.
        TKavoControl& box = CreateComponent<TKavoControl>(scene);
        box.SetName("box");
        box.SetParent(&scene.Screen(0));
        TPropProbe& probe = CreateComponent<TPropProbe>(scene);
        // Several rows rely on this starting parent: an unknown name must leave the probe on
        // screen 0.
        probe.SetParent(&scene.Screen(0));
        c.act(probe, scene);
        c.check(probe, scene);
    }
}

}  // namespace
}  // namespace kavo
