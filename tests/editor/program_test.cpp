#include <gtest/gtest.h>

#include <functional>

#include "tests/editor/editor_fixture.hpp"

#ifdef _WIN32
#include "config/windows_text.hpp"
#endif

namespace varnidex {
namespace {

namespace fs = std::filesystem;

// The system's words for a save into a directory that does not exist.
#ifdef _WIN32
const std::string kNoDirectory = windows::systemMessage(2);  // ERROR_FILE_NOT_FOUND
#else
const std::string kNoDirectory = "No such file or directory";
#endif

class ProgramTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    attachTerminal(&terminal);  // not started: the program starts the session itself
    terminal.beginCount = 0;
  }
  // Runs the program with these arguments over the scripted keys.
  std::optional<int> run(std::vector<std::string> args) {
    args.insert(args.begin(), "varnidex");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
      const EditorExit exit = runEditor(terminal, static_cast<int>(argv.size()), argv.data());
      EXPECT_EQ(exit.error, "");
      return exit.status;
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }
  // A settings file with values the editor would never write.
  Config::Image oddImage() {
    Config odd;
    odd.set_stargates_enabled(7);
    odd.set_stargate_cost_mc(-12);
    odd.image()[static_cast<std::size_t>(support::expectedLine(1, 36)->offset)] = 5;
    return odd.image();
  }
};

TEST_F(ProgramTest, OneArgumentIsTheGameDirectoryAndAnyOtherCountMeansTheCurrentOne) {
  const std::string dir = directory.string();
  run({dir});
  EXPECT_EQ(gameDirectory, dir);
  EXPECT_EQ(row(1).substr(0, 15), "Varnidex v1.13 ");
  EXPECT_NE(row(1).find(", editing: " + dir.substr(0, 10) + " "), std::string::npos);
  run({});
  EXPECT_EQ(gameDirectory, ".");
  run({dir, dir});
  EXPECT_EQ(gameDirectory, ".");
}

TEST_F(ProgramTest, TheTitleShowsTheVersionTheNoticeInClearAndTheDirectory) {
  // Every run unscrambles the notice once, a second one in the same process too.
  for (int runs = 1; runs <= 2; ++runs) {
    run({});
    EXPECT_EQ(row(1),
              fullRow("Varnidex v1.13 (c) 2026 the Varnidex team - for game hosts, editing: ."))
        << "run " << runs;
  }
}

TEST_F(ProgramTest, TheFirstScreenShowsTheFileInLightGrey) {
  writeFile(oddImage());
  EXPECT_EQ(run({directory.string()}), std::nullopt);
  EXPECT_EQ(terminal.beginCount, 1);
  EXPECT_EQ(row(4).substr(4, 22), "Stargates enabled: yes");
  EXPECT_EQ(row(9).substr(4, 23), "  cost MC:          -12");
  EXPECT_EQ(row(8).substr(54, 8), "bad data");
  EXPECT_EQ(cell(4, 5).fg, LightGray);
  EXPECT_EQ(cell(1, 1).bg, Blue);
  EXPECT_EQ(terminal.presentedCursor.row, 4);
  EXPECT_EQ(terminal.presentedCursor.column, 27);
}

// The run ends as a result the caller sees: the key loop is left with the
// status, the terminal is told, and no key after Esc is read.
TEST_F(ProgramTest, EscLeavesTheFileAsItWasAndSaysGoodbye) {
  writeFile(oddImage());
  const auto before = fileBytes();
  terminal.type("+").pressExtended(Down).type("5\r");
  terminal.press(27).type("+");
  EXPECT_EQ(run({directory.string()}), 0);
  EXPECT_EQ(terminal.keys.size(), 1u);
  EXPECT_EQ(terminal.endedWith, 0);
  EXPECT_EQ(terminal.flushAtExitCount, 1);
  EXPECT_EQ(fileBytes(), before);
  EXPECT_EQ(terminal.endCount, 1);
  EXPECT_EQ(terminal.outside, "Thank you for using Varnidex.\n");
}

