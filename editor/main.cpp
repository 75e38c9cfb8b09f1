// varnidex: the full-screen editor of a game directory's varnidex.hst.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/version.hpp"
#include "editor/key_map.hpp"
#include "editor/program.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <vector>

#include "config/windows_text.hpp"
#include "win32/console_terminal.hpp"
#else
#include "terminfo/terminfo_terminal.hpp"
#endif

namespace {

#ifdef _WIN32
using PlatformTerminal = varnidex::ConsoleTerminal;
#else
using PlatformTerminal = varnidex::TerminfoTerminal;
#endif

void printUsage() {
  std::fputs(
      "Usage: varnidex [GAME-DIRECTORY | GAME-DIRECTORY/varnidex.hst]\n"
      "Edits the settings file varnidex.hst of a game directory (default: the current\n"
      "one). Exit status: 0 left with Esc or F10, 1 no terminal or an empty directory\n"
      "name, 2 an unknown option, 128+N ended by signal N.\n"
      "Keys:\n",
      stdout);
  for (const varnidex::KeyBinding& binding : varnidex::kKeyBindings) {
    std::printf("  %-10s %s\n", binding.keys, binding.does);
  }
  std::fputs(
      "A typed number builds on the value shown: press Backspace first for a new one.\n"
      "D, H, P, I, Q and ; are the codes F10, Up, Down, PgUp, PgDn and F1 send, and act\n"
      "the same. Ctrl-L repaints, Ctrl-Z suspends, Ctrl-C leaves without saving.\n",
      stdout);
}

int start(int argc, const char* const* argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printUsage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(varnidex::versionText("varnidex").c_str(), stdout);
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
  if (const std::string problem = varnidex::argumentProblem(argc, argv); !problem.empty()) {
    std::fprintf(stderr, "%s\nUsage: varnidex [GAME-DIRECTORY]; try 'varnidex --help'.\n",
                 problem.c_str());
    return 2;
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
