// Runs a fuzz target without libFuzzer: on the files named on the command line, or with --smoke on the
// empty input and a fixed series of pseudo-random ones, so that the test suite exercises every target
// under the sanitizers.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    int ran = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            uint64_t state = 0x9E3779B97F4A7C15ull;
            auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                return state;
            };
            // The empty input first, with no bytes behind it at all, as an empty file comes.
            LLVMFuzzerTestOneInput(nullptr, 0);
            ++ran;
            std::vector<uint8_t> input;
            // A slow target on a loaded machine stops early, after a fair share of the series, so that
            // the suite's time stays bounded.
            const auto start = std::chrono::steady_clock::now();
            for (int n = 0; n < 3000; ++n, ++ran) {
                if (n >= 300 && n % 50 == 0 &&
                    std::chrono::steady_clock::now() - start > std::chrono::seconds(15))
                    break;
                input.resize(next() % 300);
                // Small values are more interesting as counts and lengths than uniform bytes.
                for (auto& b : input)
                    b = static_cast<uint8_t>(next() % 4 == 0 ? next() : next() % 8);
                LLVMFuzzerTestOneInput(input.data(), input.size());
            }
            continue;
        }
        std::ifstream file(argv[i], std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++ran;
    }
    std::printf("%d inputs ran\n", ran);
    return 0;
}
