// Loads the settings of the game directory given as argument, changes one
// value so that the image differs from the file, and saves. Exits 0 when the
// file was saved and 1, with the reason on stderr, when it was not.
#include <cstdint>
#include <cstdio>

#include "config/config.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnidex_save_probe GAME_DIRECTORY\n");
    return 2;
  }
  const varnidex::FileSnapshot found = varnidex::config.load(argv[1]);
  const std::int16_t cost = varnidex::config.get_stargate_cost_tritanium();
  varnidex::config.set_stargate_cost_tritanium(static_cast<std::int16_t>(cost ^ 1));
  const varnidex::SaveResult result = varnidex::config.save(argv[1], found);
  if (!result.saved()) {
    if (result.outcome == varnidex::SaveOutcome::Changed) {
      std::fprintf(stderr, "changed by another program\n");
    } else {
      const char* prefix = result.outcome == varnidex::SaveOutcome::Unfinished
                               ? "written in place, but "
                           : result.outcome == varnidex::SaveOutcome::Partial
                               ? "the file holds part of the new settings: "
                               : "";
      std::fprintf(stderr, "%s%s\n", prefix, result.reason().c_str());
    }
    return 1;
  }
  return 0;
}
