// Decoding layered images beside the libraries that decode the same pictures, interleaved in one loop: an
// 800 x 600 32-bit picture as a zlib-coded ".vsk" beside libpng reading it as PNG, a peer (other coding,
// its own filters), each goal 1.3 times what its pair read on a quiet machine: the drawn picture 0.66
// (read 0.46 to 0.56), with alpha 0.57 (0.42 to 0.50), the noisy one 1.13 (0.84 to 0.93); and a
// JPEG-coded ".vsk" beside libjpeg decoding the same JPEG stream alone, the floor (goal: within 1.1
// times).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "files/stream.h"
#include "graphics/vesk_format.h"
#include "tests/support/png_writer.h"

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>

namespace {

using namespace kavo;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// Gradients, a chequer and a disc, like a drawn picture; the noisy one adds random grain of up to 7
// levels to each channel, like a photograph.
uint32_t Pixel(int32_t x, int32_t y, bool noisy) {
    uint32_t h = static_cast<uint32_t>(y * kWidth + x) * 0x9E3779B9u;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    const uint32_t grain = noisy ? h >> 29 : 0;
    uint32_t r = static_cast<uint32_t>(x * 255 / kWidth), g = static_cast<uint32_t>(y * 255 / kHeight);
    uint32_t b = ((x / 40 + y / 40) % 2) ? 200 : 60;
    const int32_t dx = x - 400, dy = y - 300;
    if (dx * dx + dy * dy < 150 * 150) r = 255 - r, b = 30;
    return ((r + grain) & 0xFF) << 16 | ((g + grain) & 0xFF) << 8 | ((b + grain) & 0xFF);
}

uint8_t Alpha(int32_t x, int32_t y) {
    const int32_t dx = x - 400, dy = y - 300;
    const int32_t d = dx * dx + dy * dy;
    return d < 250 * 250 ? 255 : d < 280 * 280 ? static_cast<uint8_t>(255 - (d - 250 * 250) / 625) : 0;
}

struct Pictures {
    std::string vesk;  // zlib coding
    std::string png;
    std::string vesk_jpeg;  // JPEG coding
    std::string jpeg;       // the JPEG stream inside it
};

Pictures Make(bool withAlpha, bool noisy) {
    Pictures p;
    TVeskFrameList list;
    TVeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(kWidth, kHeight, 32);
    if (withAlpha) frame.Composite.NeedAlphaPlane();
    test::PngSpec desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.colorType = withAlpha ? 6 : 2;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t v = Pixel(x, y, noisy);
            frame.Composite.SetPixel(x, y, v);
            desc.rows.push_back(static_cast<char>(v >> 16));
            desc.rows.push_back(static_cast<char>(v >> 8));
            desc.rows.push_back(static_cast<char>(v));
            if (withAlpha) {
                frame.Composite.AlphaPlane()->SetPixel(x, y, Alpha(x, y));
                desc.rows.push_back(static_cast<char>(Alpha(x, y)));
            }
        }
    }
    p.png = test::WritePng(desc);
    TMemoryStream zlib;
    list.SaveToStream(zlib, kVeskCodingZlib, 70);
    p.vesk.assign(reinterpret_cast<const char*>(zlib.Memory()), static_cast<size_t>(zlib.GetSize()));
    TMemoryStream jpeg;
    list.SaveToStream(jpeg, kVeskCodingJpeg, 85);
    p.vesk_jpeg.assign(reinterpret_cast<const char*>(jpeg.Memory()), static_cast<size_t>(jpeg.GetSize()));
    // The colour block is the JPEG stream: its size stands just before its first marker.
    const size_t start = p.vesk_jpeg.find("\xFF\xD8\xFF");
    uint32_t size = 0;
    std::memcpy(&size, p.vesk_jpeg.data() + start - 4, 4);
    p.jpeg = p.vesk_jpeg.substr(start, size);
    return p;
}

const Pictures& Drawn() {
    static const Pictures p = Make(false, false);
    return p;
}
const Pictures& DrawnWithAlpha() {
    static const Pictures p = Make(true, false);
    return p;
}
const Pictures& Noisy() {
    static const Pictures p = Make(false, true);
    return p;
}

void DecodeVesk(TMemoryStream& stream) {
    stream.SetPosition(0);
    TVeskFrameList list;
    list.LoadFromStream(stream, false);
    benchmark::DoNotOptimize(list.GetFrame(0)->Composite.Bits());
}

void DecodePng(const std::string& bytes, bool withAlpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    image.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.data());
}

void DecodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * 4;
    std::vector<uint8_t> pixels(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
}

// Ours beside libpng on the same picture.
void BesidePng(benchmark::State& state, const Pictures& pictures, bool withAlpha, double goal) {
    TMemoryStream vesk(pictures.vesk);
    kavo::bench::Compare(state, goal, [&] { DecodeVesk(vesk); }, [&] { DecodePng(pictures.png, withAlpha); });
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_VeskZlib_Drawn_BesideLibPng(benchmark::State& state) {
    BesidePng(state, Drawn(), false, 0.66);
}
void BM_VeskZlib_DrawnAlpha_BesideLibPng(benchmark::State& state) {
    BesidePng(state, DrawnWithAlpha(), true, 0.57);
}
void BM_VeskZlib_Noisy_BesideLibPng(benchmark::State& state) {
    BesidePng(state, Noisy(), false, 1.13);
}
// Ours beside libjpeg decoding the same JPEG stream alone (goal: within 1.1 times).
void BM_VeskJpeg_BesideLibJpeg(benchmark::State& state) {
    const Pictures& pictures = Noisy();
    TMemoryStream vesk(pictures.vesk_jpeg);
    kavo::bench::Compare(state, 1.1, [&] { DecodeVesk(vesk); }, [&] { DecodeJpeg(pictures.jpeg); });
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

BENCHMARK(BM_VeskZlib_Drawn_BesideLibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeskZlib_DrawnAlpha_BesideLibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeskZlib_Noisy_BesideLibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VeskJpeg_BesideLibJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
