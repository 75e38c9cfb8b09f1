/*
 * Keeps the settings in one byte image and converts between its little-endian bytes and numbers,
 * whatever the byte order of the machine. A field and race are turned into a byte offset through
 * the field table, and the word or double is then assembled from, or split into, single bytes
 * there. The ordinary setters wrap race states and clamp reals first, while the raw setters store
 * the bits as given.
 */
#include "config/config.hpp"

#include <bit>
#include <cstring>

namespace varnidex {

const std::array<std::string_view, kRaceCount + 1> kRaceNames{
    "",       "Federation", "Lizards", "Birdmen", "Fascists", "Privateers",
    "Cyborg", "Crystal",    "Empire",  "Robots",  "Rebels",   "Colonies"};

// Construction reads only the constexpr field table, so it needs no other global to be initialised
// first.
Config config;

void Config::setDefaults() {
  for (const FieldInfo& f : kFields) {
    if (f.kind == FieldKind::Real) {
      storeDoubleAt(f.offset, f.defaults[0]);
      continue;
    }
    const std::size_t count = isPerRace(f.kind) ? kRaceCount : 1;
    for (std::size_t i = 0; i < count; ++i) {
      // The table holds every default as a double, hence the cast; i is the race number minus one.
      setWordAt(f.offset + 2 * i, static_cast<std::int16_t>(f.defaults[i]));
    }
  }
}

const char* Config::flag_text(std::int16_t value) {
  return value != 0 ? "yes" : "no ";
}

const char* Config::state_text(std::int16_t value) {
  if (value == 1) return "yes  ";
  if (value == 0) return "no   ";
  if (value == 2) return "never";
  // Reachable because raw stores and the writable image bypass the wrap in setValue.
  return "bad data";
}

int Config::wordOffset(Field field, Race race) {
  const FieldInfo& f = fieldInfo(field);
  if (!isPerRace(f.kind)) return f.offset;
  if (race < 1 || race > kRaceCount) return -1;
  // Races count from 1: fighter_skill starts at byte 38, so race 3 is at 38 + 2 * 2 = 42.
  return f.offset + 2 * (race - 1);
}

std::int16_t Config::wordAt(std::size_t offset) const {
  const auto bits = static_cast<std::uint16_t>(image_[offset] | image_[offset + 1] << 8);
  // The cast restores the sign: bytes FE FF give 0xFFFE, which is -2.
  return static_cast<std::int16_t>(bits);
}

void Config::setWordAt(std::size_t offset, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  image_[offset] = static_cast<std::uint8_t>(bits & 0xFF);
  image_[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

std::int16_t Config::value(Field field, Race race) const {
  const int offset = wordOffset(field, race);
  return offset < 0 ? 0 : wordAt(static_cast<std::size_t>(offset));
}

void Config::setValue(Field field, Race race, std::int16_t value) {
  const int offset = wordOffset(field, race);
  if (offset < 0) return;
  if (fieldInfo(field).kind == FieldKind::RaceState) {
    // The three states form a ring: one past "never" is "no", one before "no" is "never".
    if (value > 2) value = 0;
    if (value < 0) value = 2;
  }
  setWordAt(static_cast<std::size_t>(offset), value);
}

const char* Config::text(Field field, Race race) const {
  const std::int16_t v = value(field, race);
  return fieldInfo(field).kind == FieldKind::RaceState ? state_text(v) : flag_text(v);
}

double Config::real(Field field) const {
  std::uint64_t bits = 0;
  const std::size_t offset = fieldInfo(field).offset;
  for (std::size_t i = 0; i < 8; ++i) {
    // Widened before the shift, since shifts reach 56 bits and an int would overflow.
    bits |= static_cast<std::uint64_t>(image_[offset + i]) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

void Config::setReal(Field field, double value) {
  if (value > kRealHighest) value = kRealHighest;
  // Written as "not at least the lowest" so that a NaN also ends up there.
  if (!(value >= kRealLowest)) value = kRealLowest;
  storeDoubleAt(fieldInfo(field).offset, value);
}

void Config::setRawValue(Field field, Race race, std::int16_t value) {
  const int offset = wordOffset(field, race);
  if (offset >= 0) setWordAt(static_cast<std::size_t>(offset), value);
}

void Config::setRawReal(Field field, double value) {
  // The field must be a Real, as eight bytes are written whatever its kind.
  storeDoubleAt(fieldInfo(field).offset, value);
}

void Config::storeDoubleAt(std::size_t offset, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < 8; ++i) {
    image_[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
}

}  // namespace varnidex
