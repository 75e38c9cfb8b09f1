// The editor as a host starts and asks it: arguments that are no game
// directory, a directory that is not there, and F1 on a line.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/editor/editor_fixture.hpp"

namespace varnidex {
namespace {

namespace fs = std::filesystem;

// Starts the editor through runEditor with a single argument and reads the outcome from the status
// row, the record and the selected line. With no keys scripted, a run goes through start-up and
// stops at the first key it asks for, which gives nullopt. The screen, record and selection stay
// as they were then, so a test calls run first and feeds later keys through keysOn. The argument
// check and the directory lookup are also asked directly, without a screen.
class HostTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    attachTerminal(&terminal);
  }
  std::optional<int> run(const std::string& argument) {
    const char* argv[] = {"varnidex", argument.c_str()};
    try {
      return runEditor(terminal, 2, argv).status;
    } catch (const ScriptEnded&) {
      return std::nullopt;
    }
  }
  // The program name goes in before the pointers are taken, because an insertion can move the
  // strings. The pointers stay good for the call, as args lives until the return.
  static std::string problemOf(std::vector<std::string> args) {
    args.insert(args.begin(), "varnidex");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return argumentProblem(static_cast<int>(argv.size()), argv.data());
  }
};

TEST_F(HostTest, AnOptionThatIsNoDirectoryIsRefusedBeforeTheScreenStarts) {
  EXPECT_EQ(problemOf({"-v"}), "varnidex: no option -v");
  EXPECT_EQ(problemOf({"--hlep"}), "varnidex: no option --hlep");
  // A good directory in front does not hide a bad option behind it.
  EXPECT_EQ(problemOf({directory.string(), "-x"}), "varnidex: no option -x");
  EXPECT_EQ(problemOf({}), "");
  EXPECT_EQ(problemOf({directory.string()}), "");
  // A missing directory passes here, since it is no option; the status row reports it once the
  // screen is up.
  EXPECT_EQ(problemOf({(directory / "missing").string()}), "");
  // A name with a leading dash is accepted once a directory of that name exists. The check sees a
  // relative name, so the test has to move into the scratch directory, and it moves back because
  // the working directory belongs to the whole process.
  fs::create_directory(directory / "-x");
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  EXPECT_EQ(problemOf({"-x"}), "");  // a directory of that name
  EXPECT_EQ(problemOf({"./-y"}), "");
  fs::current_path(before);
}

TEST_F(HostTest, TheSettingsFileItselfEditsItsDirectory) {
  Config saved;
  saved.set_nova_chance(42);
  writeFile(saved.image());
  EXPECT_EQ(run(settingsFile().string()), std::nullopt);
  EXPECT_EQ(gameDirectory, directory.string());
  EXPECT_EQ(config.get_nova_chance(), 42);
  EXPECT_EQ(row(kStatusRow), fullRow(""));

  // The bare name is looked up from the working directory: without such a file it stays as given,
  // and beside one it becomes the current directory.
  EXPECT_EQ(gameDirectoryOf("varnidex.hst"), "varnidex.hst");  // none here
  const fs::path before = fs::current_path();
  fs::current_path(directory);
  EXPECT_EQ(gameDirectoryOf("varnidex.hst"), ".");
  fs::current_path(before);
  // A directory called varnidex.hst, or another file, stays what it names.
  fs::create_directory(directory / "other");
  fs::create_directory(directory / "other" / "varnidex.hst");
  EXPECT_EQ(gameDirectoryOf((directory / "other" / "varnidex.hst").string()),
            (directory / "other" / "varnidex.hst").string());
}

TEST_F(HostTest, AMissingDirectoryIsSaidAtStart) {
  EXPECT_EQ(run((directory / "missing").string()), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow("no such directory: F10 cannot save here"));
  EXPECT_EQ(cell(kStatusRow, 1).bg, Red);
  // With nothing to load, the record holds the defaults.
  EXPECT_EQ(config.image(), Config{}.image());
  terminal.pressExtended(Down);
  EXPECT_EQ(keysOn(1, 1), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(""));
}

// The texts come from the settings' limits and defaults as the screen has them.
TEST_F(HostTest, FOneSaysWhatTheLineAllowsItsDefaultAndItsName) {
  EXPECT_EQ(run(directory.string()), std::nullopt);
  // The first case is used again after the loop, so nova chance has to stay first.
  const struct {
    int page;
    int line;
    std::string text;
  } cases[] = {
      {1, 31, "nova chance: 0 to 100, default 1 (varnidex-cli: nova_chance)"},
      {1, 1, "Stargates enabled: no or yes, default yes (varnidex-cli: stargates_enabled)"},
      {1, 9, "prop. factor: 1.00 to 3.00, default 1.20 (varnidex-cli: stargate_prop_factor)"},
      {1, 37, "Lizards: no, yes or never, default no (varnidex-cli: cmrd_race.lizards)"},
      {2, 8, "Borg: 0 to 200, default 0 (varnidex-cli: space_torp_cost.cyborg)"},
  };
  for (const auto& c : cases) {
    terminal.pressExtended(F1);
    EXPECT_EQ(keysOn(c.page, c.line), std::nullopt);
    EXPECT_EQ(row(kStatusRow), fullRow(c.text));
    EXPECT_EQ(cell(kStatusRow, 1).bg, Red);
    terminal.type(";");  // the byte of F1's scan code
    EXPECT_EQ(keysOn(c.page, c.line), std::nullopt);
    EXPECT_EQ(row(kStatusRow), fullRow(c.text));
  }
  // F1 ends digit entry, which stores the number, and then says.
  terminal.type("\b\b\b7").pressExtended(F1);
  EXPECT_EQ(keysOn(1, 31), std::nullopt);
  EXPECT_EQ(config.get_nova_chance(), 7);
  // The text still says default 1 although the line now holds 7, as it describes the setting and
  // not its current value.
  EXPECT_EQ(row(kStatusRow), fullRow(cases[0].text));
  terminal.pressExtended(Up);
  EXPECT_EQ(keysOn(1, 31), std::nullopt);
  EXPECT_EQ(row(kStatusRow), fullRow(""));
  EXPECT_EQ(currentLine, 30);
}

// Every line's text fits the 80 columns.
TEST_F(HostTest, FOneFitsTheRowOnEveryLine) {
  EXPECT_EQ(run(directory.string()), std::nullopt);
  for (const SettingLine& line : kSettingLines) {
    terminal.pressExtended(F1);
    EXPECT_EQ(keysOn(line.page, line.line), std::nullopt);
    const std::string status = row(kStatusRow);
    // Cuts the padding of the row. On a blank row npos + 1 is 0, so the text is empty and the
    // check for the closing bracket fails.
    const std::string text = status.substr(0, status.find_last_not_of(' ') + 1);
    // A cut at either end would leave dots there, so the bracket and the start together show that
    // the text is whole.
    EXPECT_TRUE(text.ends_with(")") && !text.starts_with("...")) << status;
    EXPECT_NE(text.find(std::string(fieldInfo(line.field).name)), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace varnidex
