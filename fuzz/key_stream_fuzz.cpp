// Fuzzes the editor with key streams over a settings file, through its real
// start-up and key loop (runEditor, as main runs it).
// Input: one byte n, then the file (its first min(n, 174) bytes; n = 255
// means no file at all), then the key bytes. A key byte 0 and the byte after
// it are one extended key, as the terminal backend delivers them; 0, 0 and a
// key after them (one byte, or 0 and a scan code) is that key right behind an
// Esc, as a terminal sends Alt+key or an Esc and a key typed quickly.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <utility>

#include "catalogue/line_rules.hpp"
#include "config/config.hpp"
#include "editor/key_map.hpp"
#include "editor/program.hpp"
#include "fuzz/fuzz_support.hpp"
#include "screen/program_state.hpp"
#include "screen/setting_lines.hpp"
#include "terminal/text_screen.hpp"
#include "tests/support/scratch_dir.hpp"

namespace varnidex::fuzz {
namespace {

constexpr std::uint8_t kNoFile = 255;

// Thrown when the keys run out: the run ends there, whatever the editor was doing.
struct KeysEnded {};

// The bytes of the image that hold a line's setting.
std::pair<std::size_t, std::size_t> bytesOf(const SettingLine& line) {
  const FieldInfo& field = fieldInfo(line.field);
  if (!isPerRace(field.kind)) return {field.offset, field.offset + fieldSize(field.kind)};
  const std::size_t start = field.offset + 2 * static_cast<std::size_t>(line.race - 1);
  return {start, start + 2};
}

bool holdsItsBytes(const SettingLine& line, const Config::Image& a, const Config::Image& b) {
  const auto [from, to] = bytesOf(line);
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(from),
                    a.begin() + static_cast<std::ptrdiff_t>(to),
                    b.begin() + static_cast<std::ptrdiff_t>(from));
}

// A line the editor has stored into holds a value its rule allows.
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

bool footerShowsPage(const Grid& grid) {
  const std::string expected =
      "page " + std::to_string(currentPage) + "/" + std::to_string(kPageCount);
  return grid.row(49).find(expected) != std::string::npos;
}

// Hands out the scripted keys, and checks the editor each time it waits for
// one: between two key reads only the line selected at the first may change,
// and every other line it changed holds a value its rule allows. (The
// selected line may be in the middle of digit entry.)
class ScriptTerminal : public QuietTerminal {
 public:
  ScriptTerminal(std::span<const std::uint8_t> keys, const Config::Image& loaded)
      : keys_(keys), loaded_(loaded), before_(loaded) {}

  void present(const Grid& grid, const CursorState& cursor, bool /*statusShown*/) override {
    const SettingLine* line = findLine(currentPage, currentLine);
    require(line != nullptr, "the selection is a line of the catalogue");
    // The cursor is the only mark of the selection.
    require(cursor.visible, "the cursor shows while a key is awaited");
    require(cursor.row == line->row, "the cursor stands on the selected line");
    require(footerShowsPage(grid), "the footer shows the current page");

    const Config::Image& now = config.image();
    require(selected_ != nullptr || now == loaded_, "start-up changes no setting");
    for (const SettingLine& each : kSettingLines) {
      const bool changed = !holdsItsBytes(each, now, before_);
      require(!changed || &each == selected_, "a key changes only the setting it edits");
      if (&each != line && !holdsItsBytes(each, now, loaded_)) {
        checkEdited(lineRule(each));
      }
    }
    if (selected_ != nullptr && currentPage != selected_->page) {
      const int code = last_.extended ? last_.scanCode : last_.character;
      require(code == scanByte(ScanCode::PgUp) || code == scanByte(ScanCode::PgDn),
              "only the page keys change the page");
      require(currentLine == 1, "a new page starts on its first line");
    }
    before_ = now;
    selected_ = line;
  }

  KeyBytes readKey() override {
    if (next_ >= keys_.size()) throw KeysEnded{};
    const bool afterEsc = keys_[next_] == 0 && next_ + 1 < keys_.size() && keys_[next_ + 1] == 0;
    if (afterEsc) next_ += 2;
    if (next_ >= keys_.size()) throw KeysEnded{};
    const std::uint8_t byte = keys_[next_++];
    last_ = characterKey(byte);
    if (byte == 0 && next_ < keys_.size()) last_ = KeyBytes{0, keys_[next_++], true};
    last_.escPrefixed = afterEsc;
    return last_;
  }

  const KeyBytes& lastKey() const { return last_; }

 private:
  std::span<const std::uint8_t> keys_;
  std::size_t next_ = 0;
  Config::Image loaded_;
  Config::Image before_;
  const SettingLine* selected_ = nullptr;
  KeyBytes last_;
};

// The run ended by itself: by the key it read last, Esc or one that saves.
void checkExit(int status, const ScriptTerminal& terminal, const support::ScratchDir& directory,
               const std::optional<support::Bytes>& fileBefore) {
  require(status == 0, "the editor always ends with status 0");
  require(terminal.endCount == 1, "the terminal is given back once");
  require(terminal.endedWith == 0, "the terminal is told the program ends, with its status");
  const auto file = support::tryReadBytes(directory.settingsFile());
  const KeyBytes& last = terminal.lastKey();
  // An extended key whose scan code is a byte of the key map acts as that byte.
  if (actionOf(last.extended ? last.scanCode : last.character) == KeyAction::Quit) {
    require(file == fileBefore, "Esc writes nothing");
    require(terminal.outside == kQuitFarewell, "Esc says the quit farewell");
    return;
  }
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
  static const auto storedNotice = notice;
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
  Config::Image loaded = Config{}.image();
  std::copy_n(input.begin(), fileSize, loaded.begin());

  // The program-wide state as a new run of the program finds it.
  config.setDefaults();
  currentPage = 1;
  currentLine = 1;
  notice = storedNotice;

  ScriptTerminal terminal(input.subspan(fileSize), loaded);
  const std::string path = directory.path().string();
  const char* argv[] = {"varnidex", path.c_str()};
  try {
    const EditorExit exit = runEditor(terminal, 2, argv);
    require(exit.error.empty(), "the screen starts");
    checkExit(exit.status, terminal, directory, fileBefore);
  } catch (const KeysEnded&) {
    require(!terminal.endedWith, "the program has not ended while it reads keys");
  }
  TextScreen::setVideoMode(-1);
  return 0;
}
