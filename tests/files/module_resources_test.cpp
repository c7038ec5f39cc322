/*
 * Looks up named sections in ELF images built in memory, then spoils single header fields and
 * checks which status comes back. Module makes the good image, and Find lets FindElfSection read a
 * string as if it were a file. The damage is written with test::PutLe at field offsets taken from
 * the ELF writer. The last test goes through FindModuleResource and real paths instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/module_resources.h"
#include "tests/support/elf_writer.h"

namespace kavo::platform {
namespace {

ModuleResource Find(const std::string& file, const std::string& section) {
    // Holds the file by reference, so the reader must not be kept beyond this call.
    const ModuleFileReader read = [&file](uint64_t offset, void* buffer, size_t count) {
        // The offset is checked first so that the subtraction cannot wrap. Adding offset and count
        // instead could overflow for the huge values used below. With 100 bytes, an offset of 90
        // and a count of 20 fail because only 10 are left.
        if (offset > file.size() || count > file.size() - offset) return false;
        std::memcpy(buffer, file.data() + offset, count);
        return true;
    };
    return FindElfSection(read, file.size(), section);
}

std::string Module() {
    // DUMMY is the beginning of DUMMY2, so a lookup that compares only a prefix could return the
    // wrong section.
    return test::WriteElfFile({{".text", "code"},
                               {".rsrc.BINTYPE.DUMMY", "payload"},
                               {".rsrc.BINTYPE.DUMMY2", "other"},
                               {".bss", std::string(100, '\0'), 8}});
}

TEST(ModuleResources, FindsSectionsByFullName) {
    const std::string file = Module();
    const ModuleResource found = Find(file, ResourceSectionName("BINTYPE", "DUMMY"));
    ASSERT_EQ(found.status, ModuleResourceStatus::Found);
    EXPECT_EQ(file.substr(found.offset, found.size), "payload");
    EXPECT_EQ(Find(file, ".rsrc.BINTYPE.DUMMY2").size, 5u);
    // A shortened name must not match either, and the next check shows that case matters.
    EXPECT_EQ(Find(file, ".rsrc.BINTYPE.DUMM").status, ModuleResourceStatus::NoSuchResource);
    EXPECT_EQ(Find(file, ".rsrc.bintype.dummy").status, ModuleResourceStatus::NoSuchResource);
    const ModuleResource empty = Find(file, ".bss");  // no bytes in the file
    EXPECT_EQ(empty.status, ModuleResourceStatus::Found);
    // The section was given 100 zero bytes, but the size reported is what can be read from the
    // file.
    EXPECT_EQ(empty.size, 0u);
}

TEST(ModuleResources, DamagedFilesAreReportedNeverTrusted) {
    const std::string good = Module();
    // Header 0 is the reserved empty one, so the four sections of Module have 1 to 4, with DUMMY
    // at 2, and the section name table has 5.
    const size_t dummy = test::ElfSectionHeaderAt(good, 2);
    const size_t names = test::ElfSectionHeaderAt(good, 5);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        // NoModule is for a file whose ELF header is not usable, Damaged for a good header that
        // leads to impossible positions or sizes. A module without a section table, or a section
        // whose name cannot be read, counts as NoSuchResource.
        ModuleResourceStatus status;
    } cases[] = {
        {"not ELF", [](std::string& f) { f[1] = 'X'; }, ModuleResourceStatus::NoModule},
        {"32-bit", [](std::string& f) { f[4] = 1; }, ModuleResourceStatus::NoModule},
        {"big-endian", [](std::string& f) { f[5] = 2; }, ModuleResourceStatus::NoModule},
        {"cut header", [](std::string& f) { f.resize(40); }, ModuleResourceStatus::NoModule},
        {"no section table", [](std::string& f) { test::PutLe(f, test::kElfSectionTableField, 0, 8); },
         ModuleResourceStatus::NoSuchResource},
        {"table past the end",
         [](std::string& f) { test::PutLe(f, test::kElfSectionTableField, 1u << 30, 8); },
         ModuleResourceStatus::Damaged},
        {"table wraps around",
         [](std::string& f) { test::PutLe(f, test::kElfSectionTableField, ~uint64_t(0) - 8, 8); },
         ModuleResourceStatus::Damaged},
        {"cut table", [](std::string& f) { f.resize(f.size() - 10); }, ModuleResourceStatus::Damaged},
        {"small entries", [](std::string& f) { test::PutLe(f, test::kElfSectionEntrySizeField, 8, 2); },
         ModuleResourceStatus::Damaged},
        {"name table index", [](std::string& f) { test::PutLe(f, test::kElfNameTableIndexField, 99, 2); },
         ModuleResourceStatus::Damaged},
        {"name table past the end",
         [names](std::string& f) { test::PutLe(f, names + test::kElfSectionSizeField, 1u << 20, 8); },
         ModuleResourceStatus::Damaged},
        {"section past the end",
         [dummy](std::string& f) { test::PutLe(f, dummy + test::kElfSectionOffsetField, f.size() - 3, 8); },
         ModuleResourceStatus::Damaged},
        {"huge section",
         [dummy](std::string& f) { test::PutLe(f, dummy + test::kElfSectionSizeField, ~uint64_t(0), 8); },
         ModuleResourceStatus::Damaged},
        {"name outside the table",
         [dummy](std::string& f) { test::PutLe(f, dummy + test::kElfSectionNameField, 0xFFFFFFF0u, 4); },
         ModuleResourceStatus::NoSuchResource},
        {"extended count too large",
         [](std::string& f) {
             // A count of 0 moves the real count to the size field of header 0. With 64-byte
             // headers, 2^60 entries make 2^66 bytes, which wraps to 0 in 64 bits, so a plain
             // product would look small enough.
             test::PutLe(f, test::kElfSectionCountField, 0, 2);
             test::PutLe(f, test::ElfSectionHeaderAt(f, 0) + test::kElfSectionSizeField, uint64_t(1) << 60,
                         8);
         },
         ModuleResourceStatus::Damaged},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so the damage of one case does not reach the next.
        std::string file = good;
        c.damage(file);
        EXPECT_EQ(Find(file, ".rsrc.BINTYPE.DUMMY").status, c.status) << c.what;
    }
}

TEST(ModuleResources, ExtendedSectionNumbering) {
    std::string file = Module();
    const size_t first = test::ElfSectionHeaderAt(file, 0);
    // Six headers: the reserved one, four sections and the name table. This number and the name
    // table index 5 below are used only because the usual header fields are then set to 0 and
    // 0xFFFF, which send the reader to header 0.
    test::PutLe(file, first + test::kElfSectionSizeField, 6, 8);
    test::PutLe(file, first + test::kElfSectionLinkField, 5, 4);
    test::PutLe(file, test::kElfSectionCountField, 0, 2);
    test::PutLe(file, test::kElfNameTableIndexField, 0xFFFF, 2);
    EXPECT_EQ(Find(file, ".rsrc.BINTYPE.DUMMY2").status, ModuleResourceStatus::Found);
}

TEST(ModuleResources, NamesTheSectionOfATypeAndName) {
    EXPECT_EQ(ResourceSectionName("BINTYPE", "DUMMY"), ".rsrc.BINTYPE.DUMMY");
    // A path that cannot be opened as a module gives a status and no exception.
    EXPECT_EQ(FindModuleResource("/nonexistent/module", "A", "B").status, ModuleResourceStatus::NoModule);
    EXPECT_EQ(FindModuleResource("/proc/self", "A", "B").status, ModuleResourceStatus::NoModule);  // a folder
    // An empty path names no file, yet the lookup must succeed, so the test needs a section
    // .rsrc.KAVOTEST.SAMPLE in the module that the empty path stands for.
    EXPECT_EQ(FindModuleResource("", "KAVOTEST", "SAMPLE").status, ModuleResourceStatus::Found);
}

}  // namespace
}  // namespace kavo::platform
