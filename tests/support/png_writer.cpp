/*
 * Encodes one picture with libpng into a string, using write callbacks in place of a file. Size,
 * colour type, palette and transparency go in first, since the header decides how many bytes a row
 * takes; the rows are then fitted to that size and written.
 */
#include "tests/support/png_writer.h"

#include <png.h>

#include <cstdlib>

namespace kavo::test {

namespace {

void Append(png_structp png, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Nothing is buffered here. Without a function of its own, libpng would flush the io pointer as if
// it were a FILE.
void Flush(png_structp) {}

}  // namespace

std::string WritePng(const PngSpec& desc) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();  // a fixture libpng refuses is a fault of the test
    png_set_write_fn(png, &out, Append, Flush);
    png_set_compression_level(png, desc.compressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(desc.width), static_cast<png_uint_32>(desc.height),
                 desc.bitDepth, desc.colorType, desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Colours are 0xRRGGBB: 0x102030 gives 16, 32, 48.
    for (uint32_t c : desc.palette)
        palette.push_back(
            {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 key{};
    key.red = desc.keyRed;
    key.green = desc.keyGreen;
    key.blue = desc.keyBlue;
    key.gray = desc.keyGrey;
    // Alpha values for the palette take precedence over a colour key.
    if (!desc.paletteAlpha.empty())
        png_set_tRNS(png, info, desc.paletteAlpha.data(), static_cast<int>(desc.paletteAlpha.size()),
                     nullptr);
    else if (desc.hasColorKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(desc.height));
    std::string data = desc.rows;
    // Missing bytes become zeros and surplus ones are cut. The row pointers below lead into this
    // string, so it must not be resized after this.
    data.resize(rowBytes * desc.height, '\0');
    for (int32_t y = 0; y < desc.height; ++y)
        rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(&data[rowBytes * y]);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace kavo::test
