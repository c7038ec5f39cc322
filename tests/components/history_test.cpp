// The message history over a stand-in for the interpreter's pages: formats, plain and laid-out records,
// the line window of a replay, and a message box's text source with its page and text caches. Texts are
// glyph streams of one character per row; a character of font height h measures h x h.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/history_formats.h"
#include "components/kavo_mes.h"
#include "components/mes_page_link.h"
#include "fake_scene.h"
#include "files/sjis_case.h"
#include "platform/text_encoding.h"
#include "tests/support/glyph_stream_writer.h"

namespace kavo {
namespace {

using test::GlyphStreamStyle;
using test::GlyphStreamWriter;
using test::TFakeScene;

std::string Sj(std::string_view utf8) {
    return platform::Utf8ToCp932(utf8);
}

// A text of pages of rows, one character and a line break each; a page ends with a page break. Page p
// covers the text positions [2 * rows * p, 2 * rows * (p + 1) - 1].
std::string PagedText(int pages, int rows, std::string_view character = "あ") {
    GlyphStreamWriter writer(112);
    writer.Style(GlyphStreamStyle{});
    for (int p = 0; p < pages; ++p)
        for (int r = 0; r < rows; ++r)
            writer.Text(Sj(character), 0).Return(r == rows - 1);
    return writer.Bytes();
}

// The characters of a laid-out page, without its line breaks.
std::string Characters(const TWdPage& page) {
    std::string text = page.GetText();
    std::erase(text, '\0');
    return text;
}

class FakePage : public TMesPageTexts {
public:
    explicit FakePage(std::map<int32_t, std::string> texts) : texts_(std::move(texts)) {}
    const std::string* MessageText(int32_t index) const override {
        const auto it = texts_.find(index);
        return it != texts_.end() ? &it->second : nullptr;
    }

private:
    std::map<int32_t, std::string> texts_;
};

// Page files by lower-case name; a file whose texts are missing cannot be read.
class FakePageLink : public TMesPageLink {
public:
    bool PageExists(std::string_view name) const override { return existing.contains(LowerCaseCp932(name)); }
    const TMesPageTexts* LoadedPage(std::string_view name) const override {
        const auto it = loaded.find(LowerCaseCp932(name));
        return it != loaded.end() ? it->second : nullptr;
    }
    std::unique_ptr<TMesPageTexts> ReadPage(std::string_view name) const override {
        ++reads;
        const auto it = files.find(LowerCaseCp932(name));
        if (it == files.end()) return nullptr;
        return std::make_unique<FakePage>(it->second);
    }
    void AddFile(const std::string& name, std::map<int32_t, std::string> texts) {
        existing.insert(name);
        files[name] = std::move(texts);
    }

    std::set<std::string> existing;
    std::map<std::string, std::map<int32_t, std::string>> files;
    std::map<std::string, const TMesPageTexts*> loaded;
    mutable int reads = 0;
};

class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() {
        MesPageLink = &link;
        HistoryFormatMan = &formats;
        box = &CreateComponent<TKavoMes>(scene);
        box->SetName("mes");
        box->SetWidth(120);
        box->SetHeight(48);
    }
    ~HistoryTest() override {
        MesPageLink = nullptr;
        HistoryFormatMan = nullptr;
    }

    TKavoNewHistory& Default() { return formats.FindFormat("")->History(); }
    // A page of the box shown and left: pending in every format, then recorded.
    void Show(std::string_view page, int32_t command, int32_t start, int32_t end, int32_t pageIndex = 0,
              std::string_view variables = {}) {
        formats.SetPendingMessage(*box, page, command, start, end, pageIndex, variables);
        formats.CommitMessage("mes");
    }
    // A format laid out with font height 20 in a history box 200 x height.
    TKavoNewHistory& LaidOut(int32_t height, int32_t lineSpace) {
        TKavoHistoryFormat& format = formats.GetOrAddFormat("log");
        format.Layout = {20, 0, 0, 200, height, lineSpace};
        return format.History();
    }

