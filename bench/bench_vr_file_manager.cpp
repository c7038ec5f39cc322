// Loading a 50 MB entry through the file manager, side by side with the same bytes read by hand: a
// stored entry against one plain read of its bytes, a compressed entry against reading its stored
// bytes and zlib's inflate into a buffer that grows as it fills (the archive does not record the
// inflated size; checked to give ours), the two in turns. The time shown is ours; "ratio" is ours over
// the reference, same run (goal: at most 1.1 times).
// Each load goes into a new memory stream and the reference into a new buffer, as the player loads. The
// "Reused" form keeps one target on both sides, which leaves out the first touch of fresh memory and
// shows what is left: the memory stream zero-fills what it grows by before the read fills it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "files/vr_file_manager.h"
#include "tests/support/archive_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kSize = 50'000'000;
using Clock = std::chrono::steady_clock;

// Text-like bytes, about 3:1 at level 1.
std::string Contents(uint32_t seed) {
    std::string bytes(kSize, '\0');
    uint32_t x = seed;
    for (size_t i = 0; i < kSize; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>('a' + (i / 7 + (x >> 28)) % 26);
    }
    return bytes;
}

struct Fixture {
    kavo::test::TempDir dir;
    std::string path;
    kavo::TVrFileManager manager;

    Fixture() {
        path = dir.Write("game.dat", kavo::test::BuildArchive(102, {{"movie.mpg", Contents(1), true},
                                                                    {"data.bin", Contents(2), false}}));
        manager.AddArchive(path);
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The stored bytes of an entry with one open and one read.
void ReadStored(const std::string& path, const kavo::TVrFile& entry, char* buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int64_t done = 0;
    while (done < entry.storedSize) {
        const ssize_t n =
            ::pread(fd, buffer + done, static_cast<size_t>(entry.storedSize - done), entry.offset + done);
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
}

// A buffer of the C library's heap and how much of it is filled.
struct Inflated {
    std::unique_ptr<uint8_t, decltype(&std::free)> bytes{nullptr, &std::free};
    size_t size = 0;
};

// The stored bytes inflated by zlib into a buffer of their own. The archive does not record an entry's
// inflated size, so the buffer starts at the stored size and doubles with realloc as it fills, which moves
// the pages of a large block rather than copying them.
Inflated Inflate(const char* stored, size_t storedSize) {
    Inflated out;
    size_t capacity = storedSize;
    out.bytes.reset(static_cast<uint8_t*>(std::malloc(capacity)));
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored));
    z.avail_in = static_cast<uInt>(storedSize);
    for (int result = Z_OK; result == Z_OK;) {
        if (out.size == capacity) {
            capacity *= 2;
            out.bytes.reset(static_cast<uint8_t*>(std::realloc(out.bytes.release(), capacity)));
        }
        z.next_out = out.bytes.get() + out.size;
        z.avail_out = static_cast<uInt>(capacity - out.size);
        result = inflate(&z, Z_NO_FLUSH);
        out.size = capacity - z.avail_out;
    }
    inflateEnd(&z);
    return out;
}

void Compare(benchmark::State& state, const char* name, bool inflate, bool reuse) {
    Fixture& f = TheFixture();
    const kavo::TVrFile& entry = *f.manager.FindEntry(name);
    kavo::TMemoryStream kept;
    std::unique_ptr<char[]> keptStored;
    Inflated inflated;
    double ours = 0, reference = 0;
    auto load = [&] {
        const auto t0 = Clock::now();
        {
            kavo::TMemoryStream fresh;
            kavo::TMemoryStream& out = reuse ? kept : fresh;
            f.manager.LoadFile(out, name);
            benchmark::DoNotOptimize(out.Memory());
        }
        return Seconds(t0, Clock::now());
    };
    auto read = [&] {
        const auto t0 = Clock::now();
        {
            std::unique_ptr<char[]> stored = reuse && keptStored ? std::move(keptStored) : nullptr;
            if (!stored) stored.reset(new char[static_cast<size_t>(entry.storedSize)]);
            ReadStored(f.path, entry, stored.get());
            if (inflate) inflated = Inflate(stored.get(), static_cast<size_t>(entry.storedSize));
            benchmark::DoNotOptimize(stored.get());
            if (reuse) keptStored = std::move(stored);
        }
        return Seconds(t0, Clock::now());
    };
    // The two in turns, the one that goes first going round: each finds the page cache and the
    // allocator as the other left them.
    bool oursFirst = true;
    for (auto _ : state) {
        double mine, theirs;
        if (oursFirst) {
            mine = load();
            theirs = read();
        } else {
            theirs = read();
            mine = load();
        }
        oursFirst = !oursFirst;
        ours += mine;
        reference += theirs;
        state.SetIterationTime(mine);
    }
    // The same bytes on both sides.
    if (inflate) {
        kavo::TMemoryStream out;
        f.manager.LoadFile(out, name);
        if (out.GetSize() != static_cast<int64_t>(inflated.size) ||
            std::memcmp(out.Memory(), inflated.bytes.get(), inflated.size) != 0)
            return state.SkipWithError("the sides disagree");
    }
    state.counters["ratio"] = ours / reference;
    state.counters["goal"] = 1.1;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kSize));
}

void BM_LoadStoredEntryVsRead(benchmark::State& state) {
    Compare(state, "movie.mpg", false, false);
}
void BM_LoadCompressedEntryVsUncompress(benchmark::State& state) {
    Compare(state, "data.bin", true, false);
}
void BM_LoadStoredEntryVsReadReused(benchmark::State& state) {
    Compare(state, "movie.mpg", false, true);
}

BENCHMARK(BM_LoadStoredEntryVsRead)->UseManualTime()->MinTime(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressedEntryVsUncompress)->UseManualTime()->MinTime(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStoredEntryVsReadReused)->UseManualTime()->MinTime(5)->Unit(benchmark::kMillisecond);

}  // namespace
