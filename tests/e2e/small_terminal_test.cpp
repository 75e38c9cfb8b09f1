// Terminals smaller than the screen: the title keeps the first line and the
// key help the last, the selection stays in view between them.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.hpp"

namespace varnidex::e2e {
namespace {

struct Size {
  int columns;
  int rows;
};

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}

// The key-help row of the screen, 80 columns.
std::string keyHelp(int page) {
  std::string row = "ESC Exit, F10 Save & Exit, PgDn next page, PgUp  previous page";
  row.resize(71, ' ');
  return row + "page " + std::to_string(page) + "/2 ";
}

class SmallTerminalTest : public EndToEndTest, public ::testing::WithParamInterface<Size> {
 protected:
  // The title row as far as the test knows it: '\0' where the notice stands.
  std::string knownTitle() const {
    std::string title = "Varnidex v1.13 ";
    title.resize(58, '\0');
    return title + ", editing: " + directory.string().substr(0, 10) + " ";
  }

  // The screen column shown in the pane's first column, from the key help on
  // its last line; -1 where the last line shows no part of it.
  int firstColumnOfKeyHelp(const TmuxSession& pane, int page) const {
    const std::string help = keyHelp(page);
    const std::string last = pane.line(pane.rows());
    for (int offset = 0; offset + pane.columns() <= 80; ++offset) {
      if (help.compare(static_cast<std::size_t>(offset), last.size(), last) == 0) return offset;
    }
    return -1;
  }

  // The first line shows the title from the screen column after offset.
  bool showsTitle(const TmuxSession& pane, int offset) const {
    const std::string title = knownTitle();
    const std::string first = pane.line(1);
    for (std::size_t i = 0; i < first.size(); ++i) {
      const char wanted = title[static_cast<std::size_t>(offset) + i];
      if (wanted != '\0' && first[i] != wanted) return false;
    }
    return true;
  }

  // Waits until the title is on the first line, the key help of the page on
  // the last one, and the cursor visible on a line between them, right
  // behind text, which stands at this screen column.
  ::testing::AssertionResult pinnedAndSelected(const TmuxSession& pane, int page, int column,
                                               const std::string& text) const {
    const auto holds = [&] {
      const int offset = firstColumnOfKeyHelp(pane, page);
      if (offset < 0 || !showsTitle(pane, offset)) return false;
      const PaneCursor cursor = pane.cursor();
      if (!cursor.visible || cursor.row < 2 || cursor.row >= pane.rows()) return false;
      const int shownColumn = column - offset;
      if (cursor.column != shownColumn + static_cast<int>(text.size())) return false;
      return pane.line(cursor.row)
                 .compare(static_cast<std::size_t>(shownColumn - 1), text.size(), text) == 0;
    };
    if (waitUntil(holds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "never the title first, the key help of page " << page
           << " last and the cursor behind \"" << text << "\" between them\n"
           << pane.describe();
  }
};

TEST_P(SmallTerminalTest, TheTitleAndTheKeyHelpStayInViewWhereverTheSelectionGoes) {
  const auto pane = start(GetParam().columns, GetParam().rows);
  ASSERT_TRUE(pinnedAndSelected(*pane, 1, 5, "Stargates enabled: yes"));

  const struct {
    std::vector<std::string> keys;
    int page;
    int column;
    std::string text;
  } steps[] = {
      {std::vector<std::string>(64, "Down"), 1, 40, "Tholian free torps:  2"},
      {std::vector<std::string>(64, "Up"), 1, 5, "Stargates enabled: yes"},
      {std::vector<std::string>(26, "Down"), 1, 5, "  Colonies:    150"},
      {{"PgDn"}, 2, 5, "  fighter fuel usage:  10"},
      {{"Up"}, 2, 5, "  missile damage:  100"},
      {{"PgUp"}, 1, 5, "Stargates enabled: yes"},
  };
  for (const auto& step : steps) {
    pane->keys(step.keys);
    ASSERT_TRUE(pinnedAndSelected(*pane, step.page, step.column, step.text))
        << step.keys.size() << " x " << step.keys.back();
  }
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
}

TEST_P(SmallTerminalTest, AFailedSavesMessageTakesTheKeyHelpsLineUntilTheNextKey) {
  writeFile(imageOf(Config{}));
  ASSERT_EQ(chmod(settingsFile().c_str(), 0444), 0);
  const auto pane = start(GetParam().columns, GetParam().rows);
  ASSERT_TRUE(pinnedAndSelected(*pane, 1, 5, "Stargates enabled: yes"));
  pane->keys(std::vector<std::string>(26, "Down"));
  ASSERT_TRUE(pinnedAndSelected(*pane, 1, 5, "  Colonies:    150"));

  pane->keys({"F10"});
  ASSERT_TRUE(showsAt(*pane, GetParam().rows, 1, "Not saved: "));
  EXPECT_TRUE(showsTitle(*pane, 0)) << pane->describe();
  EXPECT_TRUE(selected(*pane, 5, "  Colonies:    150"));

  pane->keys({"Down"});
  ASSERT_TRUE(pinnedAndSelected(*pane, 1, 5, "  ramscoop efficiency: 20"));
  pane->keys({"Escape"});
  EXPECT_TRUE(endedWith(*pane, kQuitFarewell));
  EXPECT_EQ(fileBytes(), imageOf(Config{}));
}

std::string sizeName(const ::testing::TestParamInfo<Size>& size) {
  return std::to_string(size.param.columns) + "x" + std::to_string(size.param.rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminalTest, ::testing::Values(Size{80, 24}, Size{60, 20}),
                         sizeName);

}  // namespace
}  // namespace varnidex::e2e