    FakePageLink link;
    TKavoHistoryFormatManager formats;
    TFakeScene scene;
    TKavoMes* box = nullptr;
};

TEST_F(HistoryTest, FormatsAreFoundByExactNameAndResetToTheDefaultOne) {
    TKavoHistoryFormat* standard = formats.FindFormat("");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(formats.GetCount(), 1);
    EXPECT_EQ(formats.FindFormat("log"), nullptr);
    TKavoHistoryFormat& log = formats.GetOrAddFormat("log");
    EXPECT_EQ(&formats.GetOrAddFormat("log"), &log);
    EXPECT_EQ(formats.FindFormat("LOG"), nullptr) << "format names are compared exactly";
    EXPECT_EQ(formats.GetCount(), 2);

    log.Layout = {20, 1, 2, 200, 400, 10};
    log.History().MaxCount = 7;
    link.AddFile("a.ksb", {{0, PagedText(1, 1)}});
    Show("a.ksb", 0, 0, 1);
    EXPECT_EQ(log.History().GetCount(), 30);
    EXPECT_EQ(standard->History().GetCount(), 1);
    formats.ClearHistories();
    EXPECT_EQ(log.History().GetCount(), 0);
    EXPECT_EQ(standard->History().GetCount(), 0);
    EXPECT_EQ(log.Layout[TKavoHistoryFormat::kHeight], 400) << "clearing the records keeps the layout";
    EXPECT_EQ(log.History().MaxCount, 7);

    formats.Clear();
    EXPECT_EQ(formats.GetCount(), 1);
    EXPECT_EQ(formats.FindFormat("log"), nullptr);
    EXPECT_NE(formats.FindFormat(""), nullptr);
}

TEST_F(HistoryTest, PlainRecordsKeepTheLastMaxCountPagesAndStoreEachNameOnce) {
    Default().MaxCount = 3;
    const char* names[] = {"Start.ksb", "START.KSB", "start.ksb", "next.ksb", "next.ksb"};
    for (int i = 0; i < 5; ++i)
        Show(names[i], 3, 0, 9, i);
    const THistoryOldDataList& plain = Default().PlainEntries();
    ASSERT_EQ(plain.Count(), 3);
    EXPECT_EQ(Default().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plain.Entry(i).pageIndex, i + 2);
        EXPECT_EQ(plain.Entry(i).width, 120);
        EXPECT_EQ(plain.Entry(i).height, 48);
    }
    // The first two kept relied on the name of the entries dropped before them.
    EXPECT_EQ(plain.Entry(0).pageName, "Start.ksb");
    EXPECT_EQ(plain.GetPageName(0), "Start.ksb");
    EXPECT_EQ(plain.Entry(1).pageName, "next.ksb");
    EXPECT_EQ(plain.Entry(2).pageName, "");
    EXPECT_EQ(plain.GetPageName(2), "next.ksb");

    // Only the box that set the page records it, once.
    formats.SetPendingMessage(*box, "x.ksb", 0, 0, 0, 0, {});
    formats.CommitMessage("other");
    EXPECT_TRUE(Default().HasPending());
    formats.CommitMessage("mes");
    formats.CommitMessage("mes");
    EXPECT_EQ(plain.Count(), 3);
    EXPECT_EQ(plain.GetPageName(2), "x.ksb");
}

// A font height without a width is no layout: the page must be recorded with its own box size and page
// index, not with those of the message before.
TEST_F(HistoryTest, AFormatWithOnlyAFontHeightRecordsEachPagesOwnIndexAndSize) {
    TKavoHistoryFormat& format = formats.GetOrAddFormat("tall");
    format.Layout = {20, 0, 0, 0, 0, 0};
    Show("a.ksb", 1, 0, 5, 4);
    box->SetWidth(90);
    Show("a.ksb", 1, 6, 9, 5);
    const THistoryOldDataList& plain = format.History().PlainEntries();
    ASSERT_EQ(plain.Count(), 2);
    EXPECT_EQ(plain.Entry(0).pageIndex, 4);
    EXPECT_EQ(plain.Entry(1).pageIndex, 5);
    EXPECT_EQ(plain.Entry(1).width, 90);
}

