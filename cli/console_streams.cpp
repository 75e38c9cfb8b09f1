#include "cli/console_streams.hpp"

#include <windows.h>

#include <iostream>
#include <streambuf>
#include <string>

#include "config/windows_text.hpp"

namespace varnidex::cli {

namespace {

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// How many leading bytes of text end on a whole UTF-8 character: a character
// split between two writes waits for the rest.
std::size_t wholeCharacters(const std::string& text) {
  std::size_t end = text.size();
  std::size_t back = 0;
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back == end) return end;
  const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return length > back + 1 ? end - 1 - back : end;
}

}  // namespace

// Collects what a stream writes and hands it to the console at each flush.
class ConsoleStreams::Buffer final : public std::streambuf {
 public:
  explicit Buffer(HANDLE console) : console_(console) {}
  // What is left at the end goes out too, even the start of a character.
  ~Buffer() override { write(pending_.size()); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    pending_ += traits_type::to_char_type(ch);
    if (pending_.size() >= kFlushSize) sync();
    return ch;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (pending_.size() >= kFlushSize) sync();
    return count;
  }
  int sync() override { return write(wholeCharacters(pending_)) ? 0 : -1; }

 private:
  static constexpr std::size_t kFlushSize = 4096;

  // Writes the first count bytes of what is pending.
  bool write(std::size_t count) {
    if (count == 0) return true;
    std::wstring wide;
    // A new line is CR LF in a console.
    for (const wchar_t ch : windows::widen(std::string_view(pending_).substr(0, count))) {
      if (ch == L'\n') wide += L'\r';
      wide += ch;
    }
    pending_.erase(0, count);
    DWORD written = 0;
    return WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != FALSE;
  }

  HANDLE console_;
  std::string pending_;
};

ConsoleStreams::ConsoleStreams() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (isConsole(out)) {
    out_ = std::make_unique<Buffer>(out);
    oldOut_ = std::cout.rdbuf(out_.get());
  }
  if (isConsole(err)) {
    err_ = std::make_unique<Buffer>(err);
    oldErr_ = std::cerr.rdbuf(err_.get());
  }
}

ConsoleStreams::~ConsoleStreams() {
  std::cout.flush();
  std::cerr.flush();
  if (oldOut_ != nullptr) std::cout.rdbuf(oldOut_);
  if (oldErr_ != nullptr) std::cerr.rdbuf(oldErr_);
}

}  // namespace varnidex::cli
