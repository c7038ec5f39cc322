#pragma once
// The archive that the build puts into the archive tests' own executable as the resource
// "BINTYPE"/"DUMMY", with the entries the tests expect to find there.
#include <vector>

#include "tests/support/archive_writer.h"

namespace kavo::test {

inline std::vector<ArchiveEntry> SampleResourceEntries() {
    return {{"kavo.kpb", "project file", true, 0, false},
            {"page\\start.ksb", std::string(3000, 's'), false, 0, true}};
}

}  // namespace kavo::test
