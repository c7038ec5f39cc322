#pragma once
// Pictures into any surface and surfaces out to bitmap files, always in the surface's own pixel
// format: a loaded picture resizes the surface and is converted channel by channel into it.
#include <cstdint>
#include <string>

namespace kavo {
namespace platform {
class TCheckedFolder;
}  // namespace platform

class TCustomDIBX;
class TDIB;
class TStream;

// A bitmap file whose extension is ".bmp" (any case); other files, and files that do not exist,
// leave the surface as it was. path is a disk path.
void LoadFromFile(TCustomDIBX& surface, const std::string& path);
// By the stream's first bytes: a bitmap ("BM"), a PNG ("PNG" at offset 1) or the first frame of a
// layered image ("Vesk", rows ordered by key); nullptr and other contents change nothing. Errors of
// the readers pass to the caller.
void LoadFromStream(TCustomDIBX& surface, TStream* stream, int32_t key);
// A 24-bit bitmap file of the surface as the entry of the folder when its extension is ".bmp" (any
// case); others do nothing. The file is replaced whole; one that cannot be written raises EKavoError.
void SaveToFile(TCustomDIBX& surface, const platform::TCheckedFolder& folder, const std::string& entry);

// The surface takes the picture's size at its own bit count and the picture's pixels, indexed
// surfaces through the nearest entry of their colour table. An empty picture changes nothing.
void TransferPicture(const TDIB& picture, TCustomDIBX& surface);
// The surface's pixels as a 24-bit picture.
void SurfaceToPicture(TCustomDIBX& surface, TDIB& picture);

}  // namespace kavo
