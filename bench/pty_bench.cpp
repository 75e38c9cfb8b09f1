// The benchmark driver: runs varnidex in a pseudo-terminal and measures what
// it sends to the terminal, what each key costs in instructions (under
// callgrind), its start-up time and its peak memory. Prints one table.
//   varnidex_bench PROGRAM [--runs N] [--no-callgrind] [--dump]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/pty_program.hpp"
#include "tests/support/scratch_dir.hpp"

namespace {

namespace support = varnidex::support;

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

// Key sequences as an xterm sends them.
constexpr const char* kDown = "\x1b[B";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kPgDn = "\x1b[6~";
constexpr const char* kPgUp = "\x1b[5~";
constexpr const char* kEsc = "\x1b";

struct Size {
  unsigned short rows;
  unsigned short columns;
};

// What the program runs in: an xterm in a UTF-8 locale, with a short Esc delay.
const support::EnvironmentChanges kEnvironment = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL",
                                                  "ESCDELAY=25"};

std::vector<std::string> withArgument(std::vector<std::string> command, const std::string& word) {
  command.push_back(word);
  return command;
}

// One run of the program on the slave side of a pseudo-terminal.
class Session : public support::PtyProgram {
 public:
  Session(const std::vector<std::string>& command, Size size, const std::string& directory)
      : PtyProgram(withArgument(command, directory), size.columns, size.rows, kEnvironment) {}

  void send(const std::string& keys) {
    if (!type(keys)) throw std::runtime_error("write to the terminal failed");
  }
  // Milliseconds from the start to the last byte read so far.
  double millisecondsToLastByte() const {
    return std::chrono::duration<double, std::milli>(lastByte() - started()).count();
  }
  // A figure in KiB from a /proc file of the running program, summed over
  // the lines that start with any of the keys.
  long procKiB(const char* file, std::initializer_list<const char*> keys) const {
    std::ifstream in("/proc/" + std::to_string(pid()) + "/" + file);
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
      for (const char* key : keys) {
        if (line.rfind(key, 0) == 0) total += std::stol(line.substr(std::strlen(key)));
      }
    }
    return total;
  }
  // Waits for the program to end (reading what it still sends); its status.
  // usage() has its resources then.
  int finish() {
    if (!waitForEnd(std::chrono::minutes(5))) throw std::runtime_error("the program did not end");
    return exitStatus() >= 0 ? exitStatus() : 128 + signal();
  }
};

const Milliseconds kQuiet(150);
bool dumpBytes = false;

// What the program sent, with control bytes escaped, for --dump.
void dump(const char* what, const std::string& bytes) {
  if (!dumpBytes) return;
  std::string text;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == 0x1b) {
      text += "\\e";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      text += hex;
    } else {
      text += ch;
    }
  }
  std::fprintf(stderr, "%s (%zu bytes): %s\n", what, bytes.size(), text.c_str());
}
const Milliseconds kLimit(3000);

// One key to measure: the keys that lead to it, and the key itself.
struct KeyCase {
  const char* name;
  std::string before;                // sent, one key at a time, before the measured key
  std::vector<std::string> presses;  // one measured press; a cycle of them when repeated
  int few = 10;                      // presses of the two sessions whose difference is measured
  int many = 40;
  unsigned short onlyRows = 0;  // measured only in a terminal of these rows, where set
};

