#pragma once
// The demo project the player's build writes beside KavoPlayerSS: its scenes (tests/support/demo/) play
// one after the other on the start page, then the script ends the run.
#include <map>
#include <string>

namespace kavo::test {

// File name -> bytes: the project file, the start page and the files the scenes show.
std::map<std::string, std::string> DemoProjectFiles();

}  // namespace kavo::test
