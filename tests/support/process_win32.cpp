// Running a child process on Windows: its command line quoted as the C
// runtime splits it again, stdin from a file, stdout and stderr read from
// pipes on threads of their own so that neither can fill up.
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "config/windows_text.hpp"
#include "tests/support/process.hpp"

namespace varnidex::support {

namespace {

// Backslashes are counted and held back until the next character shows what they stand before. In
// front of a quote they are doubled and one more is added to escape the quote; in front of
// anything else they stay as they are. The argument a\"b has one backslash before its quote, so 2
// * 1 + 1 = 3 are written: "a\\\"b".
std::wstring quoted(const std::wstring& argument) {
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t ch : argument) {
    if (ch == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(ch == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    text += ch;
  }
  // These stand before the closing quote, so they are doubled: a single one would escape it and
  // join the next argument to this one.
  text.append(2 * backslashes, L'\\');
  return text + L'"';
}

void readAll(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink.append(buffer, got);
}

}  // namespace

Finished runProgram(const std::vector<std::string>& argv, const std::string& stdinPath) {
  std::wstring line;
  for (const std::string& word : argv) {
    if (!line.empty()) line += L' ';
    line += quoted(windows::widen(word));
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const std::string input = stdinPath == "/dev/null" ? "NUL" : stdinPath;
  HANDLE in =
      CreateFileW(windows::widen(input).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (in == INVALID_HANDLE_VALUE || !CreatePipe(&outRead, &outWrite, &inherited, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherited, 0)) {
    throw std::runtime_error("no standard streams for " + argv.front());
  }
  // Our ends stay with us.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable line.data(). With no
  // application name given, the program is the first word of the line.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  // The write ends are closed before reading starts: readAll sees the end of a pipe only when no
  // writer is left, and a handle kept here would count as one. Where nothing was started, both
  // reads therefore end at once.
  CloseHandle(in);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  Finished finished;
  // The two readers fill separate strings, so they need no lock; finished is complete only after
  // the join.
  std::thread errors([&] { readAll(errRead, finished.err); });
  readAll(outRead, finished.out);
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  if (!started) {
    finished.status = 127;
    return finished;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  finished.status = static_cast<int>(status);
  return finished;
}

}  // namespace varnidex::support
