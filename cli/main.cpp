// varnidex-cli: reads, checks and changes a game directory's varnidex.hst
// from scripts, with the editor's names and limits.
#include <array>
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/commands.hpp"
#include "cli/printable.hpp"
#include "config/settings_file.hpp"
#include "config/version.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <vector>

#include "cli/console_streams.hpp"
#include "config/windows_text.hpp"
#endif

namespace {

using varnidex::cli::Invocation;
using varnidex::cli::kRefused;
using varnidex::cli::kSuccess;

// One subcommand: its name, operands, options and help.
struct Command {
  std::string_view name;
  std::string_view usage;  // after "varnidex-cli "
  std::string_view summary;
  std::string_view help;
  std::size_t fewestOperands;
  std::size_t mostOperands;  // kAny for no limit
  std::size_t directories;   // how many leading operands name a game directory
  std::string_view option;   // the one option it takes besides --help, or empty
  int (*run)(const Invocation&);
};

constexpr std::size_t kAny = ~std::size_t{0};

constexpr std::array kCommands{
    Command{"show", "show [--json] [DIR]", "every setting, one a line: NAME = VALUE",
            "Prints every setting of DIR/varnidex.hst (default DIR: .) in the editor's screen\n"
            "order, one a line as NAME = VALUE. A value the editor would not write is shown as\n"
            "its raw number followed by a # comment that says what is wrong with it.\n"
            "  --json  one JSON object instead; an odd value becomes {\"raw\": ..., \"problem\": "
            "...}\n",
            0, 1, 1, "--json", varnidex::cli::showCommand},
    Command{"get", "get DIR NAME...", "the values of the named settings, one a line",
            "Prints the value of each named setting, one a line, in the order named. An odd\n"
            "value is printed raw and its problem is reported on standard error.\n",
            2, kAny, 1, "", varnidex::cli::getCommand},
    Command{"set", "set DIR NAME=VALUE...", "changes settings, all or none",
            "Checks every assignment against the setting's limits first, and refuses a\n"
            "setting named twice; if any is refused, each refusal is reported, nothing is\n"
            "written and the status is 2. Otherwise the file is saved once, safely, as the\n"
            "editor's F10 saves it. Values: yes or no for a flag, no, yes or never for a\n"
            "per-race device state, a whole number for a number, a decimal number for\n"
            "stargate_prop_factor.\n",
            2, kAny, 1, "", varnidex::cli::setCommand},
    Command{"import", "import [--raw] DIR FILE",
            "sets the settings that FILE names (- reads stdin)",
            "Reads lines NAME = VALUE as show prints them; blank lines and # comments are\n"
            "skipped, and so are a byte order mark at the start and a Ctrl-Z at the end.\n"
            "FILE is UTF-8, or UTF-16 with its byte order mark (Notepad's \"Unicode\").\n"
            "Every line is checked as set checks it, and all are taken or none. Settings\n"
            "that FILE does not name keep their values.\n"
            "  --raw  also take a raw number the editor would not write (a flag of 7, a\n"
            "         number beyond its limits, a NaN as 0x and its 64 bits), so that the\n"
            "         output of show imports back byte for byte whatever the file held\n",
            2, 2, 1, "--raw", varnidex::cli::importCommand},
    Command{"check", "check DIR", "lists odd values and a file that is not 174 bytes",
            "Lists every value outside its limits or with bad data, and a settings file that\n"
            "is missing, a symbolic link to nothing or not 174 bytes long. Status 1 if\n"
            "anything is listed, 0 if not.\n",
            1, 1, 1, "", varnidex::cli::checkCommand},
    Command{"diff", "diff DIR1 DIR2", "the settings that differ, with both values",
            "Prints NAME = VALUE1 -> VALUE2 for every setting that differs. Status 0 if the\n"
            "two hold the same settings, 1 if they differ.\n",
            2, 2, 2, "", varnidex::cli::diffCommand},
    Command{"init", "init [--force] DIR", "writes a settings file with the defaults",
            "Writes DIR/varnidex.hst with every setting at its default. An existing file is\n"
            "refused (status 2) unless --force is given.\n",
            1, 1, 1, "--force", varnidex::cli::initCommand},
};

void printUsage(std::ostream& out) {
  out << "Usage: varnidex-cli COMMAND ARGUMENTS...\n"
         "Reads, checks and changes the settings file varnidex.hst of a game directory,\n"
         "with the names and limits of the varnidex editor.\n\nCommands:\n";
  for (const Command& command : kCommands) {
    std::string usage(command.usage);
    usage.resize(26, ' ');
    out << "  " << usage << command.summary << '\n';
  }
  out << "\n'varnidex-cli COMMAND --help' tells more about one. Exit status: 0 success,\n"
         "1 a failed check or save, or a settings file that cannot be read (diff: the\n"
         "settings differ), 2 wrong usage or a refused value (nothing is written then).\n";
}

int usageError(const std::string& text, const Command* command) {
  std::cerr << "varnidex-cli: " << varnidex::cli::printable(text) << '\n';
  if (command != nullptr) {
    std::cerr << "Usage: varnidex-cli " << command->usage << '\n';
  } else {
    std::cerr << "Try 'varnidex-cli --help'.\n";
  }
  return kRefused;
}

void setOption(Invocation& invocation, std::string_view option) {
  if (option == "--json") invocation.json = true;
  if (option == "--raw") invocation.raw = true;
  if (option == "--force") invocation.force = true;
}

int runCommand(const Command& command, int argc, char** argv) {
  Invocation invocation;
  bool optionsEnd = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && argument == "--help") {
      std::cout << "Usage: varnidex-cli " << command.usage << '\n' << command.help;
      return kSuccess;
    } else if (!optionsEnd && argument.starts_with("--")) {
      if (argument != command.option) {
        return usageError(std::string(command.name) + " has no option " + std::string(argument),
                          &command);
      }
      setOption(invocation, argument);
    } else {
      invocation.operands.emplace_back(argument);
    }
  }
  const std::size_t count = invocation.operands.size();
  if (count < command.fewestOperands || count > command.mostOperands) {
    return usageError(count < command.fewestOperands ? "too few arguments" : "too many arguments",
                      &command);
  }
  // An empty name is most often an unset shell variable; taken as it is, it
  // would mean the file /varnidex.hst.
  for (std::size_t i = 0; i < command.directories && i < count; ++i) {
    if (invocation.operands[i].empty()) {
      return usageError("the game directory is an empty name; use . for the current one", &command);
    }
    const std::string note = varnidex::mendTrailingQuote(invocation.operands[i]);
    if (!note.empty()) std::cerr << "varnidex-cli: " << varnidex::cli::printable(note) << '\n';
  }
  return command.run(invocation);
}

int start(int argc, char** argv) {
  if (argc < 2) return usageError("no command given", nullptr);
  const std::string_view first = argv[1];
  if (first == "--help") {
    printUsage(std::cout);
    return kSuccess;
  }
  if (first == "--version") {
    std::cout << "varnidex-cli " << varnidex::kVersion << '\n';
    return kSuccess;
  }
  for (const Command& command : kCommands) {
    if (command.name == first) return runCommand(command, argc, argv);
  }
  return usageError("no command named '" + std::string(first) + "'", nullptr);
}

}  // namespace

#ifdef _WIN32
// The arguments arrive as UTF-16 and are used as UTF-8; what the program
// prints is, byte for byte, what it prints on Linux, and a console shows it
// as such.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments = varnidex::windows::utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const varnidex::cli::ConsoleStreams streams;
  return start(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  return start(argc, argv);
}
#endif