// Pages of five rows of 20 pixels with 10 between rows are 140 high: with the line space each takes 150,
// and two fit a history box of 400.
TEST_F(HistoryTest, LaidOutPagesAreGroupedIntoEntriesThatFitTheHistoryBox) {
    TKavoNewHistory& log = LaidOut(400, 10);
    link.AddFile("a.ksb", {{2, PagedText(5, 5)}});
    for (int p = 0; p < 5; ++p) {
        Show("a.ksb", 2, 10 * p, 10 * p + 9, p, "v=" + std::to_string(p));
        EXPECT_EQ(log.GetCount(), 150 * (p + 1));
    }
    const TKavoHistDataList& entries = log.Entries();
    ASSERT_EQ(entries.Count(), 3);
    EXPECT_EQ(entries.Entry(0).Count(), 2);
    EXPECT_EQ(entries.Entry(2).Count(), 1);
    const TKavoHistData::TLine& line = entries.Entry(1).Line(1);
    EXPECT_EQ(line.start, 30);
    EXPECT_EQ(line.end, 39);
    EXPECT_EQ(line.height, 150);
    EXPECT_EQ(line.variables, "v=3");
    EXPECT_EQ(entries.Entry(1).GetPageName(1), "a.ksb");
    EXPECT_EQ(line.pageName, "") << "the same page's name is stored once per entry";
    EXPECT_EQ(Default().GetCount(), 5) << "the default format records plain entries meanwhile";

    // The maximum counts entries: a sixth page fills the third, then the first goes.
    log.MaxCount = 2;
    Show("a.ksb", 2, 40, 49, 4);
    EXPECT_EQ(entries.Count(), 2);
    EXPECT_EQ(log.GetCount(), 600);
}

// The layout keeps the text of the last command it read; a page loaded again (here at the very address
// of the freed one) holds another text, which must be read anew.
TEST_F(HistoryTest, APageLoadedAgainIsReadAgainEvenAtTheSameAddress) {
    TKavoNewHistory& log = LaidOut(1000, 10);
    link.existing.insert("a.ksb");
    std::optional<FakePage> page;
    page.emplace(std::map<int32_t, std::string>{{0, PagedText(1, 1)}});
    const FakePage* address = &*page;
    link.loaded["a.ksb"] = address;
    Show("a.ksb", 0, 0, 1);
    page.emplace(std::map<int32_t, std::string>{{0, PagedText(1, 3)}});
    ASSERT_EQ(&*page, address);
    Show("a.ksb", 0, 0, 5);
    ASSERT_EQ(log.Entries().Count(), 1);
    EXPECT_EQ(log.Entries().Entry(0).Line(0).height, 30);
    EXPECT_EQ(log.Entries().Entry(0).Line(1).height, 90) << "three rows of the new text";
    EXPECT_EQ(link.reads, 0) << "the interpreter's loaded page is used";
}

