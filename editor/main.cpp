// varnidex: the full-screen editor of a game directory's varnidex.hst.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/version.hpp"
#include "editor/key_loop.hpp"
#include "editor/program.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <vector>

#include "config/windows_text.hpp"
#include "win32/console_terminal.hpp"
#else
#include "curses/curses_terminal.hpp"
#endif

namespace {

#ifdef _WIN32
using PlatformTerminal = varnidex::ConsoleTerminal;
#else
using PlatformTerminal = varnidex::CursesTerminal;
#endif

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

int start(int argc, const char* const* argv) {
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
  if (!PlatformTerminal::usable(why)) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  PlatformTerminal terminal;
  const varnidex::EditorExit exit = varnidex::runEditor(terminal, argc, argv);
  if (!exit.error.empty()) std::fprintf(stderr, "%s\n", exit.error.c_str());
  return exit.status;
}

}  // namespace

#ifdef _WIN32
// The arguments arrive as UTF-16; the program keeps them as UTF-8. What it
// prints outside its screen (help, farewell, errors) is, byte for byte, what
// it prints on Linux, as varnidex-cli's output is.
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments = varnidex::windows::utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return start(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  return start(argc, argv);
}
#endif
