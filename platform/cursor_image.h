#pragma once
// A mouse pointer's picture as the window shows it: frames of 32-bit pixels, each with the point that
// touches the screen, and for an animated pointer the order and times of its frames.
#include <cstdint>
#include <vector>

namespace kavo::platform {

struct TCursorFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotX = 0;
    int32_t hotY = 0;
    // 0xAARRGGBB, straight alpha, rows top first.
    std::vector<uint32_t> pixels;
};

struct TCursorStep {
    uint32_t frame = 0;
    uint32_t milliseconds = 0;
};

struct TCursorImage {
    std::vector<TCursorFrame> frames;
    // The frames in turn, from the first step again after the last; empty: the first frame stands.
    std::vector<TCursorStep> steps;
};

}  // namespace kavo::platform
