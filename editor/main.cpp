// varnidex: the full-screen editor of a game directory's varnidex.hst.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/version.hpp"
#include "curses/curses_terminal.hpp"
#include "editor/key_loop.hpp"
#include "editor/program.hpp"

namespace {

void printUsage() {
  std::fputs(
      "Usage: varnidex [GAME-DIRECTORY]\n"
      "Edits the settings file varnidex.hst of a game directory (default: the current one).\n"
      "Keys:\n",
      stdout);
  for (const varnidex::KeyBinding& binding : varnidex::kKeyBindings) {
    std::printf("  %-10s %s\n", binding.keys, binding.does);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printUsage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("varnidex %s\n", varnidex::kVersion);
    return 0;
  }
  // Most often an unset shell variable; taken as it is, it would mean the
  // file /varnidex.hst.
  if (argc == 2 && argv[1][0] == '\0') {
    std::fputs(
        "varnidex: the game directory is an empty name; give none, or ., for the current one\n",
        stderr);
    return 1;
  }
  std::string why;
  if (!varnidex::CursesTerminal::usable(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  varnidex::CursesTerminal terminal;
  const varnidex::EditorExit exit = varnidex::runEditor(terminal, argc, argv);
  if (!exit.error.empty()) std::fprintf(stderr, "%s\n", exit.error.c_str());
  return exit.status;
}
