// Reading a glyph stream: the optional "QrWord" signature with its version, the style records, then
// the glyphs, each a kind byte and the record of its class. Stored use counts of the styles are not
// trusted: each glyph read counts itself in on the style it names.
#include <cstring>

#include "files/error.h"
#include "files/stream_io.h"
#include "graphics/qr_word.h"
#include "graphics/wd_text_glyphs.h"
#include "script/number_text.h"

namespace kavo {

namespace {

constexpr char kSignature[] = "QrWord";
constexpr int kSignatureLength = 6;
constexpr int kHeadLength = 9;

}  // namespace

void TQrWord::LoadFromStream(TStream& stream) {
    const int64_t start = stream.GetPosition();
    char head[kHeadLength];
    const int64_t got = stream.Read(head, kHeadLength);
    int32_t version = 0;
    if (got >= kSignatureLength && std::memcmp(head, kSignature, kSignatureLength) == 0) {
        if (got < kHeadLength) throw EStreamError("Glyph stream: the version ends early");
        const std::string digits(head + kSignatureLength, kHeadLength - kSignatureLength);
        if (!TryTextToInt(digits, version))
            throw EStreamError("'" + digits + "' is not a valid integer value");
    } else {
        stream.SetPosition(start);
    }

    styles_.LoadFromStream(stream, version);
    const int32_t count = ReadStreamCount(stream, 1);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t kind = ReadStreamByte(stream);
        std::unique_ptr<TWdGlyph> glyph;
        // Characters and variables take the style their record names, not the default one.
        switch (kind & 0x7F) {
            case kGlyphKindChar:
                glyph = std::make_unique<TWdChar>(*this, false);
                break;
            case kGlyphKindVar:
                glyph = std::make_unique<TWdOpeVar>(*this, false);
                break;
            default:
                glyph = CreateGlyph(kind);
                break;
        }
        // Without the record's length the rest could only be read out of step.
        if (glyph == nullptr) throw EStreamError("Glyph stream: unknown glyph kind " + std::to_string(kind));
        glyph->LoadFromStream(stream, version);
        AddGlyph(std::move(glyph));
    }
}

}  // namespace kavo
