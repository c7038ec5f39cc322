// A message command's text from arbitrary bytes, shown in a message box page by page, recorded into a
// format laid out from the first bytes and into the plain default format, and replayed into the box at
// windows the remaining bytes choose. The text is the raw bytes, or (first bit set) a glyph stream built
// from them: characters, line and page breaks, variables. Glyphs come from the fake rasteriser.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "components/history_formats.h"
#include "components/kavo_mes.h"
#include "components/mes_page_link.h"
#include "graphics/font_pixel_manager.h"
#include "tests/support/fake_font_rasterizer.h"
#include "script/run_state.h"
#include "tests/support/glyph_stream_writer.h"

namespace {

// Holds one text as the only command of a page. TFuzzLink lends out or builds such pages, and the
// entry point hangs the link and a format manager on globals, lets a box read its message through
// them, and then works through three-byte actions that page, restart, replay, tick or commit.
class TFuzzPage final : public kavo::TMesPageTexts {
public:
    explicit TFuzzPage(std::string text) : text_(std::move(text)) {}
    // Any index but 0 gives null, so a line recorded for command 1 finds its page but no text.
    const std::string* MessageText(int32_t index) const override { return index == 0 ? &text_ : nullptr; }

private:
    std::string text_;
};

// One page file, "p.ksb", whose command 0 holds the text; "gone.ksb" exists but cannot be read.
class TFuzzLink final : public kavo::TMesPageLink {
public:
    bool PageExists(std::string_view name) const override { return name == "p.ksb" || name == "gone.ksb"; }
    const kavo::TMesPageTexts* LoadedPage(std::string_view name) const override {
        return name == "p.ksb" && loaded ? page.get() : nullptr;
    }
    // Hands the caller a fresh page of its own, while LoadedPage lends the one the link keeps.
    std::unique_ptr<kavo::TMesPageTexts> ReadPage(std::string_view name) const override {
        return name == "p.ksb" ? std::make_unique<TFuzzPage>(text) : nullptr;
    }

    std::string text;
    std::unique_ptr<TFuzzPage> page;
    bool loaded = false;
};

// Each byte adds one element, chosen by its value modulo 8; 4 to 7 give a letter. Byte 12, for
// instance, leaves 4 and becomes 'm', since 12 % 26 is 12.
std::string BuiltText(const uint8_t* data, size_t size) {
    kavo::test::GlyphStreamWriter writer(112);
    writer.Style(kavo::test::GlyphStreamStyle{});
    for (size_t i = 0; i < size; ++i) {
        switch (data[i] % 8) {
            case 0:
                writer.Return(false);
                break;
            case 1:
                writer.Return(true);
                break;
            case 2:
                writer.Var(0, "v");
                break;
            case 3:
                writer.Char(0x82A0, 0);
                break;
            default:
                writer.Char(static_cast<uint16_t>('a' + data[i] % 26), 0);
                break;
        }
    }
    return writer.Bytes();
}

// The first byte is the low one and the cast carries the sign: FF FF gives -1, 00 80 gives -32768.
int32_t Signed(uint8_t a, uint8_t b) {
    return static_cast<int16_t>(a | b << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static kavo::platform::TFakeFontRasterizer fake;
    // Runs on the first input only; the rasteriser is static too, so the pointer the cache holds
    // outlives each call.
    static const bool installed = (kavo::FontPixelMan().SetRasterizer(&fake), true);
    (void)installed;

    TFuzzLink link;
    // A text of a few pages is enough to group, drop and window the records.
    const size_t textLength = std::min<size_t>((size - 8) * (data[7] % 4 + 1) / 5, 48);
    // With 108 bytes and data[7] % 4 == 1 the text takes 100 * 2 / 5 = 40 bytes, and the actions
    // start at byte 48.
    link.text = (data[0] & 1) != 0 ? BuiltText(data + 8, textLength)
                                   : std::string(reinterpret_cast<const char*>(data + 8), textLength);
    link.page = std::make_unique<TFuzzPage>(link.text);
    link.loaded = (data[0] & 2) != 0;
    kavo::MesPageLink = &link;
    kavo::TKavoHistoryFormatManager formats;
    kavo::HistoryFormatMan = &formats;

    kavo::TKavoHistoryFormat& log = formats.GetOrAddFormat("log");
    // data[2] supplies two independent choices of 0 to 2: 7 gives 1 and 2. The last value runs
    // from -32 to 31.
    log.Layout = {data[1] % 40, data[2] % 3, data[2] / 3 % 3,
                  data[3],      data[4],     static_cast<int8_t>(data[5]) / 4};
    log.History().MaxCount = data[6] % 5;
    formats.FindFormat("")->History().MaxCount = data[6] / 5 % 4;

    {
        kavo::TKavoMes box(nullptr);
        box.SetName("mes");
        // The added 1 keeps both sides within 1 to 128, never zero.
        box.SetWidth(data[3] / 2 + 1);
        box.SetHeight(data[4] / 2 + 1);
        box.SetFontHeight(data[1] % 24 + 1);
        box.SetOnPlayStart("x");
        box.SourceKind = kavo::TKavoMes::kFromRecordingCommand;
        box.SourcePage = "p.ksb";
        box.SourceCommand = 0;
        box.MesData->Lines().AddLine("p.ksb", 0, 0, -1, 0, {});
        box.BeginText(false);
        box.SetIndex(0);

        // At most 20 actions run, and an incomplete last triple is dropped.
        const size_t end = std::min(size, 8 + textLength + 3 * 20);
        for (size_t at = 8 + textLength; at + 2 < end; at += 3) {
            const uint8_t action = data[at];
            switch (action % 6) {
                case 0:
                    box.SetIndex(box.GetIndex() + 1);
                    break;
                case 1:
                    box.SetText("");
                    box.SourceKind = kavo::TKavoMes::kFromRecordingCommand;
                    box.MesData->ClearLines();
                    // The action byte's higher bits pick the page and the command: 25 selects this
                    // case, then "gone.ksb" and command 1.
                    box.MesData->Lines().AddLine((action & 8) != 0 ? "gone.ksb" : "p.ksb", action / 16 % 2, 0,
                                                 -1, 0, {});
                    box.BeginText(false);
                    box.SetIndex(0);
                    break;
                case 2: {
                    kavo::TKavoHistoryFormat& format = (action & 8) != 0 ? log : *formats.FindFormat("");
                    box.PackEntries = (action & 16) != 0;
                    // The same two bytes in both orders give the window: 1 and 0 become 1 and 256.
                    format.History().ReplayHistory(Signed(data[at + 1], data[at + 2]),
                                                   Signed(data[at + 2], data[at + 1]), box);
                    break;
                }
                case 3:
                    kavo::TickGap = action / 6;
                    box.Update();
                    break;
                case 4:
                    link.loaded = !link.loaded;
                    // The old page is destroyed here, so a pointer LoadedPage returned earlier no
                    // longer holds.
                    if ((action & 8) != 0) link.page = std::make_unique<TFuzzPage>(link.text);
                    break;
                default:
                    formats.CommitMessage("mes");
                    (void)log.History().GetCount();
                    break;
            }
        }
        box.SetText("");
    }
    // The globals point at locals of this call, so they are cleared before returning, after the
    // inner block has already destroyed the box.
    kavo::HistoryFormatMan = nullptr;
    kavo::MesPageLink = nullptr;
    kavo::TickGap = 0;
    return 0;
}
