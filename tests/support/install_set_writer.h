#pragma once
// Writes "install.dat" in any version: without the "is" signature for version 0 (four-byte per-file
// values and totals), else with it, each field present from the version that brought it.
#include <string>

#include "files/install_set.h"

namespace kavo::test {

std::string BuildInstallSet(int version, const TKavoInstallSet& set);

}  // namespace kavo::test
