/*
 * Moves pixels between a surface's rows and JPEG streams in memory. 24 and 32-bit surfaces hand
 * libjpeg pointers straight to their rows; other depths pass through a temporary 24-bit surface.
 * RunDecode and RunEncode hold the libjpeg calls and turn a failure into a false return, with its
 * text left in the caller's TJpegError. DecodeJpegInto and EncodeJpeg own the vectors and surfaces
 * and throw only once those calls have returned, so no jump skips a destructor. InstallErrors has
 * to come before either run.
 */
#include "graphics/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/error.h"
#include "graphics/dib_surface.h"

// jpeglib.h needs FILE declared before it.
#include <jpeglib.h>

namespace kavo {

namespace {

// libjpeg ends a failed call by jumping back here: the frames between hold nothing to destroy.
struct TJpegError {
    // Must stay the first member: libjpeg hands back only a pointer to the manager, and the
    // handlers cast it to the whole TJpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    // libjpeg does not expect error_exit to return. The text is formatted before the jump, into a
    // struct the caller owns, so it outlives the destroyed codec.
    std::longjmp(error->jump, 1);
}

// Warnings (a stream that ends early is padded) are not worth a word on standard error.
void OutputMessage(j_common_ptr) {}

// A progressive stream may hold any number of scans, each a pass over the whole picture: far more than
// any encoder writes is refused, so that a damaged block cannot keep the decoder busy for minutes.
constexpr int kMaxScans = 256;

void CheckScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // Reached through the progress monitor while libjpeg works: scan 256 still passes, scan 257
    // jumps out.
    if (decompress->input_scan_number > kMaxScans) {
        auto* error = reinterpret_cast<TJpegError*>(info->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", kMaxScans);
        std::longjmp(error->jump, 1);
    }
}

// jpeg_std_error fills in all the handlers, so the replacements come after it; its default
// error_exit would end the process.
void InstallErrors(TJpegError& error) {
    jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.output_message = OutputMessage;
    error.message[0] = 0;
}

// Plain data only between setjmp and the jumps.
bool RunDecode(jpeg_decompress_struct* info, TJpegError* error, jpeg_progress_mgr* progress,
               const uint8_t* data, size_t size, JSAMPROW* rows, uint32_t width, uint32_t height,
               J_COLOR_SPACE space) {
    // Set before the create call, which can already fail through it. That call clears most of the
    // struct but keeps err, which is why progress is attached only afterwards.
    info->err = &error->manager;
    if (setjmp(error->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    progress->progress_monitor = CheckScans;
    info->progress = progress;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    // Checked before any row is written: rows has exactly height entries, each with room for width
    // pixels.
    if (info->image_width != width || info->image_height != height) {
        std::snprintf(error->message, sizeof error->message, "picture of %ux%u where %ux%u is stored",
                      info->image_width, info->image_height, width, height);
        jpeg_destroy_decompress(info);
        return false;
    }
    // Has to follow jpeg_read_header, which sets the output defaults, and precede
    // jpeg_start_decompress, which fixes them.
    info->out_color_space = space;
    info->dct_method = JDCT_ISLOW;
    jpeg_start_decompress(info);
    if (info->output_components != (space == JCS_EXT_BGRX ? 4 : 3)) {
        std::snprintf(error->message, sizeof error->message, "unexpected colour components");
        jpeg_destroy_decompress(info);
        return false;
    }
    // One call may deliver fewer rows than asked for; output_scanline counts those done, so the
    // next call resumes at the right pointer.
    while (info->output_scanline < info->output_height)
        jpeg_read_scanlines(info, rows + info->output_scanline, info->output_height - info->output_scanline);
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

bool RunEncode(jpeg_compress_struct* info, TJpegError* error, JSAMPROW* rows, uint32_t width, uint32_t height,
               J_COLOR_SPACE space, int components, int quality, const TJpegOptions& options,
               unsigned char** out, unsigned long* outSize) {
    info->err = &error->manager;
    if (setjmp(error->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, out, outSize);
    info->image_width = width;
    info->image_height = height;
    info->input_components = components;
    info->in_color_space = space;
    // Picks its defaults from in_color_space, so that is set first; quality, transform and
    // progression come after, or they would be overwritten.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    if (options.fastest) info->dct_method = JDCT_IFAST;
    if (options.progressive) jpeg_simple_progression(info);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height)
        jpeg_write_scanlines(info, rows + info->next_scanline, info->image_height - info->next_scanline);
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// The pointers are borrowed from the image, which must keep its pixel storage while they are in
// use.
std::vector<JSAMPROW> RowPointers(TDIB& image) {
    std::vector<JSAMPROW> rows(static_cast<size_t>(image.Height()));
    for (int32_t y = 0; y < image.Height(); ++y)
        rows[static_cast<size_t>(y)] = image.ScanLine(y);
    return rows;
}

}  // namespace

// For depths other than 24 and 32 it calls itself once with a 24-bit surface, which takes the
// direct branch. A failure there leaves the image untouched, whereas a direct decode may already
// have written some rows.
void DecodeJpegInto(const uint8_t* data, size_t size, TDIBSurface& image) {
    const int32_t bits = image.BitCount();
    if (bits == 24 || bits == 32) {
        std::vector<JSAMPROW> rows = RowPointers(image);
        jpeg_decompress_struct info{};
        TJpegError error;
        InstallErrors(error);
        jpeg_progress_mgr progress{};
        if (!RunDecode(&info, &error, &progress, data, size, rows.data(),
                       static_cast<uint32_t>(image.Width()), static_cast<uint32_t>(image.Height()),
                       bits == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX))
            throw EStreamError(std::string("JPEG block: ") + error.message);
        return;
    }
    TDIBSurface wide;
    wide.SetSize(image.Width(), image.Height(), 24);
    DecodeJpegInto(data, size, wide);
    // Into the image's own format, indexed pixels through its colour table.
    std::memcpy(wide.ColorTable, image.ColorTable, sizeof image.ColorTable);
    // Needs the colour table copied just before, since indexed pixels are matched against it.
    wide.ConvertTo(bits, image.PixelFormat());
    if (image.Size()) std::memcpy(image.Bits(), wide.Bits(), std::min(image.Size(), wide.Size()));
}

std::vector<uint8_t> EncodeJpeg(const TDIBSurface& image, int32_t quality, const TJpegOptions& options) {
    const TDIBSurface* source = &image;
    TDIBSurface wide;
    if (image.BitCount() != 24 && image.BitCount() != 32) {
        wide.CopyFrom(image);
        wide.ConvertTo(24, kFormat888);
        source = &wide;
    }
    std::vector<JSAMPROW> rows(static_cast<size_t>(source->Height()));
    // JSAMPROW is not const, but the compressor only reads the rows.
    for (int32_t y = 0; y < source->Height(); ++y)
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(source->ScanLine(y));
    // Decides the colour space and the component count together, as libjpeg needs them to agree.
    const bool four = source->BitCount() == 32;
    jpeg_compress_struct info{};
    TJpegError error;
    InstallErrors(error);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const bool done = RunEncode(&info, &error, rows.data(), static_cast<uint32_t>(source->Width()),
                                static_cast<uint32_t>(source->Height()), four ? JCS_EXT_BGRX : JCS_EXT_BGR,
                                four ? 4 : 3, std::clamp(quality, 1, 100), options, &out, &outSize);
    std::vector<uint8_t> bytes;
    if (done && out) bytes.assign(out, out + outSize);
    std::free(out);
    if (!done) throw EKavoError(std::string("JPEG encoding: ") + error.message);
    return bytes;
}

}  // namespace kavo
