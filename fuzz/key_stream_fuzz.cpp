// Fuzzes the editor with key streams over a settings file.
// Input: one byte n, then the file (its first min(n, 174) bytes; n = 255
// means no file at all), then the key bytes. A key byte 0 and the byte after
// it are one extended key, as the terminal backend delivers them.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <span>
#include <utility>

#include "catalogue/line_rules.hpp"
#include "config/config.hpp"
#include "editor/key_loop.hpp"
#include "editor/program.hpp"
#include "fuzz/fuzz_support.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "terminal/text_screen.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::fuzz {
namespace {

constexpr std::uint8_t kNoFile = 255;

// Thrown when the keys run out: the run ends there, whatever the editor was doing.
struct KeysEnded {};

class ScriptTerminal : public QuietTerminal {
 public:
  explicit ScriptTerminal(std::span<const std::uint8_t> keys) : keys_(keys) {}

  // The cursor is the only mark of the selection: whenever the editor waits
  // for a key, it stands visible on the selected line's row.
  void present(const Grid&, const CursorState& cursor) override {
    const SettingLine* line = findLine(currentPage, currentLine);
    require(line != nullptr, "the selection is a line of the catalogue");
    require(cursor.visible, "the cursor shows while a key is awaited");
    require(cursor.row == line->row, "the cursor stands on the selected line");
  }
  KeyBytes readKey() override {
    if (next_ >= keys_.size()) throw KeysEnded{};
    const std::uint8_t byte = keys_[next_++];
    if (byte == 0 && next_ < keys_.size()) return KeyBytes{0, keys_[next_++], true};
    return KeyBytes{byte, 0, false};
  }

 private:
  std::span<const std::uint8_t> keys_;
  std::size_t next_ = 0;
};

// The bytes of the image that hold a line's setting.
std::pair<std::size_t, std::size_t> bytesOf(const SettingLine& line) {
  const FieldInfo& field = fieldInfo(line.field);
  if (!isPerRace(field.kind)) return {field.offset, field.offset + fieldSize(field.kind)};
  const std::size_t start = field.offset + 2 * static_cast<std::size_t>(line.race - 1);
  return {start, start + 2};
}

// Whether a key byte at the top of the key loop stores into the selected line.
bool stores(KeyAction action, const LineRule& rule) {
  switch (action) {
    case KeyAction::StepUp:
    case KeyAction::StepDown:
      return true;
    case KeyAction::ToggleLine:
      return rule.enterSteps;
    case KeyAction::TypeNumber:
      return rule.digitEntry;
    default:
      return false;
  }
}

// A line once stored by the editor holds a value its rule allows.
void checkEdited(const LineRule& rule) {
  const SettingLine& line = *rule.line;
  switch (line.format) {
    case ValueFormat::Number: {
      const std::int16_t value = config.value(line.field, line.race);
      require(rule.limits && value >= rule.limits->lower && value <= rule.limits->upper,
              "an edited number lies within its limits");
      break;
    }
    case ValueFormat::Flag: {
      const std::int16_t value = config.value(line.field, line.race);
      require(value == 0 || value == 1, "an edited flag is 0 or 1");
      break;
    }
    case ValueFormat::ThreeState: {
      const std::int16_t value = config.value(line.field, line.race);
      require(value >= 0 && value <= 2, "an edited three-state value is 0, 1 or 2");
      break;
    }
    case ValueFormat::Real: {
      const double value = config.real(line.field);
      require(value >= 1.0 && value <= 3.0, "a stepped prop factor lies within 1.0..3.0");
      break;
    }
  }
}

bool footerShowsPage() {
  const std::string expected =
      "page " + std::to_string(currentPage) + "/" + std::to_string(kPageCount);
  return screenState().grid.row(49).find(expected) != std::string::npos;
}

void checkExit(KeyAction action, int status, const ScriptTerminal& terminal,
               const support::ScratchDir& directory,
               const std::optional<std::vector<std::uint8_t>>& fileBefore) {
  require(status == 0, "the editor always ends with status 0");
  require(terminal.endCount == 1, "the terminal is given back once");
  const auto file = support::tryReadBytes(directory.settingsFile());
  if (action == KeyAction::Quit) {
    require(file == fileBefore, "Esc writes nothing");
    require(terminal.outside == kQuitFarewell, "Esc says the quit farewell");
    return;
  }
  require(action == KeyAction::SaveAndQuit, "only Esc and F10 end the editor");
  const Config::Image& image = config.image();
  require(file && std::equal(file->begin(), file->end(), image.begin(), image.end()),
          "F10 writes exactly the record's image");
  require(std::distance(std::filesystem::directory_iterator(directory.path()),
                        std::filesystem::directory_iterator()) == 1,
          "a save leaves no temp file");
  require(terminal.outside == kSaveFarewell, "F10 says the save farewell");
}

}  // namespace
}  // namespace varnidex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnidex;
  using namespace varnidex::fuzz;
  static const support::ScratchDir directory(support::ScratchDir::Place::memory);
  static const bool noticeReadable = (unscrambleNotice(), true);
  (void)noticeReadable;
  if (size == 0) return 0;

  std::error_code error;
  std::filesystem::remove(directory.settingsFile(), error);
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  std::size_t fileSize = 0;
  if (data[0] != kNoFile) {
    fileSize = std::min({std::size_t{data[0]}, Config::kImageSize, input.size()});
    support::writeBytes(directory.settingsFile(), input.first(fileSize));
  }
  const auto fileBefore = support::tryReadBytes(directory.settingsFile());

  // The start of the editor, up to its key loop.
  ScriptTerminal terminal(input.subspan(fileSize));
  attachTerminal(&terminal);
  gameDirectory = directory.path().string();
  config.setDefaults();
  loadSettings();
  savedCursorShape = TextScreen::getCursorShape();
  currentPage = 1;
  currentLine = 1;
  TextScreen::setVideoMode(3);
  TextScreen::setVideoModeRows(3, kScreenRows);
  TextScreen::clearScreen();
  drawHeader();
  drawFooter();

  // The key loop, with the invariants checked between two of its keys.
  std::set<std::pair<int, int>> edited;
  try {
    drawPage();
    TextScreen::setTextPosition(4, 27);
    for (;;) {
      const std::uint8_t key = Console::readKey();
      const auto rule = lineRule(currentPage, currentLine);
      require(rule.has_value(), "the selection is a line of the catalogue");
      const KeyAction action = actionOf(key);
      const std::int16_t page = currentPage;
      const Config::Image before = config.image();
      const bool storing = stores(action, *rule);
      try {
        dispatchKey(key);
      } catch (const ProgramEnded& ended) {
        checkExit(action, ended.status, terminal, directory, fileBefore);
        break;
      }

      const auto [from, to] = bytesOf(*rule->line);
      const Config::Image& after = config.image();
      for (std::size_t i = 0; i < after.size(); ++i) {
        if (!storing || i < from || i >= to)
          require(after[i] == before[i], "a key changes only the setting it edits");
      }
      if (storing) edited.insert({rule->line->page, rule->line->line});
      for (const auto& [p, l] : edited) checkEdited(*lineRule(p, l));

      require(findLine(currentPage, currentLine) != nullptr, "the selection stays on the page");
      if (currentPage != page) {
        require(action == KeyAction::PageUp || action == KeyAction::PageDown,
                "only the page keys change the page");
        require(currentLine == 1, "a new page starts on its first line");
      }
      require(footerShowsPage(), "the footer shows the current page");
    }
  } catch (const KeysEnded&) {
  }
  TextScreen::setVideoMode(-1);
  clearStatusMessage();
  return 0;
}
