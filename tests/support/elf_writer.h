#pragma once
// Builds small ELF64 little-endian module files with named sections, the form module resources
// take on this platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavo::test {

struct ElfSection {
    std::string name;
    std::string bytes;
    uint32_t type = 1;  // program data; 8 occupies no file bytes
};

// Header, section bytes, the section-name table, then the section headers: the null section,
// the given ones in order, and the name table last.
std::string WriteElfFile(const std::vector<ElfSection>& sections);

// Offsets into the file, for tests that damage it.
inline constexpr size_t kElfSectionTableField = 40;      // uint64
inline constexpr size_t kElfSectionEntrySizeField = 58;  // uint16
inline constexpr size_t kElfSectionCountField = 60;      // uint16
inline constexpr size_t kElfNameTableIndexField = 62;    // uint16
inline constexpr size_t kElfSectionNameField = 0;        // uint32, inside a section header
inline constexpr size_t kElfSectionOffsetField = 24;     // uint64, inside a section header
inline constexpr size_t kElfSectionSizeField = 32;       // uint64, inside a section header
inline constexpr size_t kElfSectionLinkField = 40;       // uint32, inside a section header

// Where section header index starts in the file.
size_t ElfSectionHeaderAt(const std::string& file, size_t index);
void PutLe(std::string& bytes, size_t at, uint64_t value, int width);

}  // namespace kavo::test
