#include "editor/program.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/setting_facts.hpp"
#include "config/config.hpp"
#include "editor/key_loop.hpp"
#include "editor/status_text.hpp"
#include "screen/frame.hpp"
#include "screen/program_state.hpp"
#include "screen/status_row.hpp"
#include "terminal/text_screen.hpp"
#include "terminal/utf8.hpp"

namespace varnidex {

namespace {

// A path of the program's UTF-8 text as the file system takes it.
std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// What a run of the editor keeps for itself besides the program-wide
// objects; every run starts with it afresh.
struct EditorRun {
  // The settings file as the run read it at start-up.
  FileSnapshot fileAsRead;
  // While the status row asks whether to replace a file that another program
  // changed, or that could not be read: the file as the save found it.
  std::optional<FileSnapshot> replaceOffered;
};
EditorRun run;

// Status texts are fitted to the columns the terminal shows now, then blank
// to the end of the row. A later resize does not fit them again.
std::size_t statusWidth() {
  return static_cast<std::size_t>(TextScreen::visibleColumns());
}

std::string blankToTheEnd(std::string text) {
  const std::size_t length = utf8::length(text);
  if (length < kScreenColumns) text.append(kScreenColumns - length, ' ');
  return text;
}

// "PREFIX HEAD: TAIL", where the tail keeps tailKept characters before the
// head gives way from the left.
std::string statusText(std::string_view prefix, std::string_view head, std::string_view tail,
                       std::size_t tailKept) {
  return blankToTheEnd(fitPathMessage(prefix, head, tail, statusWidth(), tailKept));
}

// "Not saved: STEP PATH: ERROR", "Written in place, but STEP PATH: ERROR"
// when the file already holds the new settings, or "File holds part of the
// new settings: ..." when it holds some of them.
std::string saveFailureText(const SaveResult& result) {
  const std::string what = result.outcome == SaveOutcome::Unfinished ? "Written in place, but "
                           : result.outcome == SaveOutcome::Partial
                               ? "File holds part of the new settings: "
                               : "Not saved: ";
  return blankToTheEnd(
      fitFailureMessage(what, result.step, result.path, result.error, statusWidth()));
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
  const std::size_t width = statusWidth();
  for (const std::string& form : forms) {
    if (utf8::length(form) <= width) return blankToTheEnd(form);
  }
  return blankToTheEnd(std::string(utf8::prefix(forms[2], width)));
}

// While F10 waits for another program's save, instead of a screen that does not move.
void showSaveWait() {
  showStatusMessage(
      statusText("", "Waiting for another program's save of " + std::string(kSettingsFileName),
                 "at most 10 seconds", kWholeTail));
  TextScreen::presentNow();
}

[[noreturn]] void leave(std::string_view farewell) {
  TextScreen::setVideoMode(-1);
  Console::writeText(farewell);
  Console::exitProgram(0);
}

}  // namespace

std::string argumentProblem(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::error_code failure;
    if (argument.starts_with("-") && !std::filesystem::is_directory(pathOf(argument), failure)) {
      return "varnidex: no option " + argument;
    }
  }
  return {};
}

std::string gameDirectoryOf(const std::string& argument) {
  const std::filesystem::path path = pathOf(argument);
  std::error_code failure;
  if (path.filename() != kSettingsFileName || !std::filesystem::is_regular_file(path, failure)) {
    return argument;
  }
  const std::u8string parent = path.parent_path().u8string();
  return parent.empty() ? "." : std::string(parent.begin(), parent.end());
}

EditorExit runEditor(Terminal& terminal, int argc, const char* const* argv) {
  attachTerminal(&terminal);
  beginEditorRun();
  gameDirectory = argc == 2 ? argv[1] : ".";
  const std::string note = mendTrailingQuote(gameDirectory);
  gameDirectory = gameDirectoryOf(gameDirectory);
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
  std::error_code failure;
  if (run.fileAsRead.kind == FileSnapshot::Kind::Unreadable) {
    showStatusMessage(
        statusText("", std::string(kSettingsFileName) + " could not be read (defaults shown)",
                   run.fileAsRead.reason, kReasonKept));
  } else if (!std::filesystem::exists(pathOf(settingsPath(gameDirectory)).parent_path(), failure)) {
    // A note on the directory as typed stands before it.
    const std::string prefix = note.empty() ? "" : note + "; ";
    showStatusMessage(statusText(prefix, "no such directory", "F10 cannot save here", kWholeTail));
  } else if (!note.empty()) {
    showStatusMessage(statusText(note, "", "", kWholeTail));
  }
  try {
    keyLoop();
  } catch (const ProgramEnded& ended) {
    return {ended.status, {}};
  }
}

void beginEditorRun() {
  run = EditorRun{};
  restoreStoredNotice();
}

void loadSettings() {
  run.fileAsRead = config.load(gameDirectory);
  run.replaceOffered.reset();
}

void quitWithoutSaving() {
  leave(kQuitFarewell);
}

void saveAndQuit() {
  // F10 right after the question replaces the file the question was about.
  const std::optional<FileSnapshot> offered = std::exchange(run.replaceOffered, std::nullopt);
  setSaveWaitNotice(&showSaveWait);
  const SaveResult result = offered ? config.save(gameDirectory, *offered, Replace::IfStillAsFound)
                                    : config.save(gameDirectory, run.fileAsRead);
  setSaveWaitNotice(nullptr);
  switch (result.outcome) {
    case SaveOutcome::Saved:
      leave(kSaveFarewell);
    case SaveOutcome::Changed:
      run.replaceOffered = result.found;
      showStatusMessage(replaceQuestion(result.found));
      return;
    case SaveOutcome::Failed:
      showStatusMessage(saveFailureText(result));
      return;
    case SaveOutcome::Unfinished:
    case SaveOutcome::Partial:
      // The file holds what was written, all or part of it: F10 again tries
      // again, and does not take the editor's own write for another program's.
      run.fileAsRead = result.found;
      showStatusMessage(saveFailureText(result));
      return;
  }
}

void describeSelectedLine() {
  const SettingLine* line = findLine(currentPage, currentLine);
  if (line == nullptr) return;
  showStatusMessage(statusText("", screenLabel(*line),
                               allowedText(*line) + ", default " + defaultText(*line) +
                                   " (varnidex-cli: " + settingName(*line) + ")",
                               kWholeTail));
}

void cancelReplaceQuestion() {
  run.replaceOffered.reset();
}

}  // namespace varnidex
