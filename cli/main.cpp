// varnidex-cli: reads, checks and changes a game directory's varnidex.hst
// from scripts, with the editor's names and limits.
#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "catalogue/setting_facts.hpp"
#include "cli/commands.hpp"
#include "cli/completion.hpp"
#include "cli/printable.hpp"
#include "cli/setting_names.hpp"
#include "cli/setting_text.hpp"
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
  // Both bounds are inclusive, and an option that stands for an operand counts towards them.
  std::size_t fewestOperands;
  std::size_t mostOperands;  // kAny for no limit
  std::size_t directories;   // how many leading operands name a game directory
  // Compared whole with the argument, dashes included, so it is written here as the user types it.
  std::string_view option;   // the one option it takes besides --help, or empty
  // Lets 'diff --defaults DIR' pass with one operand where two are required.
  bool optionIsOperand;      // the option stands for one of the operands
  int (*run)(const Invocation&);
  // The status for a game directory or settings file that cannot be read.
  int trouble = varnidex::cli::kFailed;
};

// The largest std::size_t, so the test against mostOperands cannot fail for a real number of
// operands.
constexpr std::size_t kAny = ~std::size_t{0};

// This table drives the dispatch, the argument checks, the help and the completion script. The
// usage text is read by bashCompletion as well as by people, so it has to keep to the form of
// command, bracketed options, then operands. A new option also needs its line in setOption, or it
// is accepted without effect.
constexpr std::array kCommands{
    Command{"show", "show [--json] [DIR]", "every setting, one a line: NAME = VALUE",
            "Prints every setting of DIR/varnidex.hst (default DIR: .) in the editor's screen\n"
            "order, one a line as NAME = VALUE. A value the editor would not write is shown\n"
            "as its raw number followed by a # comment that says what is wrong with it.\n"
            "  --json  one JSON object instead; an odd value becomes\n"
            "          {\"raw\": ..., \"problem\": ...}. import reads it back.\n",
            0, 1, 1, "--json", false, varnidex::cli::showCommand},
    Command{"get", "get DIR NAME...", "the values of the named settings, one a line",
            "Prints the value of each named setting, one a line, in the order named. An odd\n"
            "value is printed raw and its problem is reported on standard error.\n",
            2, kAny, 1, "", false, varnidex::cli::getCommand},
    Command{"set", "set DIR NAME=VALUE...", "changes settings, all or none",
            "Checks every assignment against the setting's limits first, and refuses a\n"
            "setting named twice; if any is refused, each refusal is reported, nothing is\n"
            "written and the status is 2. Otherwise the file is saved once, safely, as the\n"
            "editor's F10 saves it. Values: yes or no for a flag, no, yes or never for a\n"
            "per-race device state (in any letter case), a whole number for a number, a\n"
            "decimal number for stargate_prop_factor. Names are matched in any letter case,\n"
            "and a race may be named by any of its labels on the screen\n"
            "(space_torp_cost.borg); 'varnidex-cli describe' lists every name.\n",
            2, kAny, 1, "", false, varnidex::cli::setCommand},
    Command{"import", "import [--raw] DIR FILE",
            "sets the settings that FILE names (- reads stdin)",
            "Reads lines NAME = VALUE as show prints them; blank lines and # comments are\n"
            "skipped, and so are a byte order mark at the start and a Ctrl-Z at the end.\n"
            "FILE is UTF-8, or UTF-16 with its byte order mark (Notepad's \"Unicode\"). A\n"
            "FILE that starts with { is read as the JSON object of show --json. Every\n"
            "setting is checked as set checks it, and all are taken or none. Settings that\n"
            "FILE does not name keep their values.\n"
            "  --raw  also take a raw number the editor would not write (a flag of 7, a\n"
            "         number beyond its limits, a NaN as 0x and its 64 bits), so that the\n"
            "         output of show imports back byte for byte whatever the file held\n",
            2, 2, 1, "--raw", false, varnidex::cli::importCommand},
    Command{"check", "check DIR", "lists odd values and a file that is not 174 bytes",
            "Lists every value outside its limits or with bad data, and a settings file that\n"
            "is missing, a symbolic link to nothing or not 174 bytes long. Status 1 if\n"
            "anything is listed, 0 if not.\n",
            1, 1, 1, "", false, varnidex::cli::checkCommand},
    Command{"diff", "diff [--defaults] DIR1 DIR2", "the settings that differ, both values",
            "Prints NAME = VALUE1 -> VALUE2 for every setting that differs. Status 0 if the\n"
            "two hold the same settings, 1 if they differ, 2 if they cannot be compared\n"
            "(a missing directory, a file that cannot be read, wrong usage), as diff(1).\n"
            "  --defaults  compares the defaults with DIR: diff --defaults DIR\n",
            2, 2, 2, "--defaults", true, varnidex::cli::diffCommand, varnidex::cli::kTrouble},
    Command{"init", "init [--force] DIR", "writes a settings file with the defaults",
            "Writes DIR/varnidex.hst with every setting at its default. An existing file is\n"
            "refused (status 2) unless --force is given.\n",
            1, 1, 1, "--force", false, varnidex::cli::initCommand},
    Command{"describe", "describe [--json] [NAME...]", "what each setting allows, its default",
            "Lists for each named setting (default: all, in screen order) its label on the\n"
            "screen, page and line, kind, limits or values, default, and its offset and\n"
            "size in varnidex.hst, one a line. Names are matched as set matches them.\n"
            "  --json  one JSON object instead, keyed by the names, with the other names\n"
            "          each setting answers to\n",
            0, kAny, 0, "--json", false, varnidex::cli::describeCommand},
};

