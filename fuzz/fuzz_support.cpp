/*
 * Makes a directory that is removed with its object, in memory where /dev/shm exists, and reads
 * and writes whole files as raw bytes, with a failed set-up or write ending the run through
 * require.
 */
#include "fuzz/fuzz_support.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace varnidex::fuzz {

TempDirectory::TempDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  // mkdtemp writes the chosen name over the X's, so pattern must be writable and holds the real
  // path afterwards.
  std::string pattern = (base / "varnidex-fuzz-XXXXXX").string();
  require(mkdtemp(pattern.data()) != nullptr, "a temp directory can be made");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // Taking an error_code keeps remove_all from throwing out of the destructor; a failed removal is
  // ignored.
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  require(out.good(), "the settings file of the fuzz input can be written");
}

}  // namespace varnidex::fuzz
