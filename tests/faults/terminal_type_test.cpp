// The program under other terminal types, and under a storm of resizes.
#include <random>
#include <string>
#include <vector>

#include "tests/faults/fault_fixture.hpp"
#include "tests/support/seed.hpp"

namespace varnidex::e2e {
namespace {

// Runs the program in tmux panes and compares what it shows and saves with fixed expectations or
// with a second, undisturbed run. Each TerminalType row drives one pass of the parameterized test:
// check the page, edit one setting, save with F10, then compare the file. The resize test feeds
// one key sequence to two panes and needs both on their first screen before the keys start, since
// it compares their final screens.
struct TerminalType {
  const char* term;
  bool alternateScreen;  // whether its description has one to give the shell's screen back
};

// GoogleTest finds this by its name and signature, and prints the terminal name instead of the raw
// bytes of the struct.
void PrintTo(const TerminalType& type, std::ostream* out) {
  *out << type.term;
}

class TerminalTypeTest : public FaultTest, public ::testing::WithParamInterface<TerminalType> {};

TEST_P(TerminalTypeTest, DrawsThePageAndSavesAnEdit) {
  const TerminalType& type = GetParam();
  const auto pane = startThrough({}, directory.string(), type.term);
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  EXPECT_EQ(pane->line(1).substr(0, 15), "Varnidex v1.13 ");
  // The directory is cut to 10 characters so that the row is exactly full: 58 + 11 for the label +
  // 10 + 1 space = 80 columns.
  EXPECT_EQ(pane->line(1).substr(58), ", editing: " + directory.string().substr(0, 10) + " ");
  EXPECT_TRUE(pane->line(49).starts_with("ESC Exit, F10 Save & Exit, PgDn next page"))
      << pane->describe();
  EXPECT_EQ(pane->line(4).substr(4, 22), "Stargates enabled: yes");

  pane->keys({"Down"});
  ASSERT_TRUE(selected(*pane, 24, " 100", 5));
  pane->type("+");
  ASSERT_TRUE(selected(*pane, 24, " 101", 5));
  pane->keys({"F10"});
  // Without an alternate screen the farewell is looked for anywhere in the pane's text, once the
  // run has ended.
  if (type.alternateScreen) {
    EXPECT_TRUE(endedWith(*pane, kSaveFarewell));
  } else {
    EXPECT_TRUE(endsAs("exit 0")) << pane->describe();
    EXPECT_NE(pane->everything().find(kSaveFarewell), std::string::npos) << pane->describe();
    EXPECT_TRUE(terminalRestored(*pane));
  }
  // Comparing the whole image also shows that no setting but this one differs from its default.
  Config expected;
  expected.set_stargate_cost_tritanium(101);
  EXPECT_EQ(fileBytes(), imageOf(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalTypeTest,
    ::testing::Values(TerminalType{"xterm-256color", true}, TerminalType{"xterm", true},
                      TerminalType{"screen-256color", true}, TerminalType{"tmux-256color", true},
                      TerminalType{"linux", false}, TerminalType{"vt100", false}),
    [](const ::testing::TestParamInfo<TerminalType>& row) {
      std::string name = row.param.term;
      // GoogleTest does not accept a hyphen in a test name: xterm-256color becomes xterm_256color.
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

// The same keys to a pane whose size never settles and to one that keeps
// 80x50: once the first is back at 80x50, both show the same screen.
TEST_F(FaultTest, AStormOfResizesWhileKeysArriveEndsOnTheRightScreen) {
  const unsigned seed = support::testSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> columns(1, 200);
  std::uniform_int_distribution<int> rows(1, 80);

  const auto pane = start();
  // A report of its own keeps the reference run's lines out of the count checked at the end.
  const std::string referenceReport = (directory / "reference.report").string();
  TmuxSession reference({kLauncher, referenceReport, kShellLine, kProgram, directory.string()}, 80,
                        50, directory.string());
  ASSERT_TRUE(selected(*pane, 24, "yes", 4));
  ASSERT_TRUE(selected(reference, 24, "yes", 4));

  const std::vector<std::string> keys = {"Down",   "+",    "Down",  "Down", "7",    "Enter", "PgDn",
                                         "Down",   "Down", "Space", "-",    "PgUp", "Up",    "Up",
                                         "BSpace", "3",    "Down",  "+",    "PgDn", "Down"};
  for (int i = 0; i < 200; ++i) {
    pane->resize(columns(random), rows(random));
    // Keys go out at i = 5, 15, ..., 195, so i / 10 runs from 0 to 19 and uses each of the 20
    // entries once; more rounds need more keys.
    if (i % 10 == 5) {
      const std::string& key = keys[static_cast<std::size_t>(i / 10)];
      for (const TmuxSession* session : {pane.get(), &reference}) {
        // One-character entries are typed as text, longer ones are sent as key names.
        key.size() == 1 ? session->type(key) : session->keys({key});
      }
    }
  }
  pane->resize(80, 50);

  // Redrawing after the last resize takes time, so the comparison is repeated until it holds.
  ASSERT_TRUE(waitUntil([&] {
    const PaneCursor a = pane->cursor();
    const PaneCursor b = reference.cursor();
    return pane->lines() == reference.lines() && a.row == b.row && a.column == b.column &&
           a.visible == b.visible;
  })) << "after the storm:\n"
      << pane->describe() << "without it:\n"
      << reference.describe();
  EXPECT_EQ(report.lines().size(), 1u) << "the program ended";
  // Two equal screens could both be wrong; this checks that the page's title is there.
  EXPECT_TRUE(pane->line(1).starts_with("Varnidex v"));
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
  reference.keys({"Escape"});
}

}  // namespace
}  // namespace varnidex::e2e
