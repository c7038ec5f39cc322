#pragma once
// Layered pictures served from an in-memory archive of the file system, with the image cache over it:
// for fuzz targets and benchmarks that have no project folder. Made once per process; not thread-safe.
#include <string_view>

#include "files/stream.h"
#include "files/vr_file_collection.h"
#include "files/vr_file_manager.h"
#include "graphics/vesk_collection.h"
#include "graphics/vesk_format.h"

namespace kavo::test {

// The file system, one in-memory archive and the image cache, the first time it is asked.
inline TVrFileCollection& MemoryPictureArchive() {
    static TVrFileCollection& archive = []() -> TVrFileCollection& {
        CreateFileSystem();
        TVrFileManager& files = *VrFileManager();
        const int index = files.AddArchive("");
        VeskCollection = new TVeskCollection();
        return files.GetArchive(index);
    }();
    return archive;
}

// Stores the picture under the name in that archive.
inline void ServeMemoryPicture(std::string_view name, const TVeskFrameList& picture) {
    TMemoryStream bytes;
    picture.SaveToStream(bytes, 0, 90);
    MemoryPictureArchive()
        .AddMemory(std::string(name))
        .contents->WriteBuffer(bytes.Bytes().data(), bytes.GetSize());
}

}  // namespace kavo::test
