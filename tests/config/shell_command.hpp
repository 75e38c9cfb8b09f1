// Running a shell command to its end, for the save-failure tests that set
// the failure up from outside the program.
#pragma once

#include <string>

namespace varnidex::test {

struct CommandResult {
  int exitStatus = -1;  // -1 when the command did not exit normally
  std::string output;   // stdout and stderr together
};
CommandResult runShell(const std::string& command);
std::string shellQuote(const std::string& text);

}  // namespace varnidex::test
