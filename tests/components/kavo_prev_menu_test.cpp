// The preview menu on a fake scene: items as child pictures with internal names, damaged and missing
// files, the item states with radio and toggle groups, the hit test of disabled items, keys, the hover
// cursor, pictures played once that end (also with nothing to play), and the item pictures referred to
// by handle when the scene or the menu frees them.
#include "components/kavo_prev_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "components/frame_list.h"
#include "files/error.h"
#include "platform/text_encoding.h"
#include "script/param_store.h"
#include "script/run_state.h"
#include "tests/components/picture_scene.h"
#include "tests/support/film_writer.h"
#include "tests/support/prev_menu_writer.h"

namespace kavo {
namespace {

using test::PictureFile;
using test::PictureFrame;
using test::PrevMenuButtonSpec;
using test::PrevMenuSpec;
using test::WritePrevMenu;

// Each picture file is filled with a single colour, so one pixel read from the screen tells which
// of an item's pictures is showing.
constexpr uint32_t kImage = 0x202080, kSelected = 0x20C020, kDisabled = 0x606060, kChoose = 0xC02020;

// Items are placed by x at a shared y of 2; the pictures written for them are 8 pixels wide, so a
// step of 10 leaves a gap of 2 between neighbours. The hover picture is img.vsk in capitals, so
// the preload counts below also check that names differing in case are one file. File names are
// relative to the menu's folder: "img.vsk" becomes "pm\img.vsk".
PrevMenuButtonSpec Item(std::string name, int32_t x, int32_t group = 0) {
    PrevMenuButtonSpec b;
    b.name = std::move(name);
    b.x = x;
    b.y = 2;
    b.image = "img.vsk";
    b.selectedImage = "sel.vsk";
    b.disabledImage = "dis.vsk";
    b.hoverImage = "IMG.VSK";
    b.cursor = "hand.cur";
    b.group = group;
    return b;
}

// The fixture supplies a script store and a folder "pm" of one-colour pictures. A test writes a
// menu file through NewMenu, acts on the menu directly or through Choose, lets time pass with Tick
// and reads the result from the item states, the recorded scene events or the screen.
class PrevMenuTest : public test::PictureSceneTest {
protected:
    PrevMenuTest() : PictureSceneTest(80, 20) {
        ParamMan = &store;
        std::filesystem::create_directory(dir.Path() / "pm");
        auto plain = [](uint32_t colour, int32_t delay = 100) {
            return PictureFile({PictureFrame(8, 8, delay, [colour](int32_t, int32_t) { return colour; })});
        };
        dir.Write("pm/img.vsk", plain(kImage));
        dir.Write("pm/sel.vsk", plain(kSelected));
        dir.Write("pm/dis.vsk", plain(kDisabled));
        dir.Write("pm/choose.vsk", plain(kChoose, 50));
        // The two frames last 20 ms each and differ in colour. It is the one picture here with
        // more than one frame, for choices that must play past a first frame.
        dir.Write("pm/two.vsk",
                  PictureFile({PictureFrame(8, 8, 20, [](int32_t, int32_t) { return kChoose; }),
                               PictureFrame(8, 8, 20, [](int32_t, int32_t) { return kImage; })}));
    }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while the store still exists. What the base class tears down afterwards then finds null
    // instead of a dangling pointer.
    ~PrevMenuTest() override { ParamMan = nullptr; }

