#pragma once
// The 256-entry colour ramp of the fire, from black through dark red and orange to pale yellow,
// indexed by the heat of a cell.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kavo {
namespace fire_palette_detail {

constexpr std::array<uint32_t, 256> MakeFirePalette32() {
    struct Entry {
        int index;
        uint32_t rgb;
    };
    // Channels run linearly between these, truncated.
    constexpr Entry kKeys[] = {{0, 0x000000},   {32, 0x662703},  {112, 0xD56107}, {128, 0xDF7509},
                               {160, 0xF39D0D}, {192, 0xFFC037}, {255, 0xFFE6AF}};
    // Entries that depart from the straight line.
    constexpr Entry kExceptions[] = {
        {113, 0xD66207}, {115, 0xD76507}, {118, 0xD96808}, {119, 0xD96A08}, {123, 0xDC6E08}};

    std::array<uint32_t, 256> palette{};
    for (std::size_t k = 0; k + 1 < std::size(kKeys); ++k) {
        const Entry a = kKeys[k];
        const Entry b = kKeys[k + 1];
        for (int i = a.index; i <= b.index; ++i) {
            uint32_t rgb = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int ca = static_cast<int>((a.rgb >> shift) & 0xFF);
                const int cb = static_cast<int>((b.rgb >> shift) & 0xFF);
                const int c = ca + (cb - ca) * (i - a.index) / (b.index - a.index);
                rgb |= static_cast<uint32_t>(c) << shift;
            }
            palette[i] = rgb;
        }
    }
    for (const Entry& e : kExceptions)
        palette[e.index] = e.rgb;
    return palette;
}

constexpr std::array<uint16_t, 256> To565(const std::array<uint32_t, 256>& rgb) {
    std::array<uint16_t, 256> out{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const uint32_t r = (rgb[i] >> 16) & 0xFF;
        const uint32_t g = (rgb[i] >> 8) & 0xFF;
        const uint32_t b = rgb[i] & 0xFF;
        out[i] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    return out;
}

}  // namespace fire_palette_detail

// 0x00RRGGBB, so that in memory each entry is the bytes blue, green, red, zero.
inline constexpr std::array<uint32_t, 256> FirePalette32 = fire_palette_detail::MakeFirePalette32();

// The same colours as 5-6-5 pixels. A 15-bit display works on a converted copy of its own.
inline constexpr std::array<uint16_t, 256> FirePalette16 = fire_palette_detail::To565(FirePalette32);

}  // namespace kavo