// Takes the stream as a parameter and leaves the exit status to the caller.
void printUsage(std::ostream& out) {
  out << "Usage: varnidex-cli COMMAND ARGUMENTS...\n"
         "Reads, checks and changes the settings file varnidex.hst of a game directory,\n"
         "with the names and limits of the varnidex editor.\n\nCommands:\n";
  std::size_t width = 0;
  // The column is the longest usage plus two spaces: 'describe [--json] [NAME...]' has 27
  // characters, so the summaries start 29 after the indent.
  for (const Command& command : kCommands) width = std::max(width, command.usage.size() + 2);
  for (const Command& command : kCommands) {
    std::string usage(command.usage);
    usage.resize(width, ' ');
    out << "  " << usage << command.summary << '\n';
  }
  out << "\nDIR is a game directory; one that does not exist is refused. 'varnidex-cli\n"
         "COMMAND --help' tells more about a command. Exit status: 0 success, 1 a failed\n"
         "check or save, a missing directory or a settings file that cannot be read,\n"
         "2 wrong usage or a refused value (nothing is written then). diff: 0 the same,\n"
         "1 different, 2 trouble.\n"
         "'varnidex-cli --bash-completion' prints a bash completion script for it.\n";
}

// The bash completion script, from the usage lines and the accepted names.
std::string completionScript() {
  // The views point at the string literals of kCommands, so they stay valid for the whole call.
  std::vector<std::string_view> usages;
  for (const Command& command : kCommands) usages.push_back(command.usage);
  std::vector<varnidex::cli::CompletedName> names;
  for (const varnidex::cli::AcceptedName& name : varnidex::cli::acceptedNames()) {
    const varnidex::ValueFormat format = name.setting->line->format;
    // Only these two formats have a fixed list of words; the names of whole and decimal numbers
    // get an empty list, and so nothing to complete after the '='.
    const bool words =
        format == varnidex::ValueFormat::Flag || format == varnidex::ValueFormat::ThreeState;
    names.push_back({name.name, words ? varnidex::valueWords(format) : std::vector<std::string>{}});
  }
  return varnidex::cli::bashCompletion(usages, names);
}

// With a command, its own usage line follows the message; with nullptr, a pointer to the general
// help. The text may quote an argument, so it goes through printable here and callers pass it as
// it came. The status is returned so that a caller can report and leave in one statement.
int usageError(const std::string& text, const Command* command) {
  std::cerr << "varnidex-cli: " << varnidex::cli::printable(text) << '\n';
  if (command != nullptr) {
    std::cerr << "Usage: varnidex-cli " << command->usage << '\n';
  } else {
    std::cerr << "Try 'varnidex-cli --help'.\n";
  }
  return kRefused;
}

// runCommand has already matched the option against the command's own, so one that is not listed
// here changes nothing and raises no error.
void setOption(Invocation& invocation, std::string_view option) {
  if (option == "--json") invocation.json = true;
  if (option == "--raw") invocation.raw = true;
  if (option == "--force") invocation.force = true;
  if (option == "--defaults") invocation.defaults = true;
}