TEST_F(HistoryTest, PagesThatCannotBeReadRecordNothing) {
    TKavoNewHistory& log = LaidOut(1000, 10);
    struct Case {
        const char* what;
        bool exists;
        std::map<int32_t, std::string> texts;
        bool readable;
        bool staysPending;
    } cases[] = {
        {"no page file", false, {}, true, false},
        {"a file that cannot be read", true, {}, false, false},
        {"a damaged text", true, {{0, "QrWord112\x05"}}, true, false},
        {"no message command at the index", true, {{1, PagedText(1, 1)}}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link = FakePageLink();
        if (c.exists) link.existing.insert("a.ksb");
        if (c.readable) link.files["a.ksb"] = c.texts;
        formats.ClearHistories();
        formats.SetPendingMessage(*box, "a.ksb", 0, 0, 1, 0, {});
        formats.CommitMessage("mes");
        EXPECT_EQ(log.GetCount(), 0);
        EXPECT_EQ(log.HasPending(), c.staysPending);
    }
}

TEST_F(HistoryTest, CountsAreSummedIn64BitsAndAnsweredSaturated) {
    TKavoNewHistory& log = LaidOut(400, INT32_MAX);
    link.AddFile("a.ksb", {{0, PagedText(2, 1)}});
    Show("a.ksb", 0, 0, 1);
    Show("a.ksb", 0, 2, 3);
    EXPECT_EQ(log.Count64(), 2 * int64_t{INT32_MAX});
    EXPECT_EQ(log.GetCount(), INT32_MAX);
}

// Entries of lines 100 + 50, 150 and 60 + 60 pixels: the lines that cover a window and the offset of the
// first one above it.
TEST(HistoryLinesTest, AWindowTakesTheLinesThatCoverIt) {
    TKavoHistDataList list;
    for (const std::vector<int32_t>& heights : {std::vector<int32_t>{100, 50}, {150}, {60, 60}}) {
        TKavoHistData& entry = list.Add();
        for (int32_t h : heights)
            entry.AddLine(list.Count() == 2 ? "b.ksb" : "a.ksb", list.Count(), 0, -1, h, {});
    }
    ASSERT_EQ(list.TotalHeight(), 420);
    struct Case {
        int64_t start, length;
        std::vector<int32_t> heights;  // of the lines taken
        int32_t offset;
    } cases[] = {
        {0, 1, {100}, 0},
        {120, 100, {50, 150}, -20},
        {150, 270, {150, 60, 60}, 0},
        {419, 1000, {60}, -59},
        {420, 5, {}, 0},
        {int64_t{INT32_MAX} - 10, 100, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.length);
        TKavoHistData target;
        int32_t offset = 7;
        list.SelectLines(c.start, c.length, offset, target);
        std::vector<int32_t> heights;
        for (int i = 0; i < target.Count(); ++i)
            heights.push_back(target.Line(i).height);
        EXPECT_EQ(heights, c.heights);
        EXPECT_EQ(offset, c.offset);
    }
    // Names come resolved, and stored once in the target.
    TKavoHistData target;
    int32_t offset = 0;
    list.SelectLines(100, 300, offset, target);
    ASSERT_EQ(target.Count(), 4);
    EXPECT_EQ(target.GetPageName(0), "a.ksb");
    EXPECT_EQ(target.GetPageName(1), "b.ksb");
    EXPECT_EQ(target.Line(2).pageName, "a.ksb");
    EXPECT_EQ(target.Line(3).pageName, "");
}

TEST_F(HistoryTest, TheBoxCacheKeepsFourPagesAndSixteenTextsLeastRecentlyUsedOut) {
    std::map<int32_t, std::string> texts;
    for (int32_t i = 0; i < 17; ++i)
        texts[i] = PagedText(1, 1);
    for (const char* name : {"a.ksb", "b.ksb", "c.ksb", "d.ksb", "e.ksb"})
        link.AddFile(name, texts);
    TMesDataCacheList cache;
    for (const char* name : {"a.ksb", "b.ksb", "c.ksb", "d.ksb", "A.KSB", "e.ksb"})
        ASSERT_NE(cache.GetDocument(name, 0), nullptr) << name;
    EXPECT_EQ(link.reads, 5);
    std::vector<std::string> names;
    for (const auto& page : cache.Pages())
        names.push_back(page->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"e.ksb", "a.ksb", "d.ksb", "c.ksb"}));
    cache.GetDocument("b.ksb", 0);
    EXPECT_EQ(link.reads, 6) << "b was evicted";

    for (int32_t i = 0; i < 17; ++i)
        cache.GetDocument("b.ksb", i == 16 ? 0 : i);
    TQrWord* first = cache.GetDocument("b.ksb", 0);
    cache.GetDocument("b.ksb", 16);
    const auto& words = cache.Pages().front()->Words;
    ASSERT_EQ(words.size(), 16u);
    EXPECT_EQ(words.front()->Command, 16);
    EXPECT_EQ(words[1]->Document.get(), first);
    for (const auto& word : words)
        EXPECT_NE(word->Command, 1) << "the least recently used text went";

    EXPECT_EQ(cache.GetDocument("b.ksb", 17), nullptr) << "no message command there";
    EXPECT_EQ(cache.GetDocument("gone.ksb", 0), nullptr);
    link.AddFile("bad.ksb", {{0, "QrWord112\x05"}});
    EXPECT_EQ(cache.GetDocument("bad.ksb", 0), nullptr) << "a damaged text shows nothing";
}

