/*
 * Moves whole files to and from byte vectors in binary mode, so that no newline is translated.
 * readText and readBytes build on tryReadBytes and turn its nullopt into an exception, while
 * writeText passes through writeBytes.
 */
#include "tests/support/file_bytes.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace varnidex::support {

std::optional<Bytes> tryReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty vector, not nullopt.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes readBytes(const std::filesystem::path& file) {
  std::optional<Bytes> bytes = tryReadBytes(file);
  if (!bytes) throw std::runtime_error("cannot read " + file.string());
  return std::move(*bytes);
}

std::string readText(const std::filesystem::path& file) {
  const Bytes bytes = readBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void writeText(const std::filesystem::path& file, std::string_view text) {
  // Views the text's bytes without copying them; the length comes from the view, so a NUL inside
  // is written too.
  writeBytes(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Bytes imageOf(const Config& config) {
  return Bytes(config.image().begin(), config.image().end());
}

}  // namespace varnidex::support
