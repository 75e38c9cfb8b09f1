// Running a child process to its end: argv, standard input from a file, its
// output captured, its exit status or the signal that ended it.
#pragma once

#include <string>
#include <vector>

namespace varnidex::support {

// A finished child: its exit status (or the signal that ended it) and what it wrote.
struct Finished {
  int status = -1;  // -1 where it died by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs argv (argv[0] looked up on PATH) to its end with stdin from stdinPath
// and stdout, stderr captured.
Finished runProgram(const std::vector<std::string>& argv,
                    const std::string& stdinPath = "/dev/null");

// Runs a command of sh to its end, its stderr in out with its stdout.
Finished runShell(const std::string& command);

// Text quoted for sh.
std::string shellQuoted(const std::string& text);

// Changes to this process's environment for a child: "NAME=VALUE" sets NAME,
// a bare "NAME" removes it.
using EnvironmentChanges = std::vector<std::string>;

// This process's environment with the changes made, and without TMUX and
// TMUX_PANE: a test run from inside tmux must not talk to the user's own server.
std::vector<std::string> childEnvironment(const EnvironmentChanges& changes);

// Applies childEnvironment's changes to this process, for a forked child that runs no program.
void changeEnvironment(const EnvironmentChanges& changes);

// Pointers to the strings, ended by a null pointer, as exec wants them.
std::vector<char*> execArray(std::vector<std::string>& strings);

}  // namespace varnidex::support