    TKavoPrevMenu& NewMenu(std::vector<PrevMenuButtonSpec> buttons, const char* file = "pm\\menu.kpm") {
        PrevMenuSpec layout;
        layout.width = 80;
        layout.height = 12;
        layout.buttons = std::move(buttons);
        std::string onDisk = file;
        // The menu gets the name with its backslash while the file is written with a forward
        // slash, so loading also covers the translation of the separator.
        std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
        dir.Write(onDisk, WritePrevMenu(layout));
        TKavoPrevMenu& menu = CreateComponent<TKavoPrevMenu>(scene);
        // The name, parent and event scripts are set before SetSource, which loads the file and
        // makes the item pictures; their internal names contain the menu's name. The file must
        // already be on disk by then. A second call with the same name overwrites the first menu's
        // file, but that menu has been loaded by then.
        menu.SetName("menu");
        menu.SetParent(root);
        menu.SetOnPlayEnd("end.ksb");
        menu.SetOnSelect("select.ksb");
        menu.SetSource(file);
        return menu;
    }
    // Seven items; 2, 4 and 6 form radio group 1.
    TKavoPrevMenu& RadioMenu() {
        // Item 0 is even but stays outside the group, so the group's first item (2) is not the
        // menu's first and a mix-up of the two would show.
        std::vector<PrevMenuButtonSpec> items;
        for (int i = 0; i < 7; ++i)
            items.push_back(Item("r" + std::to_string(i), i * 10, i % 2 == 0 && i > 0 ? 1 : 0));
        return NewMenu(items);
    }
    // State changes reach the screen only by drawing, hence the redraw before the read. The sample
    // lies one pixel inside the picture's top left corner: for item 2 of the radio menu, at x 20,
    // that is column 21 of the menu. The item's picture must still exist, since the pointer is
    // used unchecked.
    uint32_t ColourOf(const TKavoPrevMenu& menu, int item) {
        Redraw();
        const TKavoPrevImages* picture = menu.Items().Picture(item);
        return Pixel(picture->GetScreenLeft() + 1, picture->GetScreenTop() + 1);
    }
    // The update step: every object, then the scheduled ones freed.
    void Tick(int count = 1) {
        // One tick is 16 ms, so Tick(4) passes 64 ms. The object count is read again at each step
        // because an update may change it, and scheduled objects are freed after the pass so that
        // the indices don't shift under the loop.
        TickGap = 16;
        for (int n = 0; n < count; ++n) {
            for (int i = 0; i < scene.GetObjectCount(); ++i)
                scene.GetObjectAt(i)->Update();
            scene.FreeScrapped();
        }
    }
    // Choose takes no index and acts on the hovered item, so the hover has to be set first.
    void Choose(TKavoPrevMenu& menu, int item) {
        menu.SetHover(item);
        menu.Choose();
    }

    // ParamMan points here for the whole test; the chosen item's name and index are read back
    // through it.
    TParamCollection store;
};

TEST_F(PrevMenuTest, ItemsArePicturesOfTheMenuWithInternalNames) {
    const int before = scene.GetObjectCount();
    // Two items share the name "a" on purpose. The lookup by name gives the first, and the
    // pictures must still get distinct names, which is why those are built from the index.
    TKavoPrevMenu& menu = NewMenu({Item("a", 0), Item("b", 10), Item("a", 20)});
    EXPECT_EQ(menu.GetCompoType(), LT_PREVMENU);
    EXPECT_EQ(menu.GetWidth(), 80);
    EXPECT_EQ(menu.GetHeight(), 12);
    ASSERT_EQ(menu.GetCount(), 3);
    EXPECT_EQ(menu.GetText(), "a\r\nb\r\na");
    EXPECT_EQ(menu.IndexOfItem("a"), 0);
    EXPECT_EQ(menu.IndexOfItem("b"), 1);
    EXPECT_EQ(menu.IndexOfItem("c"), -1);
    // One object for the menu and one for each of the three items.
    EXPECT_EQ(scene.GetObjectCount(), before + 4);
    EXPECT_EQ(menu.Items().PreloadedCount(), 3) << "img.vsk once, whatever its case; sel.vsk, dis.vsk";
    for (int i = 0; i < 3; ++i) {
        const TKavoPrevImages* picture = menu.Items().Picture(i);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetParent(), &menu);
        EXPECT_EQ(picture->GetName(), std::string("\x01menu\x01") + std::to_string(i));
        EXPECT_EQ(picture->GetSource(), "pm\\img.vsk");
        EXPECT_EQ(picture->GetLeft(), i * 10);
        EXPECT_EQ(picture->GetCursor(), "pm\\hand.cur");
        EXPECT_EQ(ColourOf(menu, i), kImage);
    }
    menu.SetHover(1);
    EXPECT_EQ(menu.GetHoverCursor(), "pm\\hand.cur");
    // The menu's own cursor shows once no item is hovered; while item 1 is hovered, the item's
    // cursor takes precedence.
    menu.SetCursor("own.cur");
    menu.SetHover(-1);
    EXPECT_EQ(menu.GetHoverCursor(), "own.cur");

