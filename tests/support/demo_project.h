#pragma once
// The demo project the player's build writes beside KavoPlayerSS: coloured boxes that appear one after
// the other, turning from red to blue, for about three seconds; then the script ends the run.
#include <map>
#include <string>

namespace kavo::test {

// File name -> bytes: the project file and the start page.
std::map<std::string, std::string> DemoProjectFiles();

}  // namespace kavo::test
