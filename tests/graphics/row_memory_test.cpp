// The memory a page makes its rows in: taken by what the page needs, kept for the pages to come, and
// let go whole when a long text is.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/row_memory.h"
#include "graphics/wd_text_glyphs.h"
#include "tests/graphics/rich_text_fixture.h"

namespace kavo {
namespace {

using test::Sj;

// Asks the memory for bytes in pieces of 40, aligned to 8 (none padded).
void Fill(TRowMemory& memory, size_t bytes) {
    for (size_t taken = 0; taken < bytes; taken += 40)
        static_cast<void>(memory.allocate(40, 8));
}

TEST(RowMemory, TheFirstChunkHoldsWhatThePageExpects) {
    for (const size_t bytes : {1000, 3000, 9000, 20000, 70000}) {
        SCOPED_TRACE(bytes);
        TRowMemory memory(bytes);
        Fill(memory, bytes);
        EXPECT_EQ(memory.Used(), bytes);
        // A chunk kept from earlier pages may be an eighth larger; the chunk's head and a step of 64 bytes.
        EXPECT_LE(memory.Held(), bytes + bytes / 8 + 80);
    }
}

// What a page's rows need: the rows, their lists of glyphs and their slices.
size_t RowsNeed(const TWdPage& page) {
    size_t need = 0;
    for (int r = 0; r < page.GetChildCount(); ++r) {
        const TWdGlyph& row = *page.GetChild(r);
        need += sizeof(TWdRow) + static_cast<size_t>(row.GetChildCount()) * sizeof(TWdGlyph*);
        for (int g = 0; g < row.GetChildCount(); ++g)
            if (row.GetChild(g)->GetKind() == kGlyphKindSlice) need += sizeof(TWdCharSlice);
    }
    return need;
}

// A long text in pages: each page, but the first (which expects nothing) and the last (which expects a
// whole page), holds about what its rows need. Beyond it: the row that found no room and went on to the
// next page, the heads of the blocks and chunks, and the room a list was given before it knew.
TEST(RowMemory, APageHoldsAboutWhatItsRowsNeed) {
    std::string letters;
    for (int i = 0; letters.size() < 40000; ++i) {
        letters += static_cast<char>('a' + i % 26);
        if (i % 10 == 9) letters += ' ';
    }
    std::string mixed;
    while (mixed.size() < 40000)
        mixed +=
            Sj("吾輩は猫である。名前はまだ無い。<B>どこで生れたか</B>とんと見当がつかぬ。"
               "<FONT SIZE=24 COLOR=#FF8000>何でも</FONT>薄暗いじめじめした所で泣いていた。"
               "<RUBY VALUE=\"にんげん\">人間</RUBY>というものを見た。Some English words, too.<BR>");
    struct Case {
        const char* name;
        const std::string& text;
        int32_t width, height, fontSize;
    } cases[] = {{"letters", letters, 800, 200, 16}, {"mixed", mixed, 640, 480, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQrWord document;
        document.width = c.width;
        document.height = c.height;
        document.fontSize = c.fontSize;
        document.lineSpacing = 4;
        document.ParseTags({c.text});
        std::vector<std::unique_ptr<TWdPage>> pages;
        document.Layout(pages, 0, -1);
        ASSERT_GT(pages.size(), 20u);
        size_t need = 0, held = 0;
        for (size_t p = 1; p + 1 < pages.size(); ++p) {
            SCOPED_TRACE(p);
            const size_t pageNeed = RowsNeed(*pages[p]);
            const size_t pageHeld = pages[p]->RowMemoryHeld();
            EXPECT_LE(pageHeld, pageNeed + pageNeed / 2);
            need += pageNeed;
            held += pageHeld;
        }
        EXPECT_LE(held, need + need / 4);
    }
}

// The texts of the pages' rows, slices read as their characters.
std::vector<std::vector<std::string>> RowTexts(const std::vector<std::unique_ptr<TWdPage>>& pages) {
    std::vector<std::vector<std::string>> texts;
    for (const auto& page : pages) {
        texts.emplace_back();
        for (int r = 0; r < page->GetChildCount(); ++r)
            texts.back().push_back(page->GetChild(r)->GetText());
    }
    return texts;
}

// The slices are the page's, made in its memory: a page taking the rows of others takes their slices and
// memory along, and the rows read their characters once the pages laid out are gone.
TEST(RowMemory, RowsTakenByAnotherPageBringTheirSlices) {
    TQrWord document;
    document.compactFrom = 0;
    document.width = 48;
    document.height = 24;
    document.fontSize = 12;
    document.ParseTags({"abcd efgh ijkl mnop"});
    auto laidOut = std::make_unique<std::vector<std::unique_ptr<TWdPage>>>();
    document.Layout(*laidOut, 0, -1);
    ASSERT_EQ(RowTexts(*laidOut), (test::PageTexts{{"abcd ", "efgh "}, {"ijkl ", "mnop"}}));
    ASSERT_EQ(laidOut->at(0)->GetChild(0)->GetChild(0)->GetKind(), kGlyphKindSlice);
    std::vector<std::unique_ptr<TWdPage>> pages;
    pages.push_back(std::make_unique<TWdPage>(document));
    int64_t y = 0;
    for (const auto& page : *laidOut)
        y = pages[0]->TakeRows(*page, y, y);
    laidOut.reset();
    EXPECT_EQ(RowTexts(pages), (test::PageTexts{{"abcd ", "efgh ", "ijkl ", "mnop"}}));
    EXPECT_EQ(y, 48);
}

TEST(RowMemory, ChunksAreKeptUntilMoreThanIsKeptGoesBackAtOnce) {
    // A message's pages: their chunks are kept for the next message's.
    {
        std::vector<std::unique_ptr<TRowMemory>> pages;
        for (int p = 0; p < 10; ++p) {
            pages.push_back(std::make_unique<TRowMemory>(4000));
            Fill(*pages.back(), 4000);
        }
    }
    EXPECT_GT(TRowMemory::KeptBytes(), 0u);
    // A long text's pages, 2 MB of them: nothing is kept, those kept before included, as they would keep
    // the heap from shrinking.
    {
        std::vector<std::unique_ptr<TRowMemory>> pages;
        for (int p = 0; p < 500; ++p) {
            pages.push_back(std::make_unique<TRowMemory>(4000));
            Fill(*pages.back(), 4000);
        }
    }
    EXPECT_EQ(TRowMemory::KeptBytes(), 0u);
    // The long text gone, the next message's pages are kept again.
    {
        TRowMemory page(4000);
        Fill(page, 4000);
    }
    EXPECT_GT(TRowMemory::KeptBytes(), 0u);
}

}  // namespace
}  // namespace kavo
