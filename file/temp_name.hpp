// The names of the temp files that saves make beside the settings file:
// the file's name, ".tmp-" and the saver's process number.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace varnidex {

inline constexpr std::string_view kTempInfix = ".tmp-";

// The temp file's name of the saver with that process number. The number
// makes it a name that no other living saver uses.
inline std::string tempNameOf(std::string_view name, unsigned long processId) {
  return std::string(name) + std::string(kTempInfix) + std::to_string(processId);
}

// Whether entry is some saver's temp file for the file called name.
inline bool isTempName(std::string_view entry, std::string_view name) {
  const std::size_t prefix = name.size() + kTempInfix.size();
  if (entry.size() <= prefix || !entry.starts_with(name) ||
      entry.substr(name.size(), kTempInfix.size()) != kTempInfix) {
    return false;
  }
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix), entry.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace varnidex
