// Standard output and error of varnidex-cli on Windows: text for a console
// goes in as UTF-16 (WriteConsoleW), whatever the console's code page, which
// is never changed, so no way out of the program can leave it changed; text
// for a pipe or a file stays the UTF-8 bytes the program prints on Linux.
#pragma once

#include <iosfwd>
#include <memory>

namespace varnidex::cli {

class ConsoleStreams {
 public:
  // Points std::cout and std::cerr at the console where they go to one.
  ConsoleStreams();
  // Flushes both and gives them their own buffers back.
  ~ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;

  class Buffer;

 private:
  std::unique_ptr<Buffer> out_;
  std::unique_ptr<Buffer> err_;
  std::streambuf* oldOut_ = nullptr;
  std::streambuf* oldErr_ = nullptr;
};

}  // namespace varnidex::cli
