/*
 * Lays out an ELF64 file front to back in one growing string: header, section bytes, section
 * names, then the section headers. Offsets are noted as each piece is appended and written into
 * the headers afterwards. Fields that are not set stay zero.
 */
#include "tests/support/elf_writer.h"

namespace kavo::test {
namespace {

constexpr size_t kHeaderSize = 64;
constexpr size_t kSectionHeaderSize = 64;

// Goes from the highest byte down, so 34 12 reads as 0x1234. The whole field must lie inside the
// bytes.
uint64_t GetLe(const std::string& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

void PutLe(std::string& bytes, size_t at, uint64_t value, int width) {
    // A write past the end grows the string with zeros; it never shortens it.
    if (bytes.size() < at + width) bytes.resize(at + width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

size_t ElfSectionHeaderAt(const std::string& file, size_t index) {
    // Takes the table's start from the file itself, so a changed table field moves the result too.
    return static_cast<size_t>(GetLe(file, kElfSectionTableField, 8)) + index * kSectionHeaderSize;
}

std::string WriteElfFile(const std::vector<ElfSection>& sections) {
    std::string file(kHeaderSize, '\0');
    static constexpr char kIdentity[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */, 1};
    file.replace(0, sizeof kIdentity, kIdentity, sizeof kIdentity);
    PutLe(file, 16, 2, 2);   // executable
    PutLe(file, 18, 62, 2);  // x86-64
    PutLe(file, 20, 1, 4);   // version
    PutLe(file, 52, kHeaderSize, 2);

    // Offset 0 holds an empty name, which the null section uses.
    std::string names(1, '\0');
    std::vector<size_t> nameAt, dataAt;
    for (const ElfSection& s : sections) {
        nameAt.push_back(names.size());
        names += s.name;
        names += '\0';
        dataAt.push_back(file.size());
        // A section of type 8 still gets an offset and its size in the header, but the next
        // section starts at the same offset.
        if (s.type != 8) file += s.bytes;
    }
    const size_t tableName = names.size();
    names += ".shstrtab";
    names += '\0';
    const size_t namesAt = file.size();
    file += names;
    // Rounds up to a multiple of 8 for the header table: 70 becomes 72, and 72 stays.
    file.resize((file.size() + 7) / 8 * 8, '\0');

    const size_t count = sections.size() + 2;
    // The first header is appended exactly here, so nothing may be added to the file between this
    // line and the header calls.
    PutLe(file, kElfSectionTableField, file.size(), 8);
    PutLe(file, kElfSectionEntrySizeField, kSectionHeaderSize, 2);
    PutLe(file, kElfSectionCountField, count, 2);
    PutLe(file, kElfNameTableIndexField, count - 1, 2);

    // Appends at the end of the file, so the order of the calls decides each section's index; the
    // name table must come last to match count - 1.
    auto header = [&file](size_t name, uint32_t type, size_t offset, size_t size) {
        const size_t at = file.size();
        file.resize(at + kSectionHeaderSize, '\0');
        PutLe(file, at + kElfSectionNameField, name, 4);
        PutLe(file, at + 4, type, 4);
        PutLe(file, at + kElfSectionOffsetField, offset, 8);
        PutLe(file, at + kElfSectionSizeField, size, 8);
        PutLe(file, at + 48, 1, 8);  // alignment
    };
    header(0, 0, 0, 0);
    for (size_t i = 0; i < sections.size(); ++i)
        header(nameAt[i], sections[i].type, dataAt[i], sections[i].bytes.size());
    header(tableName, 3, namesAt, names.size());
    return file;
}

}  // namespace kavo::test