// The message command names its page and command before the box begins the new text: the page still
// shown is the old text's and must not be recorded again under the new command.
TEST_F(HistoryTest, ANewTextWithoutPagesRecordsTheOldPageOnce) {
    link.AddFile("a.ksb", {{1, PagedText(1, 1)}});
    box->SourceKind = TKavoMes::kFromRecordingCommand;
    box->SourcePage = "a.ksb";
    box->SourceCommand = 1;
    box->MesData->Lines().AddLine("a.ksb", 1, 0, -1, 0, {});
    box->BeginText(false);
    box->SetIndex(0);
    ASSERT_TRUE(Default().HasPending());

    box->SourceCommand = 2;
    box->MesData->ClearLines();
    box->MesData->Lines().AddLine("a.ksb", 2, 0, -1, 0, {});
    box->BeginText(false);
    EXPECT_EQ(box->GetCount(), 0);
    box->SetText("");
    const THistoryOldDataList& plain = Default().PlainEntries();
    ASSERT_EQ(plain.Count(), 1);
    EXPECT_EQ(plain.Entry(0).command, 1);
}

// Plain entries stacked on one page, by laid-out height or by box height; an entry whose page its text
// no longer lays out to is left out.
TEST_F(HistoryTest, PlainEntriesAreStackedOnOnePage) {
    link.AddFile("a.ksb", {{0, PagedText(2, 2)}});
    TKavoNewMesData data;
    TQrWord document;
    document.fontSize = 20;
    document.width = 200;
    document.height = 100;
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack);
        data.ClearPlainEntries();
        data.AddPlainEntry("a.ksb", 0, 1, 200, 70);
        data.AddPlainEntry("a.ksb", 0, 9, 200, 70);
        data.AddPlainEntry("a.ksb", 0, 0, 200, 70);
        std::vector<std::unique_ptr<TWdPage>> pages;
        data.BuildPages(document, pages, pack, 0);
        ASSERT_EQ(pages.size(), 1u);
        std::vector<int32_t> tops;
        for (int r = 0; r < pages[0]->GetChildCount(); ++r)
            tops.push_back(pages[0]->GetChild(r)->Y());
        EXPECT_EQ(tops, pack ? (std::vector<int32_t>{0, 20, 40, 60}) : (std::vector<int32_t>{0, 20, 70, 90}));
        EXPECT_EQ(document.width, 200);
        EXPECT_EQ(document.height, 100);
        pages.clear();
    }
}

// Ranges read from records are cut to the text they point into.
TEST_F(HistoryTest, RecordedRangesAreCutToTheText) {
    link.AddFile("a.ksb", {{0, PagedText(1, 3)}});
    struct Case {
        int32_t start, end;
        size_t characters;
    } cases[] = {{-5, 1000, 3}, {2, -7, 2}, {100, -1, 0}, {4, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        box->MesData->ClearLines();
        box->MesData->Lines().AddLine("a.ksb", 0, c.start, c.end, 0, {});
        box->BeginText(false);
        box->SetIndex(0);
        EXPECT_EQ(box->GetCount() > 0 ? Characters(*box->ShownPage()).size() / 2 : 0, c.characters);
    }
}

// A plain replay shows the history, not the message command's text the box still had; the page shown
// queues one play-start event.
TEST_F(HistoryTest, APlainReplayReplacesTheMessageAndStartsOnce) {
    link.AddFile("a.ksb", {{0, PagedText(3, 1, "x")}, {1, PagedText(1, 1, "y")}});
    box->SetOnPlayStart("h.ksb");
    box->MesData->Lines().AddLine("a.ksb", 1, 0, -1, 0, {});
    box->BeginText(false);
    box->SetIndex(0);
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_EQ(Characters(*box->ShownPage()), "y");
    scene.events.clear();

    for (int i = 0; i < 3; ++i)
        Show("a.ksb", 0, 0, -1, i);
    Default().ReplayHistory(1, 2, *box);
    EXPECT_EQ(box->SourceKind, TKavoMes::kFromHistory);
    ASSERT_EQ(box->GetCount(), 1);
    EXPECT_EQ(box->GetIndex(), 0);
    EXPECT_EQ(Characters(*box->ShownPage()), "xx");
    EXPECT_EQ(scene.EventsWithId(PR_ONPLAYSTART).size(), 1u);
}

}  // namespace
}  // namespace kavo
