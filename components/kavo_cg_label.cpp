/*
 * Turns text into rows of cell numbers and paints them by copying cells out of the current frame
 * of a glyph sheet. A change of Text or MapText rebuilds lines_ through a TCellTable, UpdateSize
 * derives the control's size from lines_, and Draw reads the same lines_, so no text is parsed
 * while painting. The cell numbers do not depend on the sheet: Draw turns them into a place in the
 * picture, using the glyph size and the width of the frame.
 */
#include "components/kavo_cg_label.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "components/coordinates.h"
#include "files/sjis_case.h"
#include "files/text_lines.h"
#include "graphics/custom_dibx.h"

namespace kavo {
namespace {

// The first cell of each character of MapText, found as a search for the character would find it:
// double-byte characters by their code, single bytes by the first character that starts with them (a
// lead byte left alone at the end of a line matches the first double-byte character it begins).
class TCellTable {
public:
    // Counts one cell per character, not per byte, and the first of two equal characters wins. For
    // a map of A, one double-byte character and A again, A gets cell 0, the double-byte character
    // gets cell 1, both in pairs_ and under its lead byte, and the second A uses up cell 2 without
    // being recorded.
    explicit TCellTable(std::string_view map) {
        firstByte_.fill(-1);
        int32_t cell = 0;
        for (size_t i = 0; i < map.size(); ++cell) {
            const auto b = static_cast<uint8_t>(map[i]);
            if (firstByte_[b] < 0) firstByte_[b] = cell;
            if (IsLeadByte(b) && i + 1 < map.size()) {
                pairs_.try_emplace(Code(b, static_cast<uint8_t>(map[i + 1])), cell);
                i += 2;
            } else {
                ++i;
            }
        }
    }
    // The cells of the characters of one line.
    std::vector<int32_t> Cells(std::string_view line) const {
        // An unknown character still takes an entry, -1, so the characters after it keep their
        // columns and the size of the result is the line's length in characters.
        std::vector<int32_t> cells;
        cells.reserve(line.size());
        for (size_t i = 0; i < line.size();) {
            const auto b = static_cast<uint8_t>(line[i]);
            if (IsLeadByte(b) && i + 1 < line.size()) {
                const auto found = pairs_.find(Code(b, static_cast<uint8_t>(line[i + 1])));
                cells.push_back(found == pairs_.end() ? -1 : found->second);
                i += 2;
            } else {
                cells.push_back(firstByte_[b]);
                ++i;
            }
        }
        return cells;
    }

private:
    static uint16_t Code(uint8_t lead, uint8_t trail) { return static_cast<uint16_t>(lead << 8 | trail); }

