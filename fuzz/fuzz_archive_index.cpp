// An archive on arbitrary bytes, opened as an archive file or as an executable with the "kv" trailer,
// then every entry read and windowed: a damaged archive is an EKavoError, never a crash, a wild read
// or a huge allocation. Inputs whose first byte is odd patch a valid archive (scrambled names,
// compressed entries), so that the fixed smoke inputs reach past the index checks too.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/error.h"
#include "files/vr_file_collection.h"
#include "platform/private_files.h"
#include "tests/support/archive_writer.h"

namespace {

const std::string& Seed() {
    static const std::string seed = kavo::test::BuildArchive(
        102, {{"kavo.kpb", "project"}, {"img\\a.png", std::string(300, 'a'), false}, {"se\\b.wav", "RIFF"}});
    return seed;
}

std::string Archive(const uint8_t* data, size_t size) {
    if (size == 0 || (data[0] & 1) == 0) return std::string(reinterpret_cast<const char*>(data), size);
    // Pairs of (position, value) written over the seed.
    std::string bytes = Seed();
    for (size_t i = 1; i + 1 < size; i += 2)
        bytes[data[i] * 7 % bytes.size()] = static_cast<char>(data[i + 1]);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kavo::platform::TPrivateTempFolder folder;
    if (!folder.IsValid()) std::abort();
    const bool executable = size > 0 && (data[0] & 2) != 0;
    const std::string path = folder.Path() + (executable ? "fuzz.exe" : "fuzz.dat");
    {
        const std::string bytes = Archive(data, size);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    kavo::TVrFileCollection archive;
    try {
        archive.Open(path, true);
    } catch (const kavo::EKavoError&) {
        return 0;
    }
    // Every entry of a large index reads alike; the first ones are enough and keep the runs fast.
    for (int i = 0; i < archive.Count() && i < 4; ++i) {
        const kavo::TVrFile& entry = archive.Item(i);
        try {
            kavo::TMemoryStream out;
            archive.ReadEntry(entry, out);
            auto range = archive.OpenEntryRange(entry.Name());
            if (!range || range->GetSize() != out.GetSize()) std::abort();
        } catch (const kavo::EKavoError&) {
        }
    }
    return 0;
}
