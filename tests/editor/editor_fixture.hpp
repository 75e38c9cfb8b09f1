// EditorTest: the screen as at start-up, with a game directory of its own,
// and a way to run the key loop over scripted keys.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "editor/key_loop.hpp"
#include "editor/program.hpp"
#include "screen/setting_lines.hpp"
#include "terminal/key_codes.hpp"
#include "tests/screen/screen_fixture.hpp"
#include "tests/support/expected_lines.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex {

// The extended keys by name: pressExtended(Down).
using enum ScanCode;

class EditorTest : public ScreenTest {
 protected:
  // A run of its own, as runEditor starts one.
  void SetUp() override {
    ScreenTest::SetUp();
    beginEditorRun();
    gameDirectory = directory.string();
  }

  // Runs the key loop until the script ends (nullopt) or the program ends (its status).
  std::optional<int> runKeyLoop() {
    try {
      keyLoop();
    } catch (const ScriptEnded&) {
      return std::nullopt;
    } catch (const ProgramEnded& ended) {
      return ended.status;
    }
  }
  // Selects a line as the key loop would leave it after moving there.
  void select(int page, int line) {
    currentPage = static_cast<std::int16_t>(page);
    currentLine = static_cast<std::int16_t>(line);
  }
  // Dispatches the scripted keys with the given line selected.
  std::optional<int> keysOn(int page, int line) {
    select(page, line);
    try {
      for (;;) dispatchKey(Console::readKey());
    } catch (const ScriptEnded&) {
      return std::nullopt;
    } catch (const ProgramEnded& ended) {
      return ended.status;
    }
  }
  // A line's word in the record, at the offset its documentation gives.
  static std::int16_t valueOf(int page, int line) {
    const std::size_t at = offsetOf(page, line);
    return static_cast<std::int16_t>(config.image()[at] | config.image()[at + 1] << 8);
  }
  // Stores a raw word as a settings file could hold it, past every setter.
  static void setRawValue(int page, int line, std::int16_t value) {
    const std::size_t at = offsetOf(page, line);
    const auto bits = static_cast<std::uint16_t>(value);
    config.image()[at] = static_cast<std::uint8_t>(bits & 0xFF);
    config.image()[at + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  // What the screen shows from a line's value column on, for n characters.
  std::string shownValue(int page, int line, std::size_t n) {
    const support::ExpectedLine& expected = *support::expectedLine(page, line);
    return row(expected.row).substr(static_cast<std::size_t>(expected.valueFrom - 1), n);
  }
  std::filesystem::path settingsFile() const { return scratch.settingsFile(); }
  support::Bytes fileBytes() const { return support::readBytes(settingsFile()); }
  void writeFile(const Config::Image& image) const { support::writeBytes(settingsFile(), image); }

  support::ScratchDir scratch;
  const std::filesystem::path directory = scratch.path();

 private:
  static std::size_t offsetOf(int page, int line) {
    return static_cast<std::size_t>(support::expectedLine(page, line)->offset);
  }
};

}  // namespace varnidex