TEST_F(ProgramTest, F10SavesExactlyTheEditedImage) {
  writeFile(oddImage());
  terminal.type("+").pressExtended(Down).type("\b\b\b\b42").pressExtended(F10);
  EXPECT_EQ(run({directory.string()}), 0);
  Config::Image expected = oddImage();
  expected[0] = 0;   // the flag of 7 toggled off
  expected[2] = 42;  // the stargate's tritanium cost, at offset 2
  expected[3] = 0;
  const auto bytes = fileBytes();
  ASSERT_EQ(bytes.size(), Config::kImageSize);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  EXPECT_EQ(terminal.outside, "Configuration has been saved. Thank you for using Varnidex.\n");
  EXPECT_EQ(terminal.endedWith, 0);
}

TEST_F(ProgramTest, AFailedSaveKeepsTheEditorRunningAndSaysWhy) {
  const std::filesystem::path missing = directory / "missing";
  terminal.type("+").pressExtended(F10);
  EXPECT_EQ(run({missing.string()}), std::nullopt);
  EXPECT_EQ(terminal.endCount, 0);
  EXPECT_EQ(terminal.endedWith, std::nullopt);
  EXPECT_EQ(config.get_stargates_enabled(), 0);  // the edit is still there
  const std::string status = row(kStatusRow);
  // The path is shortened from the left to fit the row.
  EXPECT_EQ(status.rfind("Not saved: cannot open the directory ", 0), 0u) << status;
  EXPECT_NE(status.find("missing: " + kNoDirectory), std::string::npos) << status;
  EXPECT_EQ(cell(kStatusRow, 1).bg, Red);
  // The cursor stays behind the selected line.
  EXPECT_EQ(terminal.presentedCursor.row, 4);
  EXPECT_EQ(terminal.presentedCursor.column, 27);
  EXPECT_TRUE(terminal.presentedStatus);  // the terminal is told that a message stands

  // The next key clears the message; F10 tries again once the directory exists.
  std::filesystem::create_directory(missing);
  terminal.pressExtended(Down);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(""));
  EXPECT_FALSE(terminal.presentedStatus);
  terminal.pressExtended(F10);
  EXPECT_EQ(keysOn(1, 2), 0);
  Config saved;
  saved.load(missing.string());
  EXPECT_EQ(saved.get_stargates_enabled(), 0);
}

constexpr const char* kChangedQuestion =
    "varnidex.hst was changed by another program: F10 replaces it, Esc leaves unsaved";

// How the user answers the question on the status row, and whether the file
// is then replaced by the editor's record.
struct Answer {
  const char* name;
  std::function<void(FakeTerminal&)> keys;
  std::optional<int> ends;  // the exit status, or nullopt while the editor runs on
  bool replaced;
};

class ChangedFile : public ProgramTest, public testing::WithParamInterface<Answer> {};

TEST_P(ChangedFile, IsReplacedOnlyWhenTheNextKeyIsF10) {
  writeFile(oddImage());
  terminal.type("+");
  EXPECT_EQ(run({directory.string()}), std::nullopt);
  Config::Image edited = oddImage();
  edited[0] = 0;
  Config other;  // another program saves meanwhile
  other.set_nova_chance(42);
  writeFile(other.image());
  const support::Bytes theirs(other.image().begin(), other.image().end());

  terminal.pressExtended(F10);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(kChangedQuestion));
  EXPECT_EQ(fileBytes(), theirs);

  GetParam().keys(terminal);
  EXPECT_EQ(keysOn(1, 1), GetParam().ends);
  EXPECT_EQ(fileBytes(),
            GetParam().replaced ? support::Bytes(edited.begin(), edited.end()) : theirs);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChangedFile,
    testing::Values(
        Answer{"F10", [](FakeTerminal& keys) { keys.pressExtended(F10); }, 0, true},
        Answer{"CapitalD", [](FakeTerminal& keys) { keys.type("D"); }, 0, true},
        Answer{"Esc", [](FakeTerminal& keys) { keys.press(27); }, 0, false},
        // Another key ends the question and does what it always does; F10 then asks again.
        Answer{"DownThenF10",
               [](FakeTerminal& keys) { keys.pressExtended(Down).pressExtended(F10); },
               std::nullopt, false},
        Answer{"DownThenF10Twice",
               [](FakeTerminal& keys) {
                 keys.pressExtended(Down).pressExtended(F10).pressExtended(F10);
               },
               0, true}),
    [](const testing::TestParamInfo<Answer>& row) { return std::string(row.param.name); });

