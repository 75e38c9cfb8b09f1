// Start-up and the two ways out of the editor.
#pragma once

#include <string_view>

namespace varnidex {

inline constexpr std::string_view kQuitFarewell = "Thank you for using Varnidex.\n";
inline constexpr std::string_view kSaveFarewell =
    "Configuration has been saved. Thank you for using Varnidex.\n";

// Takes the game directory from the arguments, loads the settings, sets up the
// screen and runs the key loop. False where the screen could not be started.
bool runEditor(int argc, const char* const* argv);

// Esc: the screen back as it was, a farewell, exit status 0; nothing is written.
[[noreturn]] void quitWithoutSaving();
// F10: saves and leaves like quitWithoutSaving. A save that fails leaves the
// editor running with every edit, and says why on the status row.
void saveAndQuit();
// Puts back the cells of the status row that a message covered, if one stands there.
void clearStatusMessage();

}  // namespace varnidex
