// Config: the settings record, kept as the very bytes of varnidex.hst.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "config/field_table.hpp"
#include "config/settings_file.hpp"

namespace varnidex {

// The index of a per-race setting, 1..11, in the game's race order.
enum Race : int {
  NoRace = 0,
  Federation = 1,
  Lizards,
  Birdmen,
  Fascists,
  Privateers,
  Cyborg,
  Crystal,
  Empire,
  Robots,
  Rebels,
  Colonies,
};
inline constexpr int kRaceCount = 11;
// Race names in race order; index 0 is empty.
extern const std::array<std::string_view, kRaceCount + 1> kRaceNames;

// How a field is stored and what its setter does.
enum class FieldKind : std::uint8_t { Int16, Flag, Real, RaceInt16, RaceState };

// The fields of the record, in record order.
enum class Field : std::uint8_t {
#define VARNIDEX_FIELD_ID(name, ...) name,
  VARNIDEX_FIELDS(VARNIDEX_FIELD_ID)
#undef VARNIDEX_FIELD_ID
};

// One row of the field table, with its byte offset worked out.
struct FieldInfo {
  std::string_view name;
  FieldKind kind;
  std::uint16_t offset;
  std::array<double, kRaceCount> defaults;  // one for a single field, 11 for a per-race one
};

constexpr std::uint16_t fieldSize(FieldKind kind) {
  switch (kind) {
    case FieldKind::Real:
      return 8;
    case FieldKind::RaceInt16:
    case FieldKind::RaceState:
      return 2 * kRaceCount;
    default:
      return 2;
  }
}
constexpr bool isPerRace(FieldKind kind) {
  return kind == FieldKind::RaceInt16 || kind == FieldKind::RaceState;
}

namespace detail {
inline constexpr std::array kFieldRows{
#define VARNIDEX_FIELD_ROW(name, kind, ...) FieldInfo{#name, FieldKind::kind, 0, {__VA_ARGS__}},
    VARNIDEX_FIELDS(VARNIDEX_FIELD_ROW)
#undef VARNIDEX_FIELD_ROW
};
constexpr auto withOffsets(std::array<FieldInfo, kFieldRows.size()> rows) {
  std::uint16_t offset = 0;
  for (auto& row : rows) {
    row.offset = offset;
    offset = static_cast<std::uint16_t>(offset + fieldSize(row.kind));
  }
  return rows;
}
}  // namespace detail

inline constexpr auto kFields = detail::withOffsets(detail::kFieldRows);
inline constexpr std::size_t kFieldCount = kFields.size();

constexpr const FieldInfo& fieldInfo(Field field) {
  return kFields[static_cast<std::size_t>(field)];
}

// The range the real-valued setter keeps its value in.
inline constexpr double kRealLowest = 1.0;
inline constexpr double kRealHighest = 3.0;

class Config {
 public:
  static constexpr std::size_t kImageSize = 174;
  using Image = std::array<std::uint8_t, kImageSize>;

  Config() { setDefaults(); }

  void setDefaults();

  // Up to 174 leading bytes of the game directory's settings file replace the
  // record's bytes; a missing or unreadable file leaves the record as it is.
  // The result is what was found, for the save to compare against.
  FileSnapshot load(std::string_view gameDirectory);
  // Replaces the settings file with the record's image, if the file is as
  // replace allows (expected: what this program read, or what an earlier
  // save found). Serialised with every other save of the file.
  SaveResult save(std::string_view directory, const FileSnapshot& expected,
                  Replace replace = Replace::IfUnchanged) const;

  const Image& image() const { return image_; }
  Image& image() { return image_; }

  static const char* flag_text(std::int16_t value);
  static const char* state_text(std::int16_t value);

  // Access by field: a race outside 1..11 reads 0 and writes nothing.
  std::int16_t value(Field field, Race race = NoRace) const;
  void setValue(Field field, Race race, std::int16_t value);  // wraps a RaceState
  const char* text(Field field, Race race = NoRace) const;    // Flag and RaceState
  double real(Field field) const;
  // Kept within kRealLowest..kRealHighest; a NaN gives the lowest.
  void setReal(Field field, double value);
  // Store exactly what is given, with no wrap or clamp: for copying odd values of a file.
  void setRawValue(Field field, Race race, std::int16_t value);
  void setRawReal(Field field, double value);

  // The named accessors: get_F, set_F and F_text for every field F.
#define VARNIDEX_ACCESSORS_Int16(name) \
  std::int16_t get_##name() const {    \
    return value(Field::name);         \
  }                                    \
  void set_##name(std::int16_t v) {    \
    setValue(Field::name, NoRace, v);  \
  }
#define VARNIDEX_ACCESSORS_Flag(name)                              \
  VARNIDEX_ACCESSORS_Int16(name) const char* name##_text() const { \
    return text(Field::name);                                      \
  }
#define VARNIDEX_ACCESSORS_Real(name) \
  double get_##name() const {         \
    return real(Field::name);         \
  }                                   \
  void set_##name(double v) {         \
    setReal(Field::name, v);          \
  }
#define VARNIDEX_ACCESSORS_RaceInt16(name)     \
  std::int16_t get_##name(Race race) const {   \
    return value(Field::name, race);           \
  }                                            \
  void set_##name(Race race, std::int16_t v) { \
    setValue(Field::name, race, v);            \
  }
#define VARNIDEX_ACCESSORS_RaceState(name)                                      \
  VARNIDEX_ACCESSORS_RaceInt16(name) const char* name##_text(Race race) const { \
    return text(Field::name, race);                                             \
  }
#define VARNIDEX_ACCESSORS(name, kind, ...) VARNIDEX_ACCESSORS_##kind(name)
  VARNIDEX_FIELDS(VARNIDEX_ACCESSORS)
#undef VARNIDEX_ACCESSORS
#undef VARNIDEX_ACCESSORS_RaceState
#undef VARNIDEX_ACCESSORS_RaceInt16
#undef VARNIDEX_ACCESSORS_Real
#undef VARNIDEX_ACCESSORS_Flag
#undef VARNIDEX_ACCESSORS_Int16

 private:
  // The byte offset of a field's word for a race, or -1 when the race is out of range.
  static int wordOffset(Field field, Race race);
  std::int16_t wordAt(std::size_t offset) const;
  void setWordAt(std::size_t offset, std::int16_t value);
  void storeDoubleAt(std::size_t offset, double value);

  Image image_{};
};

static_assert(kFields.back().offset + fieldSize(kFields.back().kind) == Config::kImageSize,
              "the fields fill the 174-byte image exactly");

// The one settings record of the program, holding its defaults before main runs.
extern Config config;

// Reads the settings file, lets change alter the record and saves it, all
// while holding the lock of the save: concurrent updates of different
// settings all land. A file that cannot be read is not replaced.
SaveResult updateSettings(std::string_view directory, const std::function<void(Config&)>& change);

}  // namespace varnidex
