#include "editor/program.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "config/config.hpp"
#include "editor/key_loop.hpp"
#include "editor/status_text.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "terminal/text_screen.hpp"
#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

// The status row as it was before a message covered it.
std::optional<std::array<Cell, kScreenColumns>> coveredStatusRow;
// The settings file as the editor read it at start-up.
FileSnapshot fileAsRead;
// While the status row asks whether to replace a file that another program
// changed, or that could not be read: the file as the save found it.
std::optional<FileSnapshot> replaceOffered;

// Fitted to the columns the terminal shows now, then blank to the end of
// the row: "HEAD: TAIL", where the head gives way from the left before the
// tail, which must be read. A later resize does not fit it again.
std::string blankToTheEnd(std::string text) {
  const std::size_t length = utf8::length(text);
  if (length < kScreenColumns) text.append(kScreenColumns - length, ' ');
  return text;
}

std::string statusText(std::string_view prefix, std::string_view head, std::string_view tail) {
  const auto width = static_cast<std::size_t>(TextScreen::visibleColumns());
  return blankToTheEnd(fitPathMessage(prefix, head, tail, width));
}

// "Not saved: STEP PATH: ERROR", "Written in place, but STEP PATH: ERROR"
// when the file already holds the new settings, or "File holds part of the
// new settings: ..." when it holds some of them. The path gives way first,
// then the step; the error is what must be read.
std::string saveFailureText(const SaveResult& result) {
  const std::string prefix = result.outcome == SaveOutcome::Unfinished ? "Written in place, but "
                             : result.outcome == SaveOutcome::Partial
                                 ? "File holds part of the new settings: "
                                 : "Not saved: ";
  const std::string step = result.step.empty() ? "" : result.step + " ";
  const auto width = static_cast<std::size_t>(TextScreen::visibleColumns());
  // Room for the step, ": ", the error and at least "..." and one character of the path.
  if (utf8::length(prefix + step) + 2 + utf8::length(result.error) + 4 <= width) {
    return statusText(prefix + step, result.path, result.error);
  }
  return statusText(prefix, step + result.path, result.error);
}

// "varnidex.hst was changed by another program: F10 replaces it, Esc leaves
// unsaved". Where that is too wide, the file's name goes first and then
// words of the keys, so that the reason stays whole before the keys.
std::string replaceQuestion(const FileSnapshot& found) {
  // What happened to the file, after its name and on its own.
  const auto [what, reason] =
      found.kind == FileSnapshot::Kind::Unreadable
          ? std::pair{"could not be read", "Could not be read"}
      : found.kind == FileSnapshot::Kind::Missing
          ? std::pair{"was deleted by another program", "Deleted by another program"}
          : std::pair{"was changed by another program", "Changed by another program"};
  const std::string forms[] = {
      std::string(kSettingsFileName) + " " + what + ": F10 replaces it, Esc leaves unsaved",
      std::string(reason) + ": F10 replaces it, Esc leaves unsaved",
      std::string(reason) + ": F10 replaces, Esc leaves",
  };
  const auto width = static_cast<std::size_t>(TextScreen::visibleColumns());
  for (const std::string& form : forms) {
    if (utf8::length(form) <= width) return blankToTheEnd(form);
  }
  return blankToTheEnd(std::string(utf8::prefix(forms[2], width)));
}

// Covers the status row with text, bright white on red, until the next key.
void showStatusMessage(const std::string& text) {
  ScreenState& screen = screenState();
  if (!coveredStatusRow) {
    coveredStatusRow.emplace();
    for (int c = 1; c <= kScreenColumns; ++c) {
      (*coveredStatusRow)[static_cast<std::size_t>(c - 1)] = screen.grid.cell(kStatusRow, c);
    }
  }
  // Written without disturbing the colours and the text position that the
  // rest of the screen relies on.
  const ScreenState saved = screen;
  TextScreen::setTextPosition(kStatusRow, 1);
  TextScreen::setTextColor(White);
  TextScreen::setBackgroundColor(kPaletteRed);
  TextScreen::outText(text);
  screen.row = saved.row;
  screen.column = saved.column;
  screen.fg = saved.fg;
  screen.bg = saved.bg;
  screen.blink = saved.blink;
}

[[noreturn]] void leave(std::string_view farewell) {
  TextScreen::setVideoMode(-1);
  Console::writeText(farewell);
  Console::exitProgram(0);
}

}  // namespace

EditorExit runEditor(Terminal& terminal, int argc, const char* const* argv) {
  attachTerminal(&terminal);
  gameDirectory = argc == 2 ? argv[1] : ".";
  loadSettings();
  savedCursorShape = TextScreen::getCursorShape();
  if (!TextScreen::setVideoMode(3)) {
    return {1, "varnidex: the terminal could not be set up for the full screen"};
  }
  TextScreen::setVideoModeRows(3, kScreenRows);
  TextScreen::clearScreen();
  unscrambleNotice();
  drawHeader();
  drawFooter();
  // The defaults are shown, and the user must know that they are not the file's.
  if (fileAsRead.kind == FileSnapshot::Kind::Unreadable) {
    showStatusMessage(
        statusText("", std::string(kSettingsFileName) + " could not be read (defaults shown)",
                   fileAsRead.reason));
  }
  try {
    keyLoop();
  } catch (const ProgramEnded& ended) {
    return {ended.status, {}};
  }
}

void loadSettings() {
  fileAsRead = config.load(gameDirectory);
  replaceOffered.reset();
}

void quitWithoutSaving() {
  leave(kQuitFarewell);
}

void saveAndQuit() {
  // F10 right after the question replaces the file the question was about.
  const std::optional<FileSnapshot> offered = std::exchange(replaceOffered, std::nullopt);
  const SaveResult result = offered ? config.save(gameDirectory, *offered, Replace::IfStillAsFound)
                                    : config.save(gameDirectory, fileAsRead);
  switch (result.outcome) {
    case SaveOutcome::Saved:
      leave(kSaveFarewell);
    case SaveOutcome::Changed:
      replaceOffered = result.found;
      showStatusMessage(replaceQuestion(result.found));
      return;
    case SaveOutcome::Failed:
      showStatusMessage(saveFailureText(result));
      return;
    case SaveOutcome::Unfinished:
    case SaveOutcome::Partial:
      // The file holds what was written, all or part of it: F10 again tries
      // again, and does not take the editor's own write for another program's.
      fileAsRead = result.found;
      showStatusMessage(saveFailureText(result));
      return;
  }
}

void cancelReplaceQuestion() {
  replaceOffered.reset();
}

void clearStatusMessage() {
  if (!coveredStatusRow) return;
  for (int c = 1; c <= kScreenColumns; ++c) {
    screenState().grid.cell(kStatusRow, c) = (*coveredStatusRow)[static_cast<std::size_t>(c - 1)];
  }
  coveredStatusRow.reset();
}

}  // namespace varnidex
