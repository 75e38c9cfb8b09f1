// Reading keys: terminal bytes through the key parser, woken when its Esc
// wait runs out, while the signal relay and Ctrl-L are served in between.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "terminfo/terminfo_api.hpp"
#include "terminfo/terminfo_session.hpp"

namespace varnidex {

namespace {

// The terminfo capabilities of the keys the parser should also know.
struct TerminfoKey {
  const char* capability;
  KeyBytes key;
};
constexpr std::array kTerminfoKeys{
    TerminfoKey{"kcuu1", extendedKey(ScanCode::Up)},
    TerminfoKey{"kcud1", extendedKey(ScanCode::Down)},
    TerminfoKey{"kcub1", extendedKey(ScanCode::Left)},
    TerminfoKey{"kcuf1", extendedKey(ScanCode::Right)},
    TerminfoKey{"khome", extendedKey(ScanCode::Home)},
    TerminfoKey{"kend", extendedKey(ScanCode::End)},
    TerminfoKey{"kpp", extendedKey(ScanCode::PgUp)},
    TerminfoKey{"knp", extendedKey(ScanCode::PgDn)},
    TerminfoKey{"kich1", extendedKey(ScanCode::Ins)},
    TerminfoKey{"kdch1", extendedKey(ScanCode::Del)},
    TerminfoKey{"kbs", characterKey('\b')},
    TerminfoKey{"kf1", extendedKey(ScanCode::F1)},
    TerminfoKey{"kf2", extendedKey(ScanCode::F2)},
    TerminfoKey{"kf3", extendedKey(ScanCode::F3)},
    TerminfoKey{"kf4", extendedKey(ScanCode::F4)},
    TerminfoKey{"kf5", extendedKey(ScanCode::F5)},
    TerminfoKey{"kf6", extendedKey(ScanCode::F6)},
    TerminfoKey{"kf7", extendedKey(ScanCode::F7)},
    TerminfoKey{"kf8", extendedKey(ScanCode::F8)},
    TerminfoKey{"kf9", extendedKey(ScanCode::F9)},
    TerminfoKey{"kf10", extendedKey(ScanCode::F10)},
    TerminfoKey{"kf11", extendedKey(ScanCode::F11)},
    TerminfoKey{"kf12", extendedKey(ScanCode::F12)},
};

}  // namespace

void TerminfoTerminal::Session::learnTerminalKeys() {
  parser = KeyParser(escWaitFrom(std::getenv("ESCDELAY")));
  for (const TerminfoKey& entry : kTerminfoKeys) {
    if (const char* bytes = terminfo::string(entry.capability))
      parser.addSequence(bytes, entry.key);
  }
}

KeyBytes TerminfoTerminal::Session::readKey() {
  for (;;) {
    if (const auto key = parser.next(Clock::now())) {
      if (!key->extended && key->character == kCtrlL) {
        if (active) repaint();
        continue;
      }
      return *key;
    }
    int timeout = -1;
    if (const auto deadline = parser.deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
    }
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.wakeDescriptor(), POLLIN, 0}};
    const int ready = ::poll(waits, 2, timeout);
    // poll fails only when the descriptors themselves are gone or broken: the
    // terminal is as good as hung up.
    if (ready < 0 && errno != EINTR) dieBy(SIGHUP);
    handleSignals();
    if (ready > 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) {
      char bytes[256];
      const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
      if (got > 0) {
        parser.feed(std::string_view(bytes, static_cast<std::size_t>(got)), Clock::now());
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal hung up.
        dieBy(SIGHUP);
      }
    }
  }
}

}  // namespace varnidex