std::string repeated(const char* key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

const std::vector<KeyCase> kKeyCases{
    {"Down", "", {kDown}},
    {"'+' on a number", kDown, {"+"}},
    // Digits alone could reach a number that a further digit leaves as it is.
    {"a digit or Backspace in entry", kDown, {"1", "\x7f"}},
    {"Enter on a flag", "", {"\r"}},
    {"PgDn (a page change)", "", {kPgDn, kPgUp}},
    // The page change leaves the lines bright white, where page 1 starts light grey.
    {"'+' after a page change", kPgDn, {"+"}},
    // From line 17 (row 24) on, each Down down to line 32 (row 43) moves the
    // rows of an 80x24 terminal, by one row or, past a heading, by three.
    {"Down that scrolls the view", repeated(kDown, 16), {kDown}, 3, 15, 24},
};

struct Figures {
  std::size_t startupBytes = 0;
  std::vector<std::size_t> keyBytes;
  double startupMilliseconds = 0;
  long startupInstructions = 0;
  std::vector<double> keyInstructions;
  long peakKiB = 0;
  long privateKiB = 0;
  long maxRssKiB = 0;
};

void expectExit(Session& session, const char* what) {
  const int status = session.finish();
  if (status != 0)
    throw std::runtime_error(std::string(what) + ": the program ended with status " +
                             std::to_string(status));
}

// Sends keys one at a time, each after the program has answered the last one.
void sendEach(Session& session, const std::vector<std::string>& keys, Milliseconds quiet,
              Milliseconds limit) {
  for (const std::string& key : keys) {
    session.send(key);
    session.readUntilQuiet(quiet, limit);
  }
}

std::vector<std::string> splitKeys(const std::string& keys) {
  // The prefixes are whole escape sequences or single characters.
  std::vector<std::string> out;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t length = 1;
    if (keys[i] == '\x1b' && i + 1 < keys.size() && keys[i + 1] == '[') {
      length = keys.find_first_of("~ABCD", i + 2) - i + 1;
    }
    out.push_back(keys.substr(i, length));
    i += length;
  }
  return out;
}

// Bytes of the start-up screen and of one press of each key, in one session.
void measureBytes(const std::string& program, Size size, Figures& figures) {
  support::ScratchDir directory;
  Session session({program}, size, directory.str());
  const std::string startup = session.readUntilQuiet(kQuiet, kLimit);
  dump("start-up", startup);
  figures.startupBytes = startup.size();
  auto press = [&](const char* what, const std::string& key) {
    session.send(key);
    const std::string out = session.readUntilQuiet(kQuiet, kLimit);
    dump(what, out);
    figures.keyBytes.push_back(out.size());
  };
  // One session walks through the cases: Down to line 2, '+' on it, a digit
  // (ended by Enter), back Up to the flag on line 1, Enter on it, PgDn, '+'
  // on the number of page 2's line 1, PgUp.
  press("Down", kDown);
  press("'+'", "+");
  press("digit", "5");
  sendEach(session, {"\r", kUp}, kQuiet, kLimit);
  press("Enter on a flag", "\r");
  press("PgDn", kPgDn);
  press("'+' after a page change", "+");
  press("PgUp", kPgUp);
  figures.peakKiB = session.procKiB("status", {"VmHWM:"});
  figures.privateKiB = session.procKiB("smaps_rollup", {"Private_Clean:", "Private_Dirty:"});
  session.send(kEsc);
  if (session.finish() != 0) throw std::runtime_error("the byte session did not end with status 0");
  figures.maxRssKiB = session.usage().ru_maxrss;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Start-up time: from the start of the process to the last byte of its first screen.
double measureStartup(const std::string& program, Size size, int runs) {
  support::ScratchDir directory;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    Session session({program}, size, directory.str());
    if (session.readUntilQuiet(kQuiet, kLimit).empty())
      throw std::runtime_error("no start-up screen");
    times.push_back(session.millisecondsToLastByte());
    session.send(kEsc);
    expectExit(session, "start-up run");
  }
  return median(times);
}

long callgrindTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0)
      return std::stol(line.substr(line.find(':') + 1));
  }
  throw std::runtime_error("no totals in " + file);
}

// Instructions of one session under callgrind: the start, the keys, Esc.
long instructions(const std::string& program, Size size, const std::vector<std::string>& keys) {
  support::ScratchDir directory;
  const std::string out = directory.str() + "/callgrind.out";
  {
    // The game directory is a subdirectory, so that the output file does not sit in it.
    std::filesystem::create_directory(directory.str() + "/game");
    Session session({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program}, size,
                    directory.str() + "/game");
    const auto t0 = Clock::now();
    session.readUntilQuiet(Milliseconds(1000), Milliseconds(60000));
    const auto t1 = Clock::now();
    sendEach(session, keys, Milliseconds(40), Milliseconds(3000));
    const auto t2 = Clock::now();
    session.send(kEsc);
    expectExit(session, "callgrind run");
    const auto t3 = Clock::now();
    auto ms = [](auto d) {
      return static_cast<long>(std::chrono::duration_cast<Milliseconds>(d).count());
    };
    std::fprintf(stderr, "callgrind session of %zu keys: start %ld ms, keys %ld ms, end %ld ms\n",
                 keys.size(), ms(t1 - t0), ms(t2 - t1), ms(t3 - t2));
  }
  return callgrindTotal(out);
}

