/*
 * Finds a named section in an ELF64 file and reports where its bytes lie, without loading the
 * module. FindModuleResource opens the file and wraps it in a reader; FindElfSection uses that
 * reader through SectionTable, which validates the section table before entries are fetched.
 * Section names are then compared one at a time against the string table. Offsets and sizes from
 * the file are checked against the file size before use, and a table that fails these checks gives
 * Damaged instead of a missing section.
 */
#include "platform/module_resources.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace kavo::platform {
namespace {

constexpr size_t kElfHeaderSize = 64;
// The least an entry may occupy. The file states its own entry size, which may be larger and is
// used as the stride.
constexpr size_t kSectionHeaderSize = 64;
constexpr uint16_t kSectionIndexEscape = 0xFFFF;  // the real string-table index is in section 0
constexpr uint32_t kNoBitsSection = 8;            // occupies no bytes of the file

// Building values byte by byte gives the same result on any host byte order and needs no alignment
// of p.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) {
    return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

// True when [offset, offset + size) lies within a file of fileSize bytes.
bool Within(uint64_t offset, uint64_t size, uint64_t fileSize) {
    // Subtracting avoids the overflow that offset + size could have. With offset 100, size 2^64 -
    // 50 and a file of 1000 bytes the sum would wrap to 50 and pass, while here the size is
    // compared with 900 and refused.
    return offset <= fileSize && size <= fileSize - offset;
}

struct SectionHeader {
    uint32_t name;
    uint32_t type;
    uint64_t offset;
    uint64_t size;
    uint32_t link;
};

// Open must succeed before Get is used. It keeps a reference to the reader, which therefore has to
// outlive the table.
class SectionTable {
public:
    SectionTable(const ModuleFileReader& read, uint64_t fileSize) : read_(read), fileSize_(fileSize) {}

    // False when the header is not ELF64 little-endian; damaged_ tells a broken table apart.
    bool Open() {
        uint8_t h[kElfHeaderSize];
        if (fileSize_ < kElfHeaderSize || !read_(0, h, kElfHeaderSize)) return false;
        static constexpr uint8_t kIdentity[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */};
        if (std::memcmp(h, kIdentity, sizeof kIdentity) != 0) return false;
        // Offsets 40, 58, 60 and 62 of the ELF64 header hold the section table's position, its
        // entry size, the entry count and the index of the name string table.
        offset_ = Le64(h + 40);
        entrySize_ = Le16(h + 58);
        count_ = Le16(h + 60);
        stringIndex_ = Le16(h + 62);
        if (offset_ == 0) {
            count_ = 0;  // no section table at all
            return true;
        }
        // This also keeps the division by entrySize_ below from dividing by zero.
        if (entrySize_ < kSectionHeaderSize) return Fail();
        if (count_ == 0 || stringIndex_ == kSectionIndexEscape) {
            // Extended numbering: section 0 holds the real count and string-table index.
            SectionHeader first;
            // Get checks its index against count_, so the count has to be 1 for section 0 to be
            // readable at this point.
            count_ = 1;
            if (!Get(0, first)) return false;
            if (Le16(h + 60) == 0) count_ = first.size;
            if (stringIndex_ == kSectionIndexEscape) stringIndex_ = first.link;
        }
        // The count is compared with the quotient first, so that count_ * entrySize_ cannot
        // overflow when the range is checked.
        if (count_ > fileSize_ / entrySize_ || !Within(offset_, count_ * entrySize_, fileSize_))
            return Fail();
        return true;
    }

    bool Damaged() const { return damaged_; }
    uint64_t Count() const { return count_; }
    uint64_t StringIndex() const { return stringIndex_; }

    bool Get(uint64_t index, SectionHeader& out) {
        if (index >= count_) return Fail();
        uint8_t s[kSectionHeaderSize];
        const uint64_t at = offset_ + index * entrySize_;
        if (!Within(at, kSectionHeaderSize, fileSize_) || !read_(at, s, kSectionHeaderSize)) return Fail();
        // Name, type, file offset, size and link are picked from the 64 bytes; the flags and
        // address between type and offset are not needed.
        out = {Le32(s), Le32(s + 4), Le64(s + 24), Le64(s + 32), Le32(s + 40)};
        return true;
    }

private:
    bool Fail() {
        damaged_ = true;
        return false;
    }

    const ModuleFileReader& read_;
    uint64_t fileSize_;
    uint64_t offset_ = 0;
    uint64_t entrySize_ = 0;
    uint64_t count_ = 0;
    uint64_t stringIndex_ = 0;
    bool damaged_ = false;
};

}  // namespace

ModuleResource FindElfSection(const ModuleFileReader& read, uint64_t fileSize, std::string_view sectionName) {
    ModuleResource result;
    SectionTable table(read, fileSize);
    const bool opened = table.Open();
    // Open returns false both for a file that is not ELF and for a broken table, so the damage has
    // to be asked for first.
    if (table.Damaged()) {
        result.status = ModuleResourceStatus::Damaged;
        return result;
    }
    if (!opened) return result;  // NoModule
    result.status = ModuleResourceStatus::NoSuchResource;
    if (table.Count() == 0) return result;

    SectionHeader strings;
    if (!table.Get(table.StringIndex(), strings) || strings.type == kNoBitsSection ||
        !Within(strings.offset, strings.size, fileSize)) {
        result.status = ModuleResourceStatus::Damaged;
        return result;
    }
    // A name matches when its bytes and the terminating NUL all lie inside the string table.
    const size_t want = sectionName.size() + 1;
    std::string name(want, '\0');
    for (uint64_t i = 0; i < table.Count(); ++i) {
        SectionHeader section;
        if (!table.Get(i, section)) {
            result.status = ModuleResourceStatus::Damaged;
            return result;
        }
        // The first test keeps the subtraction from wrapping. With a table of 20 bytes, a name at
        // 15 and want 6, only 5 bytes remain, so the section cannot match.
        if (section.name >= strings.size || strings.size - section.name < want) continue;
        if (!read(strings.offset + section.name, name.data(), want)) continue;
        // The NUL test refuses longer names that merely begin with the wanted one: looking for
        // ".rsrc.A.B" does not match ".rsrc.A.BC".
        if (name.back() != '\0' || std::string_view(name.data(), sectionName.size()) != sectionName) continue;
        // Such a section states its size in memory but stores nothing in the file, so it is found
        // as an empty resource.
        if (section.type == kNoBitsSection) section.size = 0;
        if (!Within(section.offset, section.size, fileSize)) {
            result.status = ModuleResourceStatus::Damaged;
            return result;
        }
        result = {ModuleResourceStatus::Found, section.offset, section.size};
        return result;
    }
    return result;
}

std::string ResourceSectionName(std::string_view type, std::string_view name) {
    std::string section = ".rsrc.";
    section.append(type);
    section += '.';
    section.append(name);
    return section;
}

ModuleResource FindModuleResource(std::string_view modulePath, std::string_view type, std::string_view name) {
    const std::string path(modulePath.empty() ? kSelfModulePath : modulePath);
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    struct stat info;
    // fopen can succeed on a directory, so only regular files go on. The default result returned
    // here has the status NoModule.
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    const ModuleFileReader reader = [&file](uint64_t offset, void* buffer, size_t count) {
        // Each read seeks first, because the lookup jumps between section headers and names. A
        // short read counts as failure.
        return fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(buffer, 1, count, file.get()) == count;
    };
    return FindElfSection(reader, fileSize, ResourceSectionName(type, name));
}

}  // namespace kavo::platform
