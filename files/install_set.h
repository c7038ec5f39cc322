#pragma once
// "install.dat": the install settings each disc of a project carries beside its archive. The player
// reads the project title, the disc number and the name list; every other field is kept only to be
// written back unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/stream.h"

namespace kavo {
namespace platform {
class TCheckedFolder;
}  // namespace platform

class TKavoInstallSet {
public:
    static constexpr int kVersion = 108;

    std::vector<std::string> names;  // files recorded at run time
    std::string string1;
    int32_t discNumber = 0;
    std::string projectTitle;
    std::string string2, string3, string4;
    uint8_t byteI = 0, byteA = 0;
    std::string string5;
    uint8_t byteB = 0;
    std::string string6;
    int32_t intC = 0;
    uint8_t byteD = 0, byteE = 0;
    std::string string7, string8;
    std::array<std::vector<int64_t>, 4> fileValues;  // one element per file each
    std::array<int64_t, 4> totals{};
    uint8_t byteF = 0, byteG = 0, byteH = 0, byteJ = 0;
    std::vector<std::string> secondList;
    std::string string9, string10;

    int32_t FileCount() const { return static_cast<int32_t>(fileValues[0].size()); }
    // Sizes the four per-file arrays, keeping the values they already hold.
    void SetFileCount(int32_t count);

    // Reads every version; fields a version does not carry keep their values (both lists are emptied).
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    // A path on disk.
    void LoadFromFile(const std::string& path);
    // The entry of the folder, written as a new file and renamed over the old one; raises EStreamError
    // naming the file when it cannot be written.
    void SaveToFile(const platform::TCheckedFolder& folder, const std::string& entry) const;

    // Case-insensitive; −1 when none.
    int IndexOfName(std::string_view name) const;
    void AddName(std::string_view name);
};

}  // namespace kavo
