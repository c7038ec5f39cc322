/*
 * Builds archives in memory with the test writer, places them in files, behind programs or in
 * program sections, and reads them back through TVrFileCollection. Opening loads the index, Find
 * looks a name up in it, and ReadEntry or OpenEntryRange then goes to the carrier for the data, so
 * the carrier must still hold its bytes after Open. The remaining tests damage the index or the
 * data and expect EStreamError, with an empty collection after a failed Open.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "files/error.h"
#include "files/qr_random.h"
#include "files/vr_file_collection.h"
#include "platform/text_encoding.h"
#include "tests/support/archive_writer.h"
#include "tests/support/read_back.h"
#include "tests/support/sample_archive.h"
#include "tests/support/temp_dir.h"

namespace kavo {
namespace {

using test::ArchiveEntry;

// Find returns null for an unknown name; the throw turns that into a test failure naming the entry
// instead of a null dereference.
std::string ReadAll(TVrFileCollection& archive, std::string_view name) {
    const TVrFile* entry = archive.Find(name);
    if (!entry) throw std::runtime_error("no entry " + std::string(name));
    TMemoryStream out;
    archive.ReadEntry(*entry, out);
    return test::StreamBytes(out);
}

// The entries cover raw and compressed storage, a two-byte CP932 name inside a folder, both CRC
// modes and an empty file. Their order and name lengths matter: other tests pick entries by index
// and compute byte positions in the archive from them.
std::vector<ArchiveEntry> SampleEntries() {
    return {
        {"kavo.kpb", "project", true, 0x11112222, false},
        {platform::Utf8ToCp932("画像\\背景.png"), std::string(5000, 'p') + "end", false, 7, true},
        {"se\\hit.wav", "RIFF....WAVE", true, 9, false},
        {"empty.txt", "", true, 0, false},
    };
}

TEST(Archive, ReadsEveryVersion) {
    test::TempDir dir;
    const auto entries = SampleEntries();
    // The versions lie on both sides of each format step: scrambling starts at 100, the raw flag,
    // date and CRC at 101, and the choice of CRC coverage at 102.
    for (int version : {0, 50, 100, 101, 102}) {
        SCOPED_TRACE(version);
        const std::string path =
            dir.Write("game" + std::to_string(version) + ".dat", test::BuildArchive(version, entries));
        TVrFileCollection archive;
        archive.Open(path, false);
        ASSERT_TRUE(archive.HasCarrier());
        // Four entries plus the end marker, which is kept as the last item, index 4.
        ASSERT_EQ(archive.Count(), 5);
        EXPECT_EQ(archive.Item(4).Name(), kArchiveEndMarker);
        for (const auto& e : entries) {
            EXPECT_EQ(ReadAll(archive, e.name), e.data) << e.name;
            const TVrFile& entry = *archive.Find(e.name);
            // Fields that a version cannot store must read as 0, whatever the sample entry asked
            // for.
            EXPECT_EQ(entry.storedRaw, version >= 101 && e.storedRaw ? 1 : 0);
            EXPECT_EQ(entry.date, version >= 101 ? e.date : 0);
            EXPECT_EQ(entry.crcOverUncompressed, version >= 102 && e.crcOverUncompressed ? 1 : 0);
        }
        if (version >= 101) {
            // The CRC covers the stored bytes unless the entry says otherwise.
            EXPECT_EQ(archive.Find("kavo.kpb")->crc, test::Crc32("project"));
            const std::string& png = entries[1].data;
            // The sample asks for a CRC over the uncompressed bytes, but version 101 has no flag
            // for that, so there the CRC covers the zlib data.
            EXPECT_EQ(archive.Find(entries[1].name)->crc,
                      version >= 102 ? test::Crc32(png) : test::Crc32(test::Zlib(png)));
        }
        // Sizes come from consecutive offsets; the last entry ends at the end marker's offset.
        const TVrFile& wav = *archive.Find("SE\\HIT.WAV");
        EXPECT_EQ(archive.Find("empty.txt")->offset, wav.offset + wav.storedSize);
        // Raw storage begins with version 101. Before that even an empty file is stored as a zlib
        // stream, which takes some bytes.
        EXPECT_EQ(archive.Find("empty.txt")->storedSize,
                  version >= 101 ? 0 : static_cast<int64_t>(test::Zlib("").size()));
    }
}

// The name starts at byte 14: a 10-byte header, whose last four bytes are the count at 6, then the
// 4-byte name length.
TEST(Archive, ScramblesNamesAndOffsetsFromVersion100) {
    const std::vector<ArchiveEntry> one = {{"abc", "x", true, 0, false}};
    const std::string plain = test::BuildArchive(50, one);
    const std::string scrambled = test::BuildArchive(100, one);
    EXPECT_EQ(plain.substr(14, 3), "abc");
    // Each name byte is XORed with the low byte of the next number from the seeded generator, so
    // the order of the draws is part of the format.
    TQrRandom stream(kArchiveSeed);
    std::string expected = "abc";
    for (char& c : expected)
        c = static_cast<char>(c ^ static_cast<uint8_t>(stream.Next()));
    EXPECT_EQ(scrambled.substr(14, 3), expected);
}

// Names differing only in case count as duplicates. Both stay in the list, so the count is 3 with
// the end marker, but Find returns the later one.
TEST(Archive, DuplicateNamesFindTheLastOne) {
    test::TempDir dir;
    const std::string path =
        dir.Write("dup.dat", test::BuildArchive(102, {{"a.txt", "first"}, {"A.TXT", "second"}}));
    TVrFileCollection archive;
    archive.Open(path, false);
    EXPECT_EQ(archive.Count(), 3);
    EXPECT_EQ(ReadAll(archive, "a.txt"), "second");
}

TEST(Archive, IndexInASiblingExtFile) {
    test::TempDir dir;
    // Index and data go to two files with the same base name; the caller opens the .dat, and true
    // makes Open take the index from the .ext beside it.
    const auto parts = test::BuildArchiveParts(102, SampleEntries(), false);
    dir.Write("game.ext", parts.index);
    const std::string path = dir.Write("game.dat", parts.data);
    TVrFileCollection archive;
    archive.Open(path, true);
    EXPECT_EQ(archive.Folder(), dir.Path().string() + "/");
    for (const auto& e : SampleEntries())
        EXPECT_EQ(ReadAll(archive, e.name), e.data);
}

// A real program, copied, with an archive behind it or in a section of its own.
class ProgramCarrier : public ::testing::Test {
protected:
    std::string Program() const { return test::FileBytes(KAVO_TEST_PROGRAM); }
    test::TempDir dir;
};

// Reading must work at a non-zero archive start: the first entry's data follows the program and
// the index. Opening game.exe on the same collection afterwards also shows that Open replaces the
// earlier contents.
TEST_F(ProgramCarrier, ArchiveAppendedToAnExecutable) {
    const std::string program = Program();
    // Stops early if the program could not be read, since the checks below would mean little with
    // an empty carrier.
    ASSERT_GT(program.size(), 1000u);
    const auto parts = test::BuildArchiveParts(101, SampleEntries(), true);
    const std::string path =
        dir.Write("KavoPlayerSS", test::AppendArchive(program, parts.index + parts.data));
    TVrFileCollection archive;
    archive.Open(path, false);
    // Offsets count from the archive start that the trailer names.
    EXPECT_EQ(archive.Find("kavo.kpb")->offset, static_cast<int64_t>(program.size() + parts.index.size()));
    for (const auto& e : SampleEntries())
        EXPECT_EQ(ReadAll(archive, e.name), e.data);
    auto range = archive.OpenEntryRange("se\\hit.wav");
    ASSERT_TRUE(range);
    EXPECT_EQ(test::StreamBytes(*range), "RIFF....WAVE");

    // The same trailer behind a ".exe" name that is no ELF file.
    const std::string exe =
        dir.Write("game.exe", test::AppendArchive("MZ stub", test::BuildArchive(0, SampleEntries())));
    archive.Open(exe, false);
    EXPECT_EQ(ReadAll(archive, "kavo.kpb"), "project");
}

TEST_F(ProgramCarrier, ExecutableTrailersThatLieAreErrors) {
    const std::string program = Program();
    const std::string archive = test::BuildArchive(101, SampleEntries());
    std::string outside = test::AppendArchive(program, archive);
    // The archive start is a 4-byte number, low byte first, beginning six bytes before the end.
    // Byte at + 3 is therefore its highest; 0x7F puts the start near 2 GB while keeping the number
    // positive even when read as signed.
    const size_t at = outside.size() - 6;
    outside[at + 3] = 0x7F;  // the start lies far beyond the file
    TVrFileCollection collection;
    EXPECT_THROW(collection.Open(dir.Write("a", outside), false), EStreamError);
    // A failed Open must not leave the file attached or entries behind, or later reads would use a
    // half-read index.
    EXPECT_FALSE(collection.HasCarrier());
    EXPECT_THROW(collection.Open(dir.Write("b", program), false), EStreamError);  // no "kv" at all
    EXPECT_EQ(collection.Count(), 0);
}

TEST_F(ProgramCarrier, ArchiveInASectionOfAnotherModule) {
    const std::string module = dir.Write("module", Program());
    const std::string archive = dir.Write("archive.bin", test::BuildArchive(102, SampleEntries()));
    // The resource type and name are spelled out in the section name, .rsrc.BINTYPE.DUMMY, which
    // is how OpenResource can find the section by those two strings.
    const std::string command =
        std::string(KAVO_OBJCOPY) + " --add-section .rsrc.BINTYPE.DUMMY='" + archive + "' '" + module + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TVrFileCollection collection;
    collection.OpenResource(module, "BINTYPE", "DUMMY");
    ASSERT_TRUE(collection.HasCarrier());
    for (const auto& e : SampleEntries())
        EXPECT_EQ(ReadAll(collection, e.name), e.data);
    // The window reads that module, not the program's own resource of the same name.
    auto range = collection.OpenEntryRange("kavo.kpb");
    ASSERT_TRUE(range);
    EXPECT_EQ(test::StreamBytes(*range), "project");

    static const std::string missing = platform::Utf8ToCp932("リソースが見つかりません");
    try {
        // A module without the wanted resource raises an error whose text is CP932, unlike a file
        // that is no module at all, which is checked further down. ADD_FAILURE throws nothing
        // here, so the handler cannot hide it.
        collection.OpenResource(module, "BINTYPE", "OTHER");
        ADD_FAILURE() << "a missing resource must raise";
    } catch (const EKavoError& e) {
        EXPECT_EQ(e.what(), missing);
    }
    // A file that is no module leaves an empty collection without an error.
    collection.OpenResource(archive, "BINTYPE", "DUMMY");
    EXPECT_EQ(collection.Count(), 0);
    EXPECT_FALSE(collection.HasCarrier());
}

TEST(Archive, ResourceOfTheProgramItself) {
    TVrFileCollection collection;
    // An empty module name stands for the running program.
    collection.OpenResource("", "BINTYPE", "DUMMY");
    for (const auto& e : test::SampleResourceEntries()) {
        EXPECT_EQ(ReadAll(collection, e.name), e.data);
        auto range = collection.OpenEntryRange(e.name);
        ASSERT_TRUE(range);
        EXPECT_EQ(test::StreamBytes(*range), e.data);
    }
    TVrFileCollection same;
    // On Linux /proc/self/exe leads to the running program's file, so the explicit path must give
    // the same entries as the empty name.
    same.OpenResource("/proc/self/exe", "BINTYPE", "DUMMY");
    EXPECT_EQ(same.Count(), collection.Count());
}

// A memory target standing past its end gets the entry there, the gap reading as zero as a write leaves it.
TEST(Archive, EntryReadPastTheEndOfAMemoryTargetLeavesAZeroGap) {
    test::TempDir dir;
    TVrFileCollection archive;
    archive.Open(dir.Write("game.dat", test::BuildArchive(102, SampleEntries())), false);
    for (const char* name : {"se\\hit.wav", "kavo.kpb"}) {
        SCOPED_TRACE(name);
        TMemoryStream out;
        // Fills the buffer with x first, so that stale bytes are there to be found: after the cut
        // to 2 and the move to 6, bytes 2 to 5 must read as zero, not as x.
        out.WriteBuffer("xxxxxxxxxx", 10);
        out.SetSize(2);  // the bytes beyond are gone, the capacity stays
        out.SetPosition(6);
        archive.ReadEntry(*archive.Find(name), out);
        const std::string bytes(out.Bytes().begin(), out.Bytes().end());
        EXPECT_EQ(bytes.substr(0, 6), std::string("xx\0\0\0\0", 6));
        // The read leaves the target positioned just behind the entry, which is also the new end.
        EXPECT_EQ(out.GetPosition(), out.GetSize());
    }
}

TEST(Archive, EntryWindows) {
    test::TempDir dir;
    const auto entries = SampleEntries();
    TVrFileCollection archive;
    archive.Open(dir.Write("game.dat", test::BuildArchive(102, entries)), false);
    auto raw = archive.OpenEntryRange("se\\hit.wav");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->GetSize(), 12);
    // Compressed entries come out as the file's bytes, never as zlib data.
    auto packed = archive.OpenEntryRange(entries[1].name);
    ASSERT_TRUE(packed);
    EXPECT_EQ(test::StreamBytes(*packed), entries[1].data);
    // An empty entry shows nothing (a window of size 0 would otherwise show the whole archive).
    auto empty = archive.OpenEntryRange("empty.txt");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetSize(), 0);
    EXPECT_EQ(archive.OpenEntryRange("none"), nullptr);
    // An entry added by AddMemory has no bytes in the archive file, so there is no range to open
    // even though a carrier is present.
    archive.AddMemory("mem:x");
    EXPECT_EQ(archive.OpenEntryRange("mem:x"), nullptr);
    TVrFileCollection carrierless;
    // Without an opened archive there is nothing to read from, and the result is null rather than
    // an error.
    carrierless.AddFile("a");
    EXPECT_EQ(carrierless.OpenEntryRange("a"), nullptr);
}

// A listing takes the entries directly in the folder, so img\sub\d.png stays out, and the folder
// name is matched without regard to case.
TEST(Archive, ListDir) {
    test::TempDir dir;
    TVrFileCollection archive;
    archive.Open(
        dir.Write(
            "game.dat",
            test::BuildArchive(
                102, {{"a.txt", "1"}, {"img\\b.png", "2"}, {"IMG\\c.png", "3"}, {"img\\sub\\d.png", "4"}})),
        false);
    std::vector<std::string> list;
    archive.ListDir("", list);
    EXPECT_EQ(list, std::vector<std::string>{"a.txt"});  // not the end marker
    // ListDir appends to what the caller already has. The existing B.PNG keeps img\b.png out, as
    // the comparison drops the folder and ignores case, while an added entry keeps its folder and
    // spelling.
    list = {"B.PNG"};
    archive.ListDir("Img\\", list);
    EXPECT_EQ(list, (std::vector<std::string>{"B.PNG", "IMG\\c.png"}));

    // A collection that read no archive has no end marker: its last entry is listed too.
    TVrFileCollection memory;
    memory.AddMemory("save1");
    memory.AddMemory("save2");
    list.clear();
    memory.ListDir("", list);
    EXPECT_EQ(list, (std::vector<std::string>{"save1", "save2"}));
}

TEST(Archive, DamagedIndexesAreClearErrors) {
    const std::string good = test::BuildArchive(102, SampleEntries());
    // Writes a 32-bit value low byte first. Position 6 is the entry count and 10 the length of the
    // first name, both stored unscrambled.
    auto put32 = [](std::string bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (8 * i));
        return bytes;
    };
    // Offsets are scrambled: rebuild them from a chosen plain value.
    auto withOffset = [&](std::string bytes, int index, int64_t plain) {
        // Finds an offset's place: the 10-byte header, then each name with its 4-byte length, then
        // 8 bytes per offset. For the sample entries the names take 12 + 17 + 14 + 13 = 56 bytes,
        // so the offsets begin at 66.
        size_t at = 10;
        for (const auto& e : SampleEntries())
            at += 4 + e.name.size();
        at += static_cast<size_t>(index) * 8;
        // The generator starts again from the seed for the offsets, and offset number index uses
        // draw index + 1.
        TQrRandom keys(kArchiveSeed);
        int32_t key = 0;
        for (int i = 0; i <= index; ++i)
            key = keys.Next();
        // The 32-bit key is widened with its sign before the XOR, so a negative key also flips the
        // upper 32 bits; a zero-extended key would give another offset.
        const uint64_t stored = static_cast<uint64_t>(plain) ^ static_cast<uint64_t>(int64_t{key});
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<char>(stored >> (8 * i));
        return bytes;
    };
    // Each case breaks one rule: counts and name lengths must fit the file, and offsets must be
    // non-negative, not decrease and stay within the data. Cutting at byte 80 ends inside the
    // second offset, which occupies 74 to 81. Index 4 is the end marker's offset.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"signature only", "vf"},
        {"huge count", put32(good, 6, 0x7FFFFFFF)},
        {"negative count", put32(good, 6, 0x80000000)},
        {"name past the end", put32(good, 10, 0x00FFFFFF)},
        {"truncated offsets", good.substr(0, 80)},
        {"offset beyond the data", withOffset(good, 4, static_cast<int64_t>(good.size()) + 1)},
        {"negative offset", withOffset(good, 0, -5)},
        {"decreasing offsets", withOffset(good, 2, 3)},
        {"offset that overflows", withOffset(good, 1, INT64_MAX)},
    };
    test::TempDir dir;
    for (const auto& [what, bytes] : cases) {
        TVrFileCollection archive;
        EXPECT_THROW(archive.Open(dir.Write("bad.dat", bytes), false), EStreamError) << what;
        EXPECT_EQ(archive.Count(), 0) << what;
        EXPECT_FALSE(archive.HasCarrier()) << what;
    }
}

// Both kinds of damage leave the index intact, so Open and Find succeed and the error has to come
// from ReadEntry.
TEST(Archive, DamagedStoredDataIsAClearError) {
    test::TempDir dir;
    const std::string bytes = test::BuildArchive(
        102,
        {{"a.txt", std::string(400, 'a'), false}, {"big.bin", std::string(100000, 'b')}, {"b.txt", "b"}});
    const std::string path = dir.Write("game.dat", bytes);
    TVrFileCollection archive;
    archive.Open(path, false);
    // Zlib data that does not inflate ...
    std::string damaged = bytes;
    const auto at = static_cast<size_t>(archive.Find("a.txt")->offset);
    // Offset 5 lies behind the two-byte zlib header, so the damage hits the compressed stream
    // itself.
    damaged[at + 5] ^= 0x55;
    damaged[at + 6] ^= 0x55;
    TVrFileCollection broken;
    broken.Open(dir.Write("broken.dat", damaged), false);
    TMemoryStream out;
    EXPECT_THROW(broken.ReadEntry(*broken.Find("a.txt"), out), EStreamError);
    // ... and a file that shrank under the open archive.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(archive.Find("b.txt")->offset));
    EXPECT_THROW(archive.ReadEntry(*archive.Find("b.txt"), out), EStreamError);
    TVrFileCollection again;
    // The index still names offsets beyond the shortened file, so a fresh Open already rejects it,
    // while the collection opened earlier fails only on reading.
    EXPECT_THROW(again.Open(path, false), EStreamError);
}

// An empty name, a folder and a missing file are no errors: Open returns with no carrier and just
// records the folder.
TEST(Archive, OpenKeepsFoldersAndEmptyNames) {
    test::TempDir dir;
    TVrFileCollection collection;
    collection.Open("", false);
    EXPECT_EQ(collection.Folder(), "");
    EXPECT_FALSE(collection.HasCarrier());
    collection.Open(dir.Path().string(), false);
    // A path that is itself a folder gets a backslash appended, whereas a file path is cut after
    // its last slash, as the missing file below shows.
    EXPECT_EQ(collection.Folder(), dir.Path().string() + "\\");
    EXPECT_FALSE(collection.HasCarrier());
    collection.Open(dir.File("missing.dat"), true);
    EXPECT_EQ(collection.Folder(), dir.Path().string() + "/");
    EXPECT_FALSE(collection.HasCarrier());
}

}  // namespace
}  // namespace kavo