TEST_F(ProgramTest, AnotherKeyEndsTheQuestionAndActs) {
  writeFile(oddImage());
  EXPECT_EQ(run({directory.string()}), std::nullopt);
  fs::remove(settingsFile());
  terminal.pressExtended(F10);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(row(kStatusRow),
            fullRow("varnidex.hst was deleted by another program: F10 replaces it, Esc leaves "
                    "unsaved"));
  terminal.pressExtended(Down);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(currentLine, 2);
  EXPECT_EQ(row(kStatusRow), fullRow(""));
  EXPECT_FALSE(fs::exists(settingsFile()));
}

// Where the question is too wide, the file's name and then words of the
// keys give way; the reason stays whole, before the keys.
TEST_F(ProgramTest, OnANarrowTerminalTheQuestionKeepsItsReasonBeforeItsKeys) {
  const struct {
    int width;
    const char* question;
  } widths[] = {
      {80, kChangedQuestion},
      {63, "Changed by another program: F10 replaces it, Esc leaves unsaved"},
      {60, "Changed by another program: F10 replaces, Esc leaves"},
      {40, "Changed by another program: F10 replaces"},
  };
  writeFile(oddImage());
  EXPECT_EQ(run({directory.string()}), std::nullopt);
  Config other;
  other.set_nova_chance(42);
  writeFile(other.image());
  for (const auto& narrow : widths) {
    terminal.width = narrow.width;
    terminal.pressExtended(F10);
    EXPECT_EQ(keysOn(1, 1), std::nullopt);
    EXPECT_EQ(row(kStatusRow), fullRow(narrow.question)) << narrow.width;
    terminal.pressExtended(Down);  // leaves the question unanswered
    EXPECT_EQ(keysOn(1, 1), std::nullopt);
  }
}

TEST_F(ProgramTest, AFileThatCannotBeReadIsSaidOnTheStatusRowAndTheDefaultsShow) {
  fs::create_directory(settingsFile());
  EXPECT_EQ(run({directory.string()}), std::nullopt);
  EXPECT_EQ(row(kStatusRow),
            fullRow("varnidex.hst could not be read (defaults shown): not a regular file"));
  EXPECT_EQ(config.image(), Config{}.image());
  // The first key puts the row back.
  terminal.pressExtended(Down);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(""));
  terminal.pressExtended(F10);
  EXPECT_EQ(keysOn(1, 2), std::nullopt);
  EXPECT_EQ(row(kStatusRow),
            fullRow("Not saved: " + settingsFile().string() + ": not a regular file"));
  EXPECT_TRUE(fs::is_directory(settingsFile()));
}

TEST_F(ProgramTest, AFailedSaveOnANarrowTerminalKeepsItsReasonWhole) {
  const std::filesystem::path missing = directory / "missing";
  const std::string prefix = "Not saved: ";
  // Too narrow for even the end of the path beside the reason.
  terminal.width = static_cast<int>(prefix.size() + kNoDirectory.size()) + 4;
  terminal.pressExtended(F10);
  EXPECT_EQ(run({missing.string()}), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(prefix + kNoDirectory));

  // Room for the last 19 characters of the path.
  terminal.width = static_cast<int>(prefix.size() + 3 + 19 + 2 + kNoDirectory.size());
  terminal.pressExtended(F10);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  const std::string path = "cannot open the directory " + missing.string();
  EXPECT_EQ(row(kStatusRow),
            fullRow(prefix + "..." + path.substr(path.size() - 19) + ": " + kNoDirectory));
}

TEST_F(ProgramTest, AScreenThatCannotStartIsReported) {
  terminal.beginSucceeds = false;
  const char* argv[] = {"varnidex"};
  const EditorExit exit = runEditor(terminal, 1, argv);
  EXPECT_EQ(exit.status, 1);
  EXPECT_EQ(exit.error, "varnidex: the terminal could not be set up for the full screen");
  EXPECT_EQ(terminal.presentCount, 0);
}

}  // namespace
}  // namespace varnidex
