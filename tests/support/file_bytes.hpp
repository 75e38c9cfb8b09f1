// Whole-file reads and writes of bytes, and the settings record as the bytes
// of its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"

namespace varnidex::support {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kSettingsName = "varnidex.hst";

// Both throw std::runtime_error when the file cannot be read or written.
Bytes readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// A file's bytes as a string, and a string as a file's bytes, for text.
std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, std::string_view text);

// The whole content of a file, or nullopt when it cannot be read (it does not exist).
std::optional<Bytes> tryReadBytes(const std::filesystem::path& file);

// The record's image: what a save writes to the settings file.
Bytes imageOf(const Config& config);

}  // namespace varnidex::support
