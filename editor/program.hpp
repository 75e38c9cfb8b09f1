// Start-up and the two ways out of the editor.
#pragma once

#include <string_view>

namespace varnidex {

inline constexpr std::string_view kQuitFarewell = "Thank you for using Varnidex.\n";
inline constexpr std::string_view kSaveFarewell =
    "Configuration has been saved. Thank you for using Varnidex.\n";

// Takes the game directory from the arguments, loads the settings, sets up the
// screen and runs the key loop. False where the screen could not be started.
// A settings file that cannot be read leaves the defaults, and the status row
// says why.
bool runEditor(int argc, const char* const* argv);

// Loads the settings of gameDirectory into config and remembers what the
// file held, for the save to compare against.
void loadSettings();

// Esc: the screen back as it was, a farewell, exit status 0; nothing is written.
[[noreturn]] void quitWithoutSaving();
// F10: saves and leaves like quitWithoutSaving. A save that fails leaves the
// editor running with every edit, and says why on the status row. A file
// that another program changed since it was read, or that could not be read,
// is not replaced: the status row asks, and F10 as the next key replaces it.
void saveAndQuit();
// Any key but F10 ends the question: the next F10 asks again.
void cancelReplaceQuestion();
// Puts back the cells of the status row that a message covered, if one stands there.
void clearStatusMessage();

}  // namespace varnidex
