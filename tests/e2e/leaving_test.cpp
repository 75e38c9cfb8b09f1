// The ways out of the editor, and the saves that fail on the way.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {
namespace {

// What the settings file of these tests starts as: nothing the editor would write.
Bytes oddFile() {
  Config odd;
  odd.set_stargates_enabled(7);
  odd.set_stargate_cost_mc(-12);
  Bytes bytes = imageOf(odd);
  bytes[104] = 9;  // the hfid of the Birdmen, beyond what the setter keeps
  // A longer file keeps its tail until a save.
  for (const int b : {0xde, 0xad, 0xbe, 0xef}) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

TEST_F(EndToEndTest, EscLeavesTheFileByteForByteAndGivesTheShellItsScreenBack) {
  writeFile(oddFile());
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  ASSERT_TRUE(showsAt(*pane, 26, 55, "bad data"));
  pane->type("+");
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));
  pane->keys({"Down"});
  pane->type("5");
  pane->keys({"Enter"});
  ASSERT_TRUE(selected(*pane, 24, "1005", 5));

  pane->keys({"Escape"});
  ASSERT_TRUE(endedWith(*pane, kQuitFarewell));
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(directoryListing(), std::set<std::string>{"varnidex.hst"});
}

TEST_F(EndToEndTest, ASaveIntoAMissingDirectoryFailsOnRowFiftyAndF10TriesAgain) {
  const std::filesystem::path missing = directory / "missing";
  const auto pane = start(80, 50, missing.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));

  pane->keys({"F10"});
  // The directory is cut from the left to fit the row.
  ASSERT_TRUE(showsAt(*pane, 50, 1, "Not saved: cannot open the directory ..."));
  EXPECT_TRUE(pane->line(50).ends_with("/missing: No such file or directory")) << pane->describe();
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  EXPECT_TRUE(selected(*pane, 24, "no ", 4));
  EXPECT_FALSE(std::filesystem::exists(missing));

  // The next key clears the message and does what it always does.
  pane->keys({"Down"});
  ASSERT_TRUE(selected(*pane, 24, " 100", 5));
  EXPECT_TRUE(waitUntil([&] { return pane->line(50) == std::string(80, ' '); }))
      << pane->describe();

  std::filesystem::create_directory(missing);
  pane->keys({"F10"});
  ASSERT_TRUE(endedWith(*pane, kSaveFarewell));
  Config expected;
  expected.set_stargates_enabled(0);
  EXPECT_EQ(support::readBytes(missing / "varnidex.hst"), imageOf(expected));
}

// At 40 columns the path gives way to the reason, and the message starts at the
// left edge even while the view stands to the right, at the selected line.
TEST_F(EndToEndTest, ANarrowTerminalShowsTheWholeReasonOfAFailedSave) {
  const std::filesystem::path missing = directory / "missing";
  const auto pane = start(40, 10, missing.string());
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes"));
  pane->keys({"Up"});  // the last line of page 1, in the right half of the screen
  // The title keeps the first line, moved across with the view.
  ASSERT_TRUE(waitUntil([&] { return !pane->line(1).starts_with("Varnidex v"); }))
      << pane->describe();
  pane->keys({"F10"});
  const std::string message = "Not saved: No such file or directory";
  ASSERT_TRUE(showsAt(*pane, 10, 1, message + std::string(40 - message.size(), ' ')));
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  pane->keys({"Escape"});
  ASSERT_TRUE(endedWith(*pane, kQuitFarewell));
}