    FreeObject(menu);
    EXPECT_EQ(scene.GetObjectCount(), before) << "the pictures go with the menu";
}

// A film picture is read for the while and the pictures of its image tracks are held instead of its
// own name: each once, a tile track's not, those of a film named by a track too (each film read once, so a
// film naming itself or one that names it back ends), a damaged film nothing.
TEST_F(PrevMenuTest, AFilmPictureHoldsThePicturesOfItsImageTracks) {
    dir.Write("pm/a.vsk", PictureFile({PictureFrame(4, 4, 100, [](int32_t, int32_t) { return kChoose; })}));
    dir.Write("pm/t.vsk", PictureFile({PictureFrame(4, 4, 100, [](int32_t, int32_t) { return kImage; })}));
    auto track = [](uint8_t kind, std::string extra) { return test::TrackOf(kind, 0, 10, std::move(extra)); };
    auto imageOf = [](const char* file) {
        test::ImageRecord record;
        record.fileName = file;
        return test::ImageRecordBytes(record, 108);
    };
    test::TileRecord tile;
    tile.image.fileName = "t.vsk";
    test::FilmFile film;
    // Of these six tracks two bring in pictures: a.vsk, named twice in different case but held
    // once, and inner.KMT, which adds b.vsk. The track naming walk.kmt itself and the one in the
    // inner film naming it back add nothing, nor do the tile and the box.
    film.tracks = {track(TCustomFrameList::kImage, imageOf("a.vsk")),
                   track(TCustomFrameList::kImage, imageOf("A.VSK")),
                   track(TCustomFrameList::kImage, imageOf("walk.kmt")),
                   track(TCustomFrameList::kImage, imageOf("inner.KMT")),
                   track(TCustomFrameList::kTile, test::TileRecordBytes(tile, 108)),
                   track(TCustomFrameList::kBox, test::BoxRecordBytes({}, 108))};
    dir.Write("pm/walk.kmt", test::FilmFileBytes(film));
    dir.Write("pm/b.vsk", PictureFile({PictureFrame(4, 4, 100, [](int32_t, int32_t) { return kImage; })}));
    test::FilmFile inner;
    inner.tracks = {track(TCustomFrameList::kImage, imageOf("b.vsk")),
                    track(TCustomFrameList::kImage, imageOf("WALK.kmt"))};
    dir.Write("pm/inner.KMT", test::FilmFileBytes(inner));
    // This content is no complete film. Preloading must pass over it without an exception, or
    // SetSource in NewMenu would end the test. The hover overlay none.kmt, which is not written at
    // all, covers the missing film.
    dir.Write("pm/bad.kmt", "KavoCinema1x8");
    PrevMenuButtonSpec item = Item("a", 0);
    item.chooseImage = "walk.kmt";
    item.leaveImage = "bad.kmt";
    item.hoverOverlay = "none.kmt";
    TKavoPrevMenu& menu = NewMenu({item});
    EXPECT_EQ(menu.Items().PreloadedCount(), 5)
        << "img.vsk, sel.vsk, dis.vsk, the film's a.vsk and its inner film's b.vsk";
    for (const char* file : {"pm\\a.vsk", "pm\\b.vsk"}) {
        const TVeskItem* held = cache.Find(file);
        ASSERT_NE(held, nullptr) << file << " held after the film read for it went";
        // One owner means that the menu's hold is the one left: neither the second track naming
        // the picture nor the film that was read has kept another.
        EXPECT_EQ(held->OwnerCount(), 1) << file;
    }
    EXPECT_EQ(cache.Find("pm\\t.vsk"), nullptr);
    EXPECT_EQ(cache.Find("pm\\walk.kmt"), nullptr);
    EXPECT_EQ(cache.Find("pm\\inner.KMT"), nullptr);
}

// A film of one image track per name, in that order.
std::string FilmOfImages(const std::vector<std::string>& names) {
    test::FilmFile film;
    for (const std::string& name : names) {
        test::ImageRecord record;
        record.fileName = name;
        film.tracks.push_back(
            test::TrackOf(TCustomFrameList::kImage, 0, 10, test::ImageRecordBytes(record, 108)));
    }
    return test::FilmFileBytes(film);
}

// The failure hooks below capture nothing, so they write to this namespace-level list. Two tests
// share it, and both empty it before they begin.
std::vector<std::string> reports;

// Films are read once per file their names reach, however spelled: a film naming itself through its own
// folder, or a ring of three naming each other in mixed spellings, ends at once, without a word, each
// picture held once.
TEST_F(PrevMenuTest, AFilmIsReadOncePerFileItsNamesReach) {
    reports.clear();
    ReportScriptFailure = [](const std::string& text) { reports.push_back(text); };
    std::filesystem::create_directory(dir.Path() / "pm" / "sub");
    for (const char* picture : {"pm/a.vsk", "pm/r1.vsk", "pm/sub/r2.vsk", "pm/r3.vsk"})
        dir.Write(picture, PictureFile({PictureFrame(4, 4, 100, [](int32_t, int32_t) { return kImage; })}));
    // Gives the preload count of a new menu whose only item plays the film when chosen. Earlier
    // menus stay in the scene, but the count belongs to the new menu's own items.
    auto menuPlaying = [&](const char* film) {
        PrevMenuButtonSpec item = Item("a", 0);
        item.chooseImage = film;
        return NewMenu({item}).Items().PreloadedCount();
    };
    // All five spellings lead back to pm/x.kmt: "..\pm\x.kmt", for one, leaves pm and enters it
    // again. Comparing the names as plain text would miss that, so the count of 4 depends on
    // comparing the files they reach.
    for (const char* self : {".\\x.kmt", "..\\pm\\x.kmt", "X.KMT", ".\\\\x.kmt", "sub\\..\\x.kmt"}) {
        dir.Write("pm/x.kmt", FilmOfImages({"a.vsk", self}));
        EXPECT_EQ(menuPlaying("x.kmt"), 4) << self << ": img.vsk, sel.vsk, dis.vsk and a.vsk";
    }
    // Names count from the folder of the film that holds them. From pm, r1 names sub\R2.kmt; from
    // pm/sub, r2 goes up to r3.KMT; r3 goes through SUB and back to r1, closing the ring. By the
    // same rule r2.vsk is the one in pm/sub.
    dir.Write("pm/r1.kmt", FilmOfImages({"r1.vsk", "sub\\R2.kmt"}));
    dir.Write("pm/sub/r2.kmt", FilmOfImages({"r2.vsk", "..\\.\\r3.KMT"}));
    dir.Write("pm/r3.kmt", FilmOfImages({"r3.vsk", ".\\SUB\\..\\r1.kmt"}));
    EXPECT_EQ(menuPlaying("r1.kmt"), 6) << "the menu's three and one of each film of the ring";
    EXPECT_EQ(reports, std::vector<std::string>{});
    ReportScriptFailure = nullptr;
}

// A chain of distinct films each naming the next, deeper than any project nests them, each also naming
// the first again: every film is read once and every picture held, and nothing is said (a report holds
// the script behind a box where there is a display).
TEST_F(PrevMenuTest, AChainOfFilmsOfAnyDepthIsPreloadedWithoutAWord) {
    reports.clear();
    ReportScriptFailure = [](const std::string& text) { reports.push_back(text); };
    constexpr int kChain = 40;
    for (int i = 0; i < kChain; ++i) {
        const std::string n = std::to_string(i);
        dir.Write("pm/f" + n + ".vsk",
                  PictureFile({PictureFrame(4, 4, 100, [](int32_t, int32_t) { return kImage; })}));
        // Film 0 is named by all 40 films, itself included, and by the item, yet is read once. The
        // last film names no successor, which ends the chain.
        std::vector<std::string> names = {"f" + n + ".vsk", "F0.KMT"};
        if (i + 1 < kChain) names.push_back("f" + std::to_string(i + 1) + ".kmt");
        dir.Write("pm/f" + n + ".kmt", FilmOfImages(names));
    }
    PrevMenuButtonSpec item = Item("a", 0);
    item.chooseImage = "f0.kmt";
    TKavoPrevMenu& menu = NewMenu({item});
    EXPECT_EQ(menu.Items().PreloadedCount(), 3 + kChain);
    // Checking the first and the last picture shows that both ends of the chain were reached and
    // that each has a single owner.
    for (const char* file : {"pm\\f0.vsk", "pm\\f39.vsk"}) {
        const TVeskItem* held = cache.Find(file);
        ASSERT_NE(held, nullptr) << file;
        EXPECT_EQ(held->OwnerCount(), 1) << file;
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
    ReportScriptFailure = nullptr;
}

TEST_F(PrevMenuTest, ADamagedFileLeavesNoItemsAndTheSizeAMissingOneSizeZero) {
    TKavoPrevMenu& menu = NewMenu({Item("a", 0)});
    const int withItems = scene.GetObjectCount();
    dir.Write("pm/bad.kpm", "KavoPrevMenu099");
    // The old items go before the error leaves SetSource: the count is 0 and one object fewer is
    // in the scene. The new name is kept although loading failed, and the size stays that of the
    // previous file.
    EXPECT_THROW(menu.SetSource("pm\\bad.kpm"), EKavoError);
    EXPECT_EQ(menu.GetCount(), 0);
    EXPECT_EQ(menu.GetWidth(), 80);
    EXPECT_EQ(menu.GetSource(), "pm\\bad.kpm");
    EXPECT_EQ(scene.GetObjectCount(), withItems - 1);
    // Unlike a damaged file, a missing one raises nothing; it shows in the size of zero.
    menu.SetSource("pm\\none.kpm");
    EXPECT_EQ(menu.GetWidth(), 0);
    EXPECT_EQ(menu.GetHeight(), 0);
}

TEST_F(PrevMenuTest, RadioGroupsStartWithTheirFirstItemAndMoveOnChoosing) {
    TKavoPrevMenu& menu = RadioMenu();
    EXPECT_TRUE(menu.GetItemSelected(2));
    EXPECT_FALSE(menu.GetItemSelected(4));
    EXPECT_FALSE(menu.GetItemSelected(1)) << "no group";
    EXPECT_EQ(menu.GetItemGroupIndex(4), 1);
    // An index past the last item answers 0, the same as an item without a group.
    EXPECT_EQ(menu.GetItemGroupIndex(9), 0);
    EXPECT_EQ(ColourOf(menu, 2), kSelected);

    Choose(menu, 4);
    EXPECT_TRUE(menu.GetItemSelected(4));
    EXPECT_FALSE(menu.GetItemSelected(2));
    EXPECT_EQ(ColourOf(menu, 2), kImage) << "the first item gives up its look";
    EXPECT_EQ(ColourOf(menu, 4), kSelected);
    EXPECT_EQ(ParamMan->SelStr(), "r4");
    EXPECT_EQ(ParamMan->SelIndex(), 4);
    ASSERT_EQ(scene.EventsWithId(PR_ONSELECT).size(), 1u);
    EXPECT_EQ(scene.EventsWithId(PR_ONSELECT)[0].args, (std::vector<std::string>{"r4", "4"}));

    // The 160 ms let the first choice finish. Clearing the events afterwards makes the empty list
    // below speak for the second choice alone.
    Tick(10);
    scene.events.clear();
    Choose(menu, 4);
    EXPECT_TRUE(scene.events.empty()) << "a chosen radio item does nothing";
    EXPECT_EQ(menu.BusyCount(), 0);

    // Hiding the first visible item of a group without flags moves the selection on.
    TKavoPrevMenu& other = RadioMenu();
    other.SetItemVisible(2, false);
    EXPECT_FALSE(other.GetItemVisible(2));
    EXPECT_FALSE(other.Items().Picture(2)->GetVisible());
    EXPECT_TRUE(other.GetItemSelected(4));
    EXPECT_EQ(ColourOf(other, 4), kSelected);
}

TEST_F(PrevMenuTest, ToggleItemsFlipAndClearEachOther) {
    // A negative group number makes a toggle group: at most one item is selected, and unlike a
    // radio group it may have none.
    TKavoPrevMenu& menu = NewMenu({Item("t0", 0, -2), Item("t1", 10, -2), Item("x", 20)});
    EXPECT_FALSE(menu.GetItemSelected(0)) << "a toggle group starts clear";
    Choose(menu, 0);
    EXPECT_TRUE(menu.GetItemSelected(0));
    Tick(10);
    Choose(menu, 1);
    EXPECT_TRUE(menu.GetItemSelected(1));
    EXPECT_FALSE(menu.GetItemSelected(0));
    Tick(10);
    Choose(menu, 1);
    EXPECT_FALSE(menu.GetItemSelected(1)) << "chosen twice, clear again";
    // Both items are flagged directly, without a choice that would clear the other. The reading
    // then settles it: the first flagged item in order is the selected one.
    menu.SetItemSelected(0, true);
    menu.SetItemSelected(1, true);
    EXPECT_TRUE(menu.GetItemSelected(0));
    EXPECT_FALSE(menu.GetItemSelected(1)) << "only the first flagged item counts";
}

TEST_F(PrevMenuTest, DisabledItemsAreNotHitAndShowTheirPicture) {
    TKavoPrevMenu& menu = NewMenu({Item("a", 0), Item("b", 10)});
    // Item b covers x 10 to 17 and y 2 to 9 of the menu, so the point (12, 4) lies inside it.
    const TPoint onB{menu.GetScreenLeft() + 12, menu.GetScreenTop() + 4};
    EXPECT_EQ(menu.HitTest(onB, ~0u), &menu);
    menu.SetItemEnabled(1, false);
    EXPECT_FALSE(menu.GetItemEnabled(1));
    EXPECT_FALSE(menu.GetItemEnabled(5));
    // The result is null, not the menu: over a disabled item the menu does not count as hit at
    // all. The last check gives the same at x 50, inside the menu's width of 80 but right of b.
    EXPECT_EQ(menu.HitTest(onB, ~0u), nullptr);
    EXPECT_EQ(ColourOf(menu, 1), kDisabled);
    EXPECT_EQ(menu.HitTest({menu.GetScreenLeft() + 50, onB.y}, ~0u), nullptr) << "no item there";
}

TEST_F(PrevMenuTest, ArrowsMoveOverTheVisibleItemsAndWrap) {
    TKavoPrevMenu& menu = NewMenu({Item("a", 0), Item("b", 10), Item("c", 20)});
    menu.SetOnKeyRepeat("key.ksb");
    menu.SetItemVisible(1, false);
    struct Step {
        uint8_t key;
        int32_t hover;
    } steps[] = {{39, 0}, {40, 2}, {39, 0}, {37, 2}, {38, 0}, {38, 2}};
    // Keys 39 and 40 (right, down) go forward, 37 and 38 (left, up) back. With b hidden the stops
    // are 0 and 2: from no hover the first key gives 0, the next 2, then 39 wraps to 0 and 37
    // wraps back to 2. The steps build on each other, so their order matters.
    for (const Step& step : steps) {
        scene.keyRepeat = {step.key};
        menu.DoKeyRepeat();
        EXPECT_EQ(menu.HoverIndex(), step.hover) << int{step.key};
    }
    scene.keyRepeat = {13};
    menu.DoKeyRepeat();
    EXPECT_EQ(scene.EventsWithId(PR_ONSELECT).size(), 1u) << "return chooses";

    // The menu has a key script, so a key event could be recorded here; the empty list shows that
    // the keys stop before that point when no item is visible.
    for (int i = 0; i < 3; ++i)
        menu.SetItemVisible(i, false);
    scene.events.clear();
    scene.keyRepeat = {39};
    menu.DoKeyRepeat();
    EXPECT_TRUE(scene.events.empty()) << "without visible items not even the key event";
}

// As written, Return during a choice restarted its picture with a second count that no end ever took
// back, and the menu froze; the keys wait for the choice like the click.
TEST_F(PrevMenuTest, ReturnDuringAChoiceWaitsForIt) {
    PrevMenuButtonSpec b = Item("c", 0);
    b.chooseImage = "choose.vsk";
    TKavoPrevMenu& menu = NewMenu({b});
    Choose(menu, 0);
    ASSERT_EQ(menu.BusyCount(), 1);
    scene.keyRepeat = {13};
    menu.DoKeyRepeat();
    EXPECT_EQ(menu.BusyCount(), 1);
    // The choose picture lasts 50 ms: three ticks give 48 ms, the fourth 64 ms and the end. A
    // restart by Return would leave the count above 0 here.
    Tick(4);
    EXPECT_EQ(menu.BusyCount(), 0);
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 1u);
}

// A choice whose pictures have nothing to play, or one frame, still ends; so does a two-frame one.
TEST_F(PrevMenuTest, EveryChoiceEnds) {
    // ticksToEnd is the exact tick of the end. The 50 ms frame needs four ticks of 16 ms. Two
    // frames of 20 ms also need four, though three ticks make 48 ms, which fits each frame taking
    // two whole ticks.
    struct Case {
        const char* what;
        PrevMenuButtonSpec item;
        int ticksToEnd;
    } cases[] = {
        {"grouped, no pictures",
         [] {
             PrevMenuButtonSpec b = Item("g", 0, -1);
             b.image = b.selectedImage = "";
             return b;
         }(),
         1},
        {"one frame of 50 ms",
         [] {
             PrevMenuButtonSpec b = Item("c", 0);
             b.chooseImage = "choose.vsk";
             return b;
         }(),
         4},
        {"two frames of 20 ms",
         [] {
             PrevMenuButtonSpec b = Item("t", 0);
             b.chooseImage = "two.vsk";
             return b;
         }(),
         4},
        {"a choose overlay with no frames",
         [] {
             PrevMenuButtonSpec b = Item("o", 0);
             b.chooseOverlay = "none.vsk";
             return b;
         }(),
         1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TKavoPrevMenu& menu = NewMenu({c.item});
        Choose(menu, 0);
        EXPECT_GT(menu.BusyCount(), 0);
        // For a case of one tick this runs none, so the check after it shows that the end is not
        // reported from within Choose; it comes with the first update, even when there is nothing
        // to play.
        Tick(c.ticksToEnd - 1);
        EXPECT_TRUE(scene.EventsWithId(PR_ONPLAYEND).empty());
        Tick(1);
        EXPECT_EQ(menu.BusyCount(), 0);
        ASSERT_EQ(scene.EventsWithId(PR_ONPLAYEND).size(), 1u);
        EXPECT_EQ(scene.EventsWithId(PR_ONPLAYEND)[0].args[0], c.item.name);
        // Menu and events are removed so that the next case counts its own end event alone.
        FreeObject(menu);
        scene.events.clear();
    }
}

TEST_F(PrevMenuTest, AutoScrapSchedulesTheMenuWhenTheChoiceEnds) {
    PrevMenuButtonSpec b = Item("c", 0);
    b.chooseImage = "choose.vsk";
    b.chooseOverlay = "two.vsk";
    const int before = scene.GetObjectCount();
    TKavoPrevMenu& menu = NewMenu({b});
    menu.SetAutoScrap(true);
    Choose(menu, 0);
    // The choose picture and the overlay count separately, and the choice ends when both are
    // through. After the ticks the menu is gone, so its reference must not be used and the checks
    // ask the scene alone. No play-end event is recorded for a menu that scraps itself.
    EXPECT_EQ(menu.BusyCount(), 2);
    Tick(6);
    EXPECT_EQ(scene.GetObjectCount(), before) << "menu, picture and overlay gone, each once";
    EXPECT_TRUE(scene.EventsWithId(PR_ONPLAYEND).empty());
}

TEST_F(PrevMenuTest, PicturesTheSceneFreedAreNeverUsedOrFreedAgain) {
    TKavoPrevMenu& menu = NewMenu({Item("a", 0, 1), Item("b", 10, 1)});
    menu.SetHover(0);
    ASSERT_NE(menu.Items().Picture(0), nullptr);
    // The picture is freed through the scene, behind the menu's back, while its item is hovered.
    // The handle then gives null, and the calls below that disable, hide and leave item 0 must
    // cope with that.
    FreeObject(*menu.Items().Picture(0));
    EXPECT_EQ(menu.Items().Picture(0), nullptr);
    menu.SetItemEnabled(0, false);
    menu.SetItemVisible(0, false);
    menu.SetHover(1);
    menu.Choose();
    Tick(10);
    EXPECT_EQ(menu.BusyCount(), 0);
    const int count = scene.GetObjectCount();
    FreeObject(menu);
    // The two are the menu and the picture of item 1; item 0's picture was gone before the count
    // was taken.
    EXPECT_EQ(scene.GetObjectCount(), count - 2);
}

}  // namespace
}  // namespace kavo
