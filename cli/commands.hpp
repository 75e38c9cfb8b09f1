// The subcommands of varnidex-cli, each run on its operands and options.
#pragma once

#include <string>
#include <vector>

namespace varnidex::cli {

// The exit status of every subcommand.
enum ExitStatus : int {
  kSuccess = 0,
  kFailed = 1,   // a check found something, a save failed, or diff found differences
  kRefused = 2,  // wrong usage or a refused value; nothing was written
  kTrouble = 2   // diff: the two could not be compared
};

// A subcommand's arguments once its options are taken out.
struct Invocation {
  std::vector<std::string> operands;
  bool json = false;      // show --json
  bool raw = false;       // import --raw
  bool force = false;     // init --force
  bool defaults = false;  // diff --defaults
};

int showCommand(const Invocation& invocation);
int getCommand(const Invocation& invocation);
int setCommand(const Invocation& invocation);
int importCommand(const Invocation& invocation);
int checkCommand(const Invocation& invocation);
int diffCommand(const Invocation& invocation);
int initCommand(const Invocation& invocation);
int describeCommand(const Invocation& invocation);

}  // namespace varnidex::cli