TEST_F(EndToEndTest, AWriteProtectedFileIsNotSavedAndASmallTerminalShowsWhyOnItsLastLine) {
  writeFile(oddFile());
  ASSERT_EQ(chmod(settingsFile().c_str(), 0444), 0);
  const auto pane = start(80, 24);
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: yes"));
  pane->keys({"Space"});
  ASSERT_TRUE(selected(*pane, 5, "Stargates enabled: no "));

  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, 24, 1, "Not saved: "));
  // The path may be cut from the left to leave room for the reason.
  EXPECT_NE(pane->line(24).find("/varnidex.hst: "), std::string::npos) << pane->describe();
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  EXPECT_TRUE(selected(*pane, 5, "Stargates enabled: no "));
  EXPECT_EQ(fileBytes(), oddFile());

  pane->keys({"Down"});
  ASSERT_TRUE(selected(*pane, 5, "  cost tritanium:   100"));
  EXPECT_TRUE(waitUntil([&] { return pane->line(24).find("Not saved") == std::string::npos; }))
      << pane->describe();

  pane->keys({"Escape"});
  ASSERT_TRUE(endedWith(*pane, kQuitFarewell));
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(directoryListing(), std::set<std::string>{"varnidex.hst"});
}

// How the program is stopped from outside, and the signal it must die by.
struct Stop {
  const char* name;
  int signal;
  const char* key;  // sent as a key press instead of a kill where set
};

void PrintTo(const Stop& stop, std::ostream* out) {
  *out << stop.name;
}

class SignalTest : public EndToEndTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(SignalTest, EndsWithTheTerminalRestoredAndTheFileUntouched) {
  writeFile(oddFile());
  const auto pane = start();
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  pane->type("+");
  ASSERT_TRUE(selected(*pane, 24, "no ", 4));

  if (GetParam().key != nullptr) {
    pane->keys({GetParam().key});
  } else {
    ASSERT_EQ(kill(programPid(), GetParam().signal), 0);
  }
  ASSERT_TRUE(endsAs("signal " + std::to_string(GetParam().signal))) << pane->describe();
  EXPECT_TRUE(terminalRestored(*pane));
  const std::string everything = pane->everything();
  EXPECT_NE(everything.find(kShellLine), std::string::npos) << everything;
  EXPECT_EQ(everything.find("Thank you"), std::string::npos) << everything;
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(directoryListing(), std::set<std::string>{"varnidex.hst"});
}

INSTANTIATE_TEST_SUITE_P(
    Stops, SignalTest,
    ::testing::Values(Stop{"Term", SIGTERM, nullptr}, Stop{"Hangup", SIGHUP, nullptr},
                      Stop{"Quit", SIGQUIT, nullptr}, Stop{"CtrlC", SIGINT, "C-c"}),
    [](const ::testing::TestParamInfo<Stop>& stop) { return std::string(stop.param.name); });

TEST_F(EndToEndTest, CtrlZSuspendsAndFgBringsTheWholeScreenBack) {
  TmuxSession pane({"sh", "-c", "PS1='$ ' exec bash --norc --noprofile -i"}, 80, 50,
                   directory.string());
  ASSERT_TRUE(waitUntil([&] { return pane.line(1).rfind("$ ", 0) == 0; })) << pane.describe();
  pane.type(std::string(kProgram) + " " + directory.string());
  pane.keys({"Enter"});
  ASSERT_TRUE(selected(pane, 24, "yes", 4));
  pane.keys({"PgDn"});
  pane.keys({"Down"});
  ASSERT_TRUE(selected(pane, 29, "no ", 6));
  const std::vector<std::string> before = pane.lines();

  pane.keys({"C-z"});
  ASSERT_TRUE(waitUntil([&] {
    const std::string all = pane.everything();
    return pane.format("#{alternate_on}") == "0" && all.find("Stopped") != std::string::npos;
  })) << pane.describe();

  resumeInTheShell(pane, before);
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(EndToEndTest, WithoutATerminalItSaysSoInOneLineAndTouchesNothing) {
  writeFile(oddFile());
  const Finished finished = runProgram({kProgram, directory.string()}, "/dev/null");
  EXPECT_EQ(finished.status, 1);
  EXPECT_EQ(finished.out, "");
  ASSERT_FALSE(finished.err.empty());
  EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
  EXPECT_EQ(finished.err.back(), '\n') << finished.err;
  EXPECT_EQ(fileBytes(), oddFile());
  EXPECT_EQ(directoryListing(), std::set<std::string>{"varnidex.hst"});
}

}  // namespace
}  // namespace varnidex::e2e
