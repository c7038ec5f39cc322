#pragma once
// The demo project the player's build writes beside KavoPlayerSS: coloured boxes that move and change
// colour for about three seconds, then the script ends the run.
#include <map>
#include <string>

namespace kavo::test {

// File name -> bytes: the project file and the start page.
std::map<std::string, std::string> DemoProjectFiles();

}  // namespace kavo::test