    // -1 marks a byte that starts no character of the map. The braces alone would leave 0, which
    // is a valid cell, hence the fill in the constructor.
    std::array<int32_t, 256> firstByte_{};
    std::unordered_map<uint16_t, int32_t> pairs_;
};

}  // namespace

TKavoCGLabel::TKavoCGLabel(TKavoScene* owner) : TKavoControl(owner) {}

TKavoCGLabel::~TKavoCGLabel() {
    // The area is marked while the control still knows its place.
    Invalidate();
}

int32_t TKavoCGLabel::GetOrigWidth() const {
    const TKavoImageData* frame = sheet_.GetFrame(sheet_.FrameIndex);
    TCustomDIBX* surface = frame ? frame->GetSurface() : nullptr;
    return surface ? surface->GetWidth() : 0;
}

int32_t TKavoCGLabel::GetOrigHeight() const {
    const TKavoImageData* frame = sheet_.GetFrame(sheet_.FrameIndex);
    TCustomDIBX* surface = frame ? frame->GetSurface() : nullptr;
    return surface ? surface->GetHeight() : 0;
}

void TKavoCGLabel::SetHAlign(uint8_t value) {
    if (value == hAlign_) return;
    hAlign_ = value;
    Invalidate();
}

void TKavoCGLabel::SetGlyphWidth(int32_t value) {
    // Draw divides by the glyph size, so neither dimension may fall below 1.
    value = std::max(value, 1);
    if (value == glyphWidth_) return;
    glyphWidth_ = value;
    UpdateSize();
}

void TKavoCGLabel::SetGlyphHeight(int32_t value) {
    value = std::max(value, 1);
    if (value == glyphHeight_) return;
    glyphHeight_ = value;
    UpdateSize();
}

void TKavoCGLabel::SetLineSpace(int32_t value) {
    if (value == lineSpace_) return;
    lineSpace_ = value;
    UpdateSize();
}

void TKavoCGLabel::SetText(std::string_view value) {
    if (value == text_) return;
    text_ = value;
    // UpdateSize measures lines_, so the lines have to be rebuilt before it runs.
    BuildLines();
    UpdateSize();
}

void TKavoCGLabel::SetMapText(std::string_view value) {
    if (value == mapText_) return;
    mapText_ = value;
    BuildLines();
    // Repainting is enough here: a new map changes the cell numbers but not how many characters a
    // line has, so the size stands.
    Invalidate();
}

void TKavoCGLabel::SetSource(std::string_view value) {
    if (value == source_) return;
    Invalidate();
    source_ = value;
    sheet_.SetCurrent(-1);
    if (value.empty()) {
        sheet_.Clear();
        return;
    }
    sheet_.LoadImage(value, false);
    if (sheet_.GetCount() > 0) sheet_.SetCurrent(0);
}

void TKavoCGLabel::SetAlpha(int32_t value) {
    if (value == alpha_) return;
    alpha_ = value;
    Invalidate();
}

void TKavoCGLabel::BuildLines() {
    const TCellTable table(mapText_);
    lines_.clear();
    for (const std::string& line : SplitLines(text_))
        lines_.push_back(table.Cells(line));
}

void TKavoCGLabel::UpdateSize() {
    size_t widest = 0;
    for (const auto& line : lines_)
        widest = std::max(widest, line.size());
    const int64_t count = static_cast<int64_t>(lines_.size());
    // The spacing goes between lines only, not after the last. Lines of 3 and 5 characters with 10
    // x 20 glyphs and a spacing of 4 give a width of 50 and a height of 44. The sums are 64-bit
    // and clamped at the end, so long texts cannot overflow.
    int64_t height = count * glyphHeight_;
    if (count > 1) height += int64_t{lineSpace_} * (count - 1);
    SetWidth(ClampToInt32(static_cast<int64_t>(widest) * glyphWidth_));
    SetHeight(ClampToInt32(height));
    // New text can have exactly the size of the old, so the area is marked whether or not the size
    // changed.
    Invalidate();
}

void TKavoCGLabel::Draw() {
    if (GetWidth() == 0 || GetHeight() == 0) return;
    const TKavoImageData* frame = sheet_.GetFrame(sheet_.FrameIndex);
    TCustomDIBX* surface = frame ? frame->GetSurface() : nullptr;
    if (!surface) return;
    const int64_t gw = glyphWidth_, gh = glyphHeight_;
    // Only whole cells count: a sheet 105 wide with glyphs 10 wide has 10 columns, and the 5
    // pixels left over belong to no cell.
    const int64_t cols = surface->GetWidth() / gw, rows = surface->GetHeight() / gh;
    if (cols < 1) return;
    TCustomDIBX* target = GetTargetSurface();
    if (alpha_ > 0 && target) {
        const TRect clip = target->GetClipRect();
        const int64_t cells = cols * rows;
        const int64_t x0 = GetScreenLeft(), width = GetWidth();
        int64_t y = GetScreenTop();
        for (const auto& line : lines_) {
            const int64_t n = static_cast<int64_t>(line.size());
            // Lines and characters outside the clip are stepped over without drawing.
            if (y < clip.Bottom && y + gh > clip.Top) {
                // A line is placed by its own length within the control's width. In a width of 50,
                // three glyphs of 10 start at 0, 10 or 20 for left, centred and right.
                int64_t x = hAlign_ == HA_LEFT     ? x0
                            : hAlign_ == HA_CENTER ? x0 + (width - n * gw) / 2
                                                   : x0 + width - n * gw;
                int64_t first = 0;
                // Skips the glyphs that lie wholly left of the clip. With x at -25, the clip at 0
                // and glyphs 10 wide, two are skipped and drawing starts at -5, so the glyph cut
                // by the edge is still drawn.
                if (x < clip.Left) first = std::min(n, (clip.Left - x) / gw);
                x += first * gw;
                for (int64_t k = first; k < n && x < clip.Right; ++k, x += gw) {
                    const int64_t cell = line[static_cast<size_t>(k)];
                    // Leaves a gap for a character the map lacks (-1) or whose cell lies beyond
                    // the end of the sheet, as when the map is longer than the picture.
                    if (cell < 0 || cell >= cells) continue;
                    // Cells run row by row: with 4 columns of 10 x 20 glyphs, cell 6 is column 2
                    // of row 1, at 20, 20.
                    const TRect source = ClampedBounds(cell % cols * gw, cell / cols * gh, gw, gh);
                    frame->DrawGlyph(*this, static_cast<int32_t>(x), source, static_cast<int32_t>(y));
                }
            }
            y += gh + lineSpace_;
        }
    }
    TKavoControl::Draw();
}

bool TKavoCGLabel::Update() {
    const bool result = TKavoControl::Update();
    // The glyphs are all cut from the same frame, so a step of the sheet's animation marks the
    // whole label.
    if (!result && !GetAniPaused() && sheet_.Animate()) Invalidate();
    return result;
}

void TKavoCGLabel::ReleaseSurfaces() {
    TKavoControl::ReleaseSurfaces();
    sheet_.ReleaseSurfaces();
}

void TKavoCGLabel::RecreateSurfaces() {
    sheet_.RecreateSurfaces();
    TKavoControl::RecreateSurfaces();
}

}  // namespace kavo
