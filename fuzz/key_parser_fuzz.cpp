// Fuzzes the key parser with any bytes at any moments.
// Input: one byte, the Esc wait in milliseconds; then chunks of a byte of
// milliseconds since the chunk before, a length byte and that many bytes.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "terminal/key_parser.hpp"

namespace varnidex::fuzz {
namespace {

using TimePoint = KeyParser::TimePoint;
using std::chrono::milliseconds;

// What the terminal backend learns from an xterm's terminfo entry, and a
// sequence of a terminal of its own that clashes with no common form.
void registerTerminalKeys(KeyParser& parser) {
  parser.addSequence("\x1bOA", extendedKey(ScanCode::Up));
  parser.addSequence("\x1bOH", extendedKey(ScanCode::Home));
  parser.addSequence("\x1b[21~", extendedKey(ScanCode::F10));
  parser.addSequence("\x1b[3~", extendedKey(ScanCode::Del));
  parser.addSequence("\x1b|ab", extendedKey(ScanCode::PgDn));
}

// A key the editor can be given: a character code the parser makes, or 0 and
// one of the scan codes.
bool known(const KeyBytes& key) {
  if (key.extended) {
    if (key.character != 0) return false;
    for (const ScanCode code : kScanCodes) {
      if (key.scanCode == scanByte(code)) return true;
    }
    return false;
  }
  const std::uint8_t c = key.character;
  return (c >= 32 && c <= 126) || c == kBackspace || c == '\t' || c == kCtrlL || c == kEnter ||
         (c == kEsc && !key.escPrefixed);
}

bool same(const KeyBytes& a, const KeyBytes& b) {
  return a.character == b.character && a.scanCode == b.scanCode && a.extended == b.extended &&
         a.escPrefixed == b.escPrefixed;
}

// The keys complete as of now; an Esc only once the wait is over.
void drain(KeyParser& parser, TimePoint now, bool waitOver, std::vector<KeyBytes>& keys) {
  while (const auto key = parser.next(now)) {
    require(known(*key), "every key is one the editor knows");
    require(waitOver || key->extended || key->character != kEsc,
            "no Esc before the Esc wait is over");
    keys.push_back(*key);
  }
}

}  // namespace
}  // namespace varnidex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnidex;
  using namespace varnidex::fuzz;
  if (size == 0) return 0;
  const milliseconds wait(data[0]);
  // One parser is asked for keys after every chunk and between chunks, the
  // other only at the end: what the keys are must not depend on when.
  KeyParser asked(wait);
  KeyParser unasked(wait);
  registerTerminalKeys(asked);
  registerTerminalKeys(unasked);
  std::vector<KeyBytes> keysAsked;
  std::vector<KeyBytes> keysUnasked;

  TimePoint now{};
  TimePoint lastByte{};
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  while (rest.size() >= 2) {
    const milliseconds gap(rest[0]);
    const std::size_t length = std::min<std::size_t>(rest[1], rest.size() - 2);
    const std::string_view bytes(reinterpret_cast<const char*>(rest.data() + 2), length);
    rest = rest.subspan(2 + length);

    const TimePoint halfway = now + gap / 2;
    drain(asked, halfway, halfway >= lastByte + wait, keysAsked);
    now += gap;
    const bool waitOver = now >= lastByte + wait || wait.count() == 0;
    asked.feed(bytes, now);
    unasked.feed(bytes, now);
    drain(asked, now, waitOver, keysAsked);
    if (!bytes.empty()) lastByte = now;
  }

  // Once the wait is over, every byte has become keys or been dropped.
  now = std::max(now, lastByte + wait);
  drain(asked, now, true, keysAsked);
  drain(unasked, now, true, keysUnasked);
  require(keysAsked.size() == keysUnasked.size(), "asking early changes no key");
  for (std::size_t i = 0; i < keysAsked.size(); ++i) {
    require(same(keysAsked[i], keysUnasked[i]), "asking early changes no key");
  }
  for (KeyParser* parser : {&asked, &unasked}) {
    require(!parser->pending() && !parser->deadline(), "nothing waits once the wait is over");
    // Nothing of a sequence is left to swallow the next key.
    parser->feed("q", now + milliseconds(1));
    const auto key = parser->next(now + milliseconds(1));
    require(key && same(*key, characterKey('q')) && !parser->next(now + milliseconds(1)),
            "a key after the wait is itself");
  }
  return 0;
}
