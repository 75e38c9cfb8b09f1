// Reading keys from console input records, and the control events (Ctrl-C,
// Ctrl-Break, closing the window) that end the program without saving.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "terminal/text_screen.hpp"
#include "win32/console_keys.hpp"
#include "win32/console_session.hpp"

namespace varnidex {

namespace {

// How often, in milliseconds, a key reader waiting looks whether the
// console window changed.
constexpr DWORD kWindowCheck = 250;

// The exit status Windows gives a console program that Ctrl-C ends.
constexpr int kInterruptedStatus = static_cast<int>(0xC000013AU);

// The handler runs on a thread of its own. It only notes the event: the key
// reader, on the program's one thread, restores the console and ends the
// program, so a save under way always finishes first.
HANDLE requested = nullptr;  // set by the handler
HANDLE restored = nullptr;   // set once the console is the user's again
std::atomic<bool> handlerInstalled{false};

BOOL WINAPI onControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(requested);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends as soon as this returns: wait for the console to be
      // restored, within the few seconds Windows allows.
      SetEvent(requested);
      WaitForSingleObject(restored, 4000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ConsoleTerminal::Session::readRecords(bool& repaint) {
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!ReadConsoleInputW(input, records, 64, &count)) {
    // The console is gone, as good as a closed window.
    leaveWithoutSaving();
  }
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      repaint = true;
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const ConsoleKeyEvent event{key.bKeyDown != FALSE, key.wVirtualKeyCode, key.wVirtualScanCode,
                                static_cast<char16_t>(key.uChar.UnicodeChar),
                                key.dwControlKeyState};
    const std::optional<KeyBytes> bytes = translateKey(event);
    if (!bytes) continue;
    if (!bytes->extended && bytes->character == kCtrlL) {
      repaint = true;
      continue;
    }
    for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n) keys.push_back(*bytes);
  }
}

void installControlHandler() {
  if (requested == nullptr) requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (restored == nullptr) restored = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(restored);
  if (!handlerInstalled.exchange(true)) SetConsoleCtrlHandler(onControl, TRUE);
}

void removeControlHandler() {
  if (handlerInstalled.exchange(false)) SetConsoleCtrlHandler(onControl, FALSE);
}

HANDLE controlEvent() {
  return requested;
}

void consoleRestored() {
  if (restored != nullptr) SetEvent(restored);
}

void ConsoleTerminal::Session::leaveWithoutSaving() {
  stop();
  std::fflush(stdout);
  throw ProgramEnded{kInterruptedStatus};
}

KeyBytes ConsoleTerminal::Session::readKey() {
  for (;;) {
    if (!keys.empty()) {
      const KeyBytes key = keys.front();
      keys.pop_front();
      return key;
    }
    HANDLE waits[2] = {requested, input};
    const DWORD count = requested != nullptr ? 2 : 1;
    const DWORD ready = WaitForMultipleObjects(count, requested != nullptr ? waits : waits + 1,
                                               FALSE, kWindowCheck);
    if (requested != nullptr && ready == WAIT_OBJECT_0) leaveWithoutSaving();
    if (ready == WAIT_FAILED) leaveWithoutSaving();
    if (ready == WAIT_TIMEOUT) {
      // A console window that moves over its buffer or changes its size
      // without the buffer sends no record: it is looked for meanwhile.
      if (active && areaChanged()) {
        forgetShown();
        draw();
      }
      continue;
    }
    bool repaint = false;
    readRecords(repaint);
    if (repaint && active) {
      forgetShown();
      draw();
    }
  }
}

}  // namespace varnidex
