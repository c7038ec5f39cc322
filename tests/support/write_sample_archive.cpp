// Writes the sample resource archive (version 102) to the file named by the argument.
#include <fstream>

#include "tests/support/sample_archive.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string bytes = kavo::test::BuildArchive(102, kavo::test::SampleResourceEntries());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
