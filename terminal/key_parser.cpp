#include "terminal/key_parser.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <span>

namespace varnidex {

namespace {

// No key sequence is longer; whatever grows beyond is garbage (or a report
// nobody asked for) and is dropped as one unknown key.
constexpr std::size_t kMaxSequence = 64;
// A terminal's report in a control string is short (a colour reply has about
// 30 bytes): a longer string is no report, and ends there.
constexpr std::size_t kMaxControlString = 4096;
// "ESC O" keys carry at most a modifier such as "1;5" before their letter.
// Stopping there keeps digits typed after a cut-short "ESC O" from being held
// back as the parameters of a key that never comes.
constexpr std::size_t kMaxSs3 = 8;
constexpr std::uint8_t kBel = 7;

// What the front of the buffer turned out to be.
struct Parsed {
  std::size_t length = 0;       // 0: incomplete, more bytes are needed
  std::optional<KeyBytes> key;  // nullopt: the bytes are dropped without a key
  bool overlong = false;        // the sequence goes on beyond kMaxSequence
  bool controlString = false;   // a control string begins; its body is dropped
};

using Sequences = std::span<const KeySequence>;

constexpr Parsed incomplete{};
constexpr Parsed unknown(std::size_t length) {
  return Parsed{length, kUnknownKey};
}
constexpr Parsed key(std::size_t length, KeyBytes k) {
  return Parsed{length, k};
}
constexpr Parsed key(std::size_t length, ScanCode code) {
  return key(length, extendedKey(code));
}
// What is cut short stays waiting, unless the wait is over.
constexpr Parsed cutShort(std::size_t length, bool waitOver) {
  return waitOver ? unknown(length) : incomplete;
}

constexpr std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
constexpr bool inRange(std::uint8_t b, int low, int high) {
  return b >= low && b <= high;
}
constexpr bool isParameter(std::uint8_t b) {
  return inRange(b, 0x30, 0x3F);
}
// rxvt ends shifted keys with '$', which is an intermediate byte elsewhere.
constexpr bool isIntermediate(std::uint8_t b) {
  return inRange(b, 0x20, 0x2F) && b != '$';
}
constexpr bool isFinal(std::uint8_t b) {
  return inRange(b, 0x40, 0x7E) || b == '$';
}

// The keys of "ESC [ n ~" by n (rxvt also ends them with '^', '$' or '@').
struct NumberedKey {
  int number;
  ScanCode code;
};
constexpr std::array kNumberedKeys{
    NumberedKey{1, ScanCode::Home}, NumberedKey{2, ScanCode::Ins},  NumberedKey{3, ScanCode::Del},
    NumberedKey{4, ScanCode::End},  NumberedKey{5, ScanCode::PgUp}, NumberedKey{6, ScanCode::PgDn},
    NumberedKey{7, ScanCode::Home}, NumberedKey{8, ScanCode::End},  NumberedKey{11, ScanCode::F1},
    NumberedKey{12, ScanCode::F2},  NumberedKey{13, ScanCode::F3},  NumberedKey{14, ScanCode::F4},
    NumberedKey{15, ScanCode::F5},  NumberedKey{17, ScanCode::F6},  NumberedKey{18, ScanCode::F7},
    NumberedKey{19, ScanCode::F8},  NumberedKey{20, ScanCode::F9},  NumberedKey{21, ScanCode::F10},
    NumberedKey{23, ScanCode::F11}, NumberedKey{24, ScanCode::F12},
};

// The keys named by the last letter of "ESC [ 1 ; m X" and "ESC O X"; rxvt
// sends the arrows with Shift or Ctrl in lower case.
struct LetterKey {
  char letter;
  ScanCode code;
};
constexpr std::array kLetterKeys{
    LetterKey{'A', ScanCode::Up},    LetterKey{'B', ScanCode::Down},
    LetterKey{'C', ScanCode::Right}, LetterKey{'D', ScanCode::Left},
    LetterKey{'a', ScanCode::Up},    LetterKey{'b', ScanCode::Down},
    LetterKey{'c', ScanCode::Right}, LetterKey{'d', ScanCode::Left},
    LetterKey{'H', ScanCode::Home},  LetterKey{'F', ScanCode::End},
    LetterKey{'P', ScanCode::F1},    LetterKey{'Q', ScanCode::F2},
    LetterKey{'R', ScanCode::F3},    LetterKey{'S', ScanCode::F4},
};

std::optional<ScanCode> tildeKey(int n) {
  for (const NumberedKey& entry : kNumberedKeys) {
    if (entry.number == n) return entry.code;
  }
  return std::nullopt;
}

std::optional<ScanCode> letterKey(std::uint8_t letter) {
  for (const LetterKey& entry : kLetterKeys) {
    if (static_cast<std::uint8_t>(entry.letter) == letter) return entry.code;
  }
  return std::nullopt;
}

// The numeric keypad in application mode: "ESC O p" is 0 and so on.
std::optional<std::uint8_t> keypadCharacter(std::uint8_t letter) {
  constexpr std::string_view letters = "jklmnopqrstuvwxyMX";
  constexpr std::string_view characters = "*+,-./0123456789\r=";
  const std::size_t at = letters.find(static_cast<char>(letter));
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(characters[at]);
}

// The first parameter of a control sequence, 0 where there is none, -1 where
// the parameters are not plain numbers (private forms such as mouse reports).
int firstParameter(std::string_view parameters) {
  int n = 0;
  for (const char c : parameters) {
    if (c == ';' || c == ':') break;
    if (c < '0' || c > '9' || n > 999) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The modifier of a key as xterm numbers it: 1 none, 2 Shift, 3 and up Alt or Ctrl.
int modifierParameter(std::string_view parameters) {
  const std::size_t semicolon = parameters.find(';');
  if (semicolon == std::string_view::npos) return 1;
  const int m = firstParameter(parameters.substr(semicolon + 1));
  return m <= 0 ? 1 : m;
}

bool isFunctionKey(ScanCode code) {
  return (code >= ScanCode::F1 && code <= ScanCode::F10) || code == ScanCode::F11 ||
         code == ScanCode::F12;
}

// A key pressed with a modifier is another key, as on the PC keyboard: Shift
// leaves the cursor and page keys as they are, while a shifted function key
// and anything with Ctrl or Alt have codes of their own, which nothing acts
// on. So Shift+F10 or Ctrl+F10 never saves and quits.
KeyBytes withModifier(std::optional<ScanCode> code, int modifier) {
  if (!code) return kUnknownKey;
  if (modifier == 1 || (modifier == 2 && !isFunctionKey(*code))) return extendedKey(*code);
  return kUnknownKey;
}

KeyBytes csiKey(std::string_view parameters, std::uint8_t last) {
  const int n = firstParameter(parameters);
  if (n < 0) return kUnknownKey;
  int modifier = modifierParameter(parameters);
  std::optional<ScanCode> code;
  if (last == '~' || last == '^' || last == '$' || last == '@') {
    code = tildeKey(n);
    // rxvt marks Shift with '$', Ctrl with '^' and both with '@'.
    if (last == '$') modifier = 2;
    if (last == '^' || last == '@') modifier = 5;
  } else if (inRange(last, 'a', 'd')) {
    if (parameters.empty()) code = letterKey(last);  // rxvt's shifted arrows
    modifier = 2;
  } else if (n <= 1) {
    code = letterKey(last);
  }
  return withModifier(code, modifier);
}

Parsed parseOne(std::string_view bytes, bool waitOver, Sequences registered);

Parsed parseUtf8(std::string_view bytes, bool waitOver) {
  const std::uint8_t lead = byteAt(bytes, 0);
  const std::size_t length = inRange(lead, 0xC2, 0xDF)   ? 2
                             : inRange(lead, 0xE0, 0xEF) ? 3
                             : inRange(lead, 0xF0, 0xF4) ? 4
                                                         : 1;
  std::size_t i = 1;
  while (i < length && i < bytes.size() && inRange(byteAt(bytes, i), 0x80, 0xBF)) ++i;
  if (i == length || i < bytes.size()) return unknown(i);
  return cutShort(i, waitOver);
}

// "ESC [ ...": a control sequence, the Linux console's "ESC [ [ A" or an
// X10 mouse report (three raw bytes after "ESC [ M").
Parsed parseCsi(std::string_view bytes, bool waitOver) {
  if (bytes.size() == 2) return cutShort(2, waitOver);
  if (bytes[2] == '[') {
    if (bytes.size() == 3) return cutShort(3, waitOver);
    const std::uint8_t letter = byteAt(bytes, 3);
    if (inRange(letter, 'A', 'E')) {
      return key(4, static_cast<ScanCode>(static_cast<int>(ScanCode::F1) + (letter - 'A')));
    }
    return unknown(inRange(letter, 0x20, 0x7E) ? 4 : 3);
  }
  if (bytes[2] == 'M') return bytes.size() >= 6 ? unknown(6) : cutShort(bytes.size(), waitOver);
  std::size_t i = 2;
  while (i < bytes.size() && isParameter(byteAt(bytes, i))) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && isIntermediate(byteAt(bytes, i))) ++i;
  if (i >= kMaxSequence) return Parsed{i, kUnknownKey, true};
  if (i == bytes.size()) return cutShort(i, waitOver);
  const std::uint8_t last = byteAt(bytes, i);
  // A byte that cannot stand in a sequence ends it and counts on its own.
  if (!isFinal(last)) return unknown(i);
  if (parametersEnd != i) return unknown(i + 1);
  return key(i + 1, csiKey(bytes.substr(2, parametersEnd - 2), last));
}

// "ESC O X", also with a modifier before the letter ("ESC O 5 A").
Parsed parseSs3(std::string_view bytes, bool waitOver) {
  std::size_t i = 2;
  while (i < bytes.size() && i < kMaxSs3 &&
         (inRange(byteAt(bytes, i), '0', '9') || bytes[i] == ';'))
    ++i;
  if (i == bytes.size()) return cutShort(i, waitOver);
  const std::uint8_t last = byteAt(bytes, i);
  if (!inRange(last, 0x21, 0x7E)) return unknown(i);
  if (i == 2) {
    if (const auto character = keypadCharacter(last)) return key(3, characterKey(*character));
  }
  // A digit before the letter is the modifier; rxvt's lower-case arrows are Ctrl ones.
  int modifier = i > 2 ? firstParameter(bytes.substr(2, i - 2)) : 1;
  if (inRange(last, 'a', 'd')) modifier = 5;
  return key(i + 1, withModifier(letterKey(last), modifier));
}

// The longest registered sequence at the front; incomplete where the bytes
// so far could still become a longer one.
std::optional<Parsed> parseRegistered(std::string_view bytes, bool waitOver, Sequences registered) {
  std::optional<Parsed> best;
  bool couldGrow = false;
  for (const KeySequence& s : registered) {
    if (bytes.starts_with(s.bytes)) {
      if (!best || best->length < s.bytes.size()) best = key(s.bytes.size(), s.key);
    } else if (std::string_view(s.bytes).starts_with(bytes)) {
      couldGrow = true;
    }
  }
  if (best) return best;
  if (couldGrow && !waitOver) return incomplete;
  return std::nullopt;
}

// "ESC ]", "ESC P", "ESC _", "ESC ^" and "ESC X" begin the control strings
// (OSC, DCS, APC, PM, SOS) in which a terminal reports a colour, a setting and
// the like. Alone when the wait runs out, the two bytes are Alt with that key.
constexpr bool beginsControlString(std::uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

Parsed parseControlString(std::string_view bytes, bool waitOver) {
  if (bytes.size() > 2) return Parsed{2, std::nullopt, false, true};
  return waitOver ? Parsed{2, KeyBytes{byteAt(bytes, 1), 0, false, true}} : incomplete;
}

constexpr bool isLoneEsc(const KeyBytes& k) {
  return !k.extended && !k.escPrefixed && k.character == kEsc;
}

// The key after an Esc, marked as coming right behind it.
Parsed afterEsc(Parsed rest) {
  rest.length += 1;
  if (rest.key) rest.key->escPrefixed = true;
  return rest;
}

Parsed parseEscape(std::string_view bytes, bool waitOver, Sequences registered) {
  if (bytes.size() == 1) return waitOver ? key(1, characterKey(kEsc)) : incomplete;
  if (const auto parsed = parseRegistered(bytes, waitOver, registered)) return *parsed;
  const std::uint8_t second = byteAt(bytes, 1);
  if (second == '[') return parseCsi(bytes, waitOver);
  if (second == 'O') return parseSs3(bytes, waitOver);
  if (beginsControlString(second)) return parseControlString(bytes, waitOver);
  // Esc pressed twice or more within the wait is one Esc: a third adds nothing.
  if (second == kEsc && bytes.size() > 2 && byteAt(bytes, 2) == kEsc) {
    return Parsed{1, std::nullopt};
  }
  const Parsed rest = parseOne(bytes.substr(1), waitOver, registered);
  if (rest.length == 0) return incomplete;
  if (rest.key && isLoneEsc(*rest.key)) return key(1 + rest.length, characterKey(kEsc));
  // Alt held with a key, or Esc pressed just before it: the editor decides.
  return afterEsc(rest);
}

Parsed parseOne(std::string_view bytes, bool waitOver, Sequences registered) {
  const std::uint8_t b = byteAt(bytes, 0);
  if (b == kEsc) return parseEscape(bytes, waitOver, registered);
  if (inRange(b, 32, 126) || b == '\t' || b == '\f') return key(1, characterKey(b));
  if (b == '\r' || b == '\n') return key(1, characterKey('\r'));
  if (b == 127 || b == '\b') return key(1, characterKey('\b'));
  if (b >= 0x80) return parseUtf8(bytes, waitOver);
  return unknown(1);
}

}  // namespace

std::chrono::milliseconds escWaitFrom(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscWait;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(escdelay, &end, 0);
  if (errno != 0 || end == escdelay || *end != '\0' || value < 0 || value > INT_MAX) {
    return kDefaultEscWait;
  }
  return std::chrono::milliseconds(value);
}

void KeyParser::addSequence(std::string_view bytes, KeyBytes key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || byteAt(bytes, 0) != kEsc) return;
  registered_.push_back(KeySequence{std::string(bytes), key});
}

void KeyParser::feed(std::string_view bytes, TimePoint now) {
  resolveExpired(now);
  if (bytes.empty()) return;
  buffer_ += bytes;
  lastByte_ = now;
  parseBuffer(false);
}

std::optional<KeyBytes> KeyParser::next(TimePoint now) {
  resolveExpired(now);
  if (keys_.empty()) return std::nullopt;
  const KeyBytes key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<KeyParser::TimePoint> KeyParser::deadline() const {
  if (!pending()) return std::nullopt;
  return lastByte_ + escWait_;
}

void KeyParser::resolveExpired(TimePoint now) {
  if (pending() && now >= lastByte_ + escWait_) parseBuffer(true);
}

// Drops from at on what is being skipped; gives where the next key starts.
// Once the wait is over, nothing more of it is coming.
std::size_t KeyParser::skip(std::size_t at, bool waitOver) {
  const auto byte = [this](std::size_t i) { return static_cast<std::uint8_t>(buffer_[i]); };
  switch (skipping_) {
    case Skipping::Nothing:
      return at;
    case Skipping::SequenceRest:
      // Its parameters and its last byte, so that its digits do not arrive as
      // typed digits. A byte that cannot stand in a sequence ends it.
      while (at < buffer_.size()) {
        const std::uint8_t b = byte(at);
        if (!inRange(b, 0x20, 0x7E)) {
          skipping_ = Skipping::Nothing;
          return at;
        }
        ++at;
        if (isFinal(b)) {
          skipping_ = Skipping::Nothing;
          return at;
        }
      }
      break;
    case Skipping::ControlString:
      // Up to its end: BEL, or ST (Esc and a backslash). Any other sequence also ends it,
      // and counts as itself.
      while (at < buffer_.size()) {
        const std::uint8_t b = byte(at);
        if (b == kBel) {
          skipping_ = Skipping::Nothing;
          return at + 1;
        }
        if (b == kEsc) {
          if (at + 1 == buffer_.size()) {
            if (!waitOver) return at;  // the rest of ST may be on its way
            skipping_ = Skipping::Nothing;
            return at + 1;
          }
          skipping_ = Skipping::Nothing;
          return byte(at + 1) == '\\' ? at + 2 : at;
        }
        if (++stringLength_ > kMaxControlString) {
          skipping_ = Skipping::Nothing;
          return at;
        }
        ++at;
      }
      break;
  }
  if (waitOver) skipping_ = Skipping::Nothing;
  return at;
}

void KeyParser::parseBuffer(bool waitOver) {
  std::size_t at = 0;
  for (;;) {
    at = skip(at, waitOver);
    if (skipping_ != Skipping::Nothing || at == buffer_.size()) break;
    const std::string_view rest = std::string_view(buffer_).substr(at);
    Parsed parsed = parseOne(rest, waitOver, registered_);
    if (parsed.length == 0) {
      if (rest.size() < kMaxSequence) break;
      parsed = parseOne(rest, true, registered_);
    }
    if (parsed.key) keys_.push_back(*parsed.key);
    if (parsed.overlong) skipping_ = Skipping::SequenceRest;
    if (parsed.controlString) {
      skipping_ = Skipping::ControlString;
      stringLength_ = 0;
    }
    at += parsed.length;
  }
  buffer_.erase(0, at);
}

}  // namespace varnidex