// A game directory operand that does not exist, or is not a directory, is
// refused: taken as it is, it would read as the defaults. One that starts
// with - and is no directory is a mistyped option (./-x reaches a directory
// of that name).
int checkDirectory(const Command& command, const std::string& operand) {
  namespace fs = std::filesystem;
  // With an error code, fs::status reports a failure in its result instead of throwing, and
  // is_directory is then false.
  std::error_code failure;
  // The folder the settings file is looked for in ("Z:" on Windows is the
  // current folder of drive Z).
  const std::string file = varnidex::settingsPath(operand);
  // Going through std::u8string makes the path read the bytes as UTF-8; a plain char string would
  // be taken in the active code page on Windows.
  const fs::path path = fs::path(std::u8string(file.begin(), file.end())).parent_path();
  const fs::file_status status = fs::status(path, failure);
  if (fs::is_directory(status)) return kSuccess;
  // Wrong usage, so the status is kRefused whatever the command's trouble status is.
  if (operand.starts_with("-")) {
    usageError(std::string(command.name) + " has no option " + operand, &command);
    return varnidex::cli::kRefused;
  }
  const bool missing = !fs::exists(status);
  std::cerr << "varnidex-cli: " << (missing ? "no such directory: " : "not a directory: ")
            << varnidex::cli::printable(operand) << '\n';
  // The directory forgotten, a setting's name came first.
  if (varnidex::cli::findSetting(operand) != nullptr) {
    std::cerr << "Usage: varnidex-cli " << command.usage << '\n';
  }
  // For diff this is kTrouble, because its status 1 already means that the settings differ; the
  // other commands keep kFailed.
  return command.trouble;
}

// Sorts the arguments into options and operands, checks the number of operands, then the
// directories, and only then runs the command. A command's function can therefore count on an
// operand count within its bounds and on leading directories that existed when they were checked.
int runCommand(const Command& command, int argc, char** argv) {
  Invocation invocation;
  bool optionsEnd = false;
  // argv[0] is the program and argv[1] the command's name, which start has matched.
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After the first -- every argument is an operand, a second -- included, so a name that starts
    // with two dashes can still be given.
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && argument == "--help") {
      // Answered as soon as it is reached, before operands are counted, so 'get --help' works
      // without a directory. A wrong option in front of it is refused first.
      std::cout << "Usage: varnidex-cli " << command.usage << '\n' << command.help;
      return kSuccess;
    } else if (!optionsEnd && argument.starts_with("--")) {
      // A command without an option has an empty text here, which no argument starting with -- can
      // equal. Arguments with a single dash do not come this way: import needs - as an operand for
      // stdin.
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
  // For 'diff --defaults DIR' one operand and one stood for make the required 2; 'diff --defaults
  // DIR1 DIR2' makes 3 and is refused.
  const std::size_t stoodFor = command.optionIsOperand && invocation.defaults ? 1 : 0;
  if (count + stoodFor < command.fewestOperands || count + stoodFor > command.mostOperands) {
    // Comparing count alone is enough to choose the words: 'diff --defaults DIR1 DIR2' has 2
    // operands, not fewer than 2, so it reads as too many.
    return usageError(count < command.fewestOperands ? "too few arguments" : "too many arguments",
                      &command);
  }
  // An empty name is most often an unset shell variable; taken as it is, it
  // would mean the file /varnidex.hst.
  for (std::size_t i = 0; i < command.directories && i < count; ++i) {
    if (invocation.operands[i].empty()) {
      return usageError("the game directory is an empty name; use . for the current one", &command);
    }
    // A note is only reported; the command goes on.
    const std::string note = varnidex::mendTrailingQuote(invocation.operands[i]);
    if (!note.empty()) std::cerr << "varnidex-cli: " << varnidex::cli::printable(note) << '\n';
  }
  // A second loop, so that all names are looked at before any directory is: with an empty DIR2,
  // diff reports wrong usage even if DIR1 does not exist. The first directory that fails ends the
  // run.
  for (std::size_t i = 0; i < command.directories && i < count; ++i) {
    const int status = checkDirectory(command, invocation.operands[i]);
    if (status != kSuccess) return status;
  }
  return command.run(invocation);
}

// Only argv[1] is tried as a general option, and whatever follows --help, --version or
// --bash-completion is ignored.
int start(int argc, char** argv) {
  if (argc < 2) return usageError("no command given", nullptr);
  const std::string_view first = argv[1];
  if (first == "--help") {
    printUsage(std::cout);
    return kSuccess;
  }
  if (first == "--version") {
    std::cout << varnidex::versionText("varnidex-cli");
    return kSuccess;
  }
  if (first == "--bash-completion") {
    std::cout << completionScript();
    return kSuccess;
  }
  // Command names are matched exactly, letter case included, unlike the names of settings.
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
  // Owns the bytes that pointers refers to, so it must outlive the call of start and not change
  // size once the pointers are taken.
  std::vector<std::string> arguments = varnidex::windows::utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  // Keeps the convention that the list of arguments ends with a null pointer.
  pointers.push_back(nullptr);
  // In text mode the C runtime would write each new line as CR LF, and on input would turn CR LF
  // into a new line and stop at a Ctrl-Z. Binary mode passes the bytes as they are, which UTF-16
  // input from stdin needs.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Has to be alive while start runs: its destructor flushes the output and gives the streams
  // their buffers back after the status is known.
  const varnidex::cli::ConsoleStreams streams;
  return start(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  return start(argc, argv);
}
#endif