void measureInstructions(const std::string& program, Size size, Figures& figures) {
  figures.startupInstructions = instructions(program, size, {});
  for (const KeyCase& c : kKeyCases) {
    if (c.onlyRows != 0 && c.onlyRows != size.rows) {
      figures.keyInstructions.push_back(-1);
      continue;
    }
    auto session = [&](int presses) {
      std::vector<std::string> keys = splitKeys(c.before);
      for (int i = 0; i < presses; ++i)
        keys.push_back(c.presses[static_cast<std::size_t>(i) % c.presses.size()]);
      // A digit entry is ended with Esc, which restores the value and leaves Esc for the quit.
      if (c.presses[0] == "1") keys.push_back(kEsc);
      return instructions(program, size, keys);
    };
    figures.keyInstructions.push_back(static_cast<double>(session(c.many) - session(c.few)) /
                                      (c.many - c.few));
  }
}

void printTable(const std::vector<Size>& sizes, const std::vector<Figures>& all) {
  auto row = [&](const std::string& name, auto value) {
    std::printf("| %-40s |", name.c_str());
    for (std::size_t i = 0; i < sizes.size(); ++i) std::printf(" %12s |", value(all[i]).c_str());
    std::printf("\n");
  };
  auto number = [](double v) {
    if (v < 0) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return std::string(text);
  };
  std::printf("| %-40s |", "");
  for (const Size& s : sizes)
    std::printf(" %12s |", (std::to_string(s.columns) + "x" + std::to_string(s.rows)).c_str());
  std::printf("\n|%s|", std::string(42, '-').c_str());
  for (std::size_t i = 0; i < sizes.size(); ++i) std::printf("%s|", std::string(14, '-').c_str());
  std::printf("\n");
  row("bytes: start-up screen", [&](const Figures& f) { return std::to_string(f.startupBytes); });
  const char* byteNames[] = {"bytes: Down",
                             "bytes: '+' on a number",
                             "bytes: a digit during entry",
                             "bytes: Enter on a flag",
                             "bytes: PgDn",
                             "bytes: '+' after a page change",
                             "bytes: PgUp"};
  for (std::size_t k = 0; k < std::size(byteNames); ++k)
    row(byteNames[k], [&](const Figures& f) { return std::to_string(f.keyBytes[k]); });
  row("instructions: start-up and Esc",
      [&](const Figures& f) { return number(static_cast<double>(f.startupInstructions)); });
  for (std::size_t k = 0; k < kKeyCases.size(); ++k) {
    row(std::string("instructions/key: ") + kKeyCases[k].name,
        [&](const Figures& f) { return number(f.keyInstructions[k]); });
  }
  row("start-up to first screen, median ms", [&](const Figures& f) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", f.startupMilliseconds);
    return std::string(text);
  });
  row("peak memory VmHWM before Esc, KiB",
      [&](const Figures& f) { return std::to_string(f.peakKiB); });
  row("peak memory ru_maxrss at exit, KiB",
      [&](const Figures& f) { return std::to_string(f.maxRssKiB); });
  row("of it private to the program, KiB",
      [&](const Figures& f) { return std::to_string(f.privateKiB); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [--runs N] [--no-callgrind] [--dump]\n", argv[0]);
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]).string();
  int runs = 21;
  bool callgrind = true;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--no-callgrind") == 0) callgrind = false;
    if (std::strcmp(argv[i], "--dump") == 0) dumpBytes = true;
  }
  const std::vector<Size> sizes{{50, 80}, {24, 80}};
  std::vector<Figures> all;
  try {
    for (const Size& size : sizes) {
      Figures figures;
      std::fprintf(stderr, "measuring %dx%d\n", size.columns, size.rows);
      measureBytes(program, size, figures);
      figures.startupMilliseconds = measureStartup(program, size, runs);
      if (callgrind) {
        measureInstructions(program, size, figures);
      } else {
        figures.keyInstructions.assign(kKeyCases.size(), 0);
      }
      all.push_back(figures);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "varnidex_bench: %s\n", error.what());
    return 1;
  }
  printTable(sizes, all);
  return 0;
}
