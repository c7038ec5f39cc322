#pragma once
// The program entry: dispatches on the command line, and brackets the run with the start-up and the
// end of the process-wide parts (media and log libraries, file system, exit files).
#include <string>
#include <vector>

namespace kavo {

// arguments: the command line without the program name. Returns the process exit status.
int RunSaverCommandLine(const std::vector<std::string>& arguments);

}  // namespace kavo
