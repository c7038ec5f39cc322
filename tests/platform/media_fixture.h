#pragma once
// A media library of its own for each test, with no sound output: the test drives the decoding and reads
// the mixed samples itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/media_library/media_library.h"
#include "tests/support/callback_stream.h"

namespace kavo::test {

class TMediaFixture : public ::testing::Test {
protected:
    TMediaFixture() {
        library.SetStreamCallbacks({TCallbackStream::GetSize, TCallbackStream::Read,
                                    TCallbackStream::GetPosition, TCallbackStream::SetPosition});
    }

    TCallbackStream* NewStream(std::string bytes) {
        streams.push_back(std::make_unique<TCallbackStream>(std::move(bytes)));
        return streams.back().get();
    }
    kavo_handle Add(std::string bytes, bool is_ogg = false) {
        return library.AddVoice(NewStream(std::move(bytes)), is_ogg);
    }
    medialib::TVoice& Voice(kavo_handle handle) {
        auto voice = library.Voice(handle);
        if (!voice) throw std::runtime_error("no voice");
        return *voice;
    }
    // Mixes like the device does, in small blocks, with the decoding done between them.
    std::vector<int16_t> Mix(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        for (size_t at = 0; at < frames;) {
            const size_t n = std::min<size_t>(1024, frames - at);
            library.Update();
            library.Mixer().Mix(out.data() + at * 2, n);
            at += n;
        }
        return out;
    }

    // Streams outlive the library, which is destroyed first.
    std::vector<std::unique_ptr<TCallbackStream>> streams;
    medialib::TMediaLibrary library;
};

// Interleaved stereo frames: left counts up from start, right is its negative.
inline std::vector<int16_t> StereoRamp(int frames, int start = 0) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(start + i));
        samples.push_back(static_cast<int16_t>(-(start + i)));
    }
    return samples;
}

// Of one channel of interleaved stereo frames.
inline double Rms(const std::vector<int16_t>& out, size_t from_frame, size_t frames, int channel = 0) {
    double sum = 0;
    for (size_t i = from_frame; i < from_frame + frames; ++i)
        sum += std::pow(out[2 * i + channel], 2);
    return std::sqrt(sum / static_cast<double>(frames));
}

// The largest magnitude of any sample.
inline int Peak(const std::vector<int16_t>& out) {
    int peak = 0;
    for (const int16_t s : out)
        peak = std::max(peak, std::abs(int{s}));
    return peak;
}

// Sign changes of the left channel: twice the frequency over a second.
inline int Crossings(const std::vector<int16_t>& out, size_t from_frame, size_t frames) {
    int n = 0;
    for (size_t i = from_frame + 1; i < from_frame + frames; ++i)
        n += (out[2 * i - 2] < 0) != (out[2 * i] < 0);
    return n;
}

}  // namespace kavo::test
