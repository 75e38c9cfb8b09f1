// FaultTest: the end-to-end fixture with the program run through a wrapper
// (strace, a mount namespace) or under another TERM, and the checks that
// every fault shares.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {

using support::kSettingsName;
// A save's temp file is this and the saver's process id.
inline constexpr const char* kTempPrefix = "varnidex.hst.tmp-";

// What the settings file of these tests starts as: not the defaults, so that
// a file rewritten from defaults shows.
inline Bytes oldImage() {
  Config old;
  old.set_stargate_cost_mc(-12);
  old.set_nova_chance(4);
  return imageOf(old);
}

// An image after '+' on the first line, which toggles it.
inline Bytes toggledImage(const Bytes& image) {
  Config config;
  std::copy(image.begin(), image.end(), config.image().begin());
  config.set_stargates_enabled(static_cast<std::int16_t>(config.get_stargates_enabled() == 0));
  return imageOf(config);
}

class FaultTest : public EndToEndTest {
 protected:
  // Starts the program through wrapper (its words go before the program's
  // path) on gameDirectory, with TERM set to term.
  std::unique_ptr<TmuxSession> startThrough(const std::vector<std::string>& wrapper,
                                            const std::string& gameDirectory,
                                            const std::string& term = "tmux-256color",
                                            int columns = 80, int rows = 50) {
    std::vector<std::string> command = {kLauncher, report.path().string(), kShellLine};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    command.push_back(kProgram);
    command.push_back(gameDirectory);
    return std::make_unique<TmuxSession>(command, columns, rows, directory.string(), term);
  }

  // The game directory as the running program sees it, mounts included.
  std::filesystem::path seenByProgram(const std::filesystem::path& gameDirectory) const {
    return "/proc/" + std::to_string(programPid()) + "/root" + gameDirectory.string();
  }
};

}  // namespace varnidex::e2e
