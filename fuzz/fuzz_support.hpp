// What both fuzz targets share: a game directory of their own, whole-file
// reads and writes, and a check that stops the run with a message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal.hpp"

namespace varnidex::fuzz {

// A libFuzzer crash with the name of the broken invariant in the log.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A directory of this process, removed at exit. In memory where /dev/shm
// exists, since a save flushes the file and the directory every time.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path settingsFile() const { return path_ / "varnidex.hst"; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or nullopt when it does not exist.
std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);

// A terminal that shows nothing, gives Esc for every key and notes how the
// program ended.
class QuietTerminal : public Terminal {
 public:
  bool begin() override { return true; }
  void end() override { ++endCount; }
  void present(const Grid&, const CursorState&) override {}
  KeyBytes readKey() override { return characterKey(kEsc); }
  void writeOutside(std::string_view text) override { outside += text; }
  void endProgram(int status) override { endedWith = status; }

  int endCount = 0;
  std::optional<int> endedWith;
  std::string outside;
};

// A character the terminal may be sent as it is.
constexpr bool printable(char32_t ch) {
  return ch >= 0x20 && !(ch >= 0x7F && ch < 0xA0);
}

}  // namespace varnidex::fuzz
