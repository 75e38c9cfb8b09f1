// Start-up and the two ways out of the editor.
#pragma once

#include <string>
#include <string_view>

#include "terminal/terminal.hpp"

namespace varnidex {

inline constexpr std::string_view kQuitFarewell = "Thank you for using Varnidex.\n";
inline constexpr std::string_view kSaveFarewell =
    "Configuration has been saved. Thank you for using Varnidex.\n";

// How a run of the editor ended: the exit status main returns, and where the
// screen could not start, the one line that says so on standard error.
struct EditorExit {
  int status = 0;
  std::string error;
};

// Why the arguments cannot start the editor, or empty: an argument that
// starts with - and names no directory is a mistyped option, not a game
// directory (./-x reaches a directory of that name). main says it with the
// usage line and status 2 before the screen starts.
std::string argumentProblem(int argc, const char* const* argv);
// The game directory an argument names: the argument itself, or the directory
// of a regular file called varnidex.hst that it names.
std::string gameDirectoryOf(const std::string& argument);

// A whole run on terminal: the game directory from the arguments, the settings
// loaded, the screen set up, and the key loop until Esc or F10 leaves. A
// settings file that cannot be read leaves the defaults, and the status row
// says why. The program-wide state is taken as it is (at start, the defaults,
// page 1, line 1).
EditorExit runEditor(Terminal& terminal, int argc, const char* const* argv);

// Sets up what a run of the editor keeps for itself: no file read yet, no
// question asked, the notice as stored. runEditor starts with it.
void beginEditorRun();
// Loads the settings of gameDirectory into config and remembers what the
// file held, for the save to compare against.
void loadSettings();

// Esc: the screen back as it was, a farewell, exit status 0; nothing is written.
// Ends the run through Console::exitProgram.
[[noreturn]] void quitWithoutSaving();
// F10: saves and leaves like quitWithoutSaving. A save that fails leaves the
// editor running with every edit, and says why on the status row. A file
// that another program changed since it was read, or that could not be read,
// is not replaced: the status row asks, and F10 as the next key replaces it.
void saveAndQuit();
// Any key but F10 ends the question: the next F10 asks again.
void cancelReplaceQuestion();
// F1: the status row says what the selected line allows, its default and the
// name varnidex-cli gives it, until the next key.
void describeSelectedLine();

}  // namespace varnidex
