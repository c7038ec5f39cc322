/*
 * Converts text between code page 932 and UTF-8 through iconv. The public functions share Convert
 * and differ only in direction and in whether refused input is replaced or dropped.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace kavo::platform {
namespace {

// Without a replacement an invalid UTF-8 character is skipped whole.
std::string Convert(std::string_view in, const char* to, const char* from, bool replace = true) {
    iconv_t cd = iconv_open(to, from);
    // When iconv doesn't know the pair, the text is returned unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        if (r != static_cast<size_t>(-1)) break;
        const bool full = errno == E2BIG;
        // Resizing may move the buffer, so dst is recomputed from the bytes already written. A
        // buffer filled exactly also grows, to make room for the '?' below.
        if (full || dstLeft == 0) {
            size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            if (full) continue;
        }
        // Invalid or incomplete sequence: replace one byte and go on.
        if (replace) {
            *dst++ = '?';
            --dstLeft;
        }
        ++src;
        --srcLeft;
        // The lead byte is already skipped; this drops its continuation bytes (10xxxxxx). With
        // replacement, a refused three-byte character instead gives three '?', one per pass.
        if (!replace)
            while (srcLeft > 0 && (static_cast<uint8_t>(*src) & 0xC0) == 0x80) {
                ++src;
                --srcLeft;
            }
    }
    out.resize(out.size() - dstLeft);
    iconv_close(cd);
    return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) { return Convert(cp932, "UTF-8", "CP932"); }
std::string Utf8ToCp932(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8"); }
std::string Utf8ToCp932Dropping(std::string_view utf8) { return Convert(utf8, "CP932", "UTF-8", false); }

}  // namespace kavo::platform
