// varnidex_console_probe COMMAND...: runs COMMAND in this console, the way a
// shell does, and says what the console's output code page was before and
// after it and how it ended. Ctrl-C and Ctrl-Break end COMMAND, not the probe.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI outlive(DWORD) {
  return TRUE;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain() {
  // A handler of its own, which a child does not inherit as it would the
  // flag that ignores Ctrl-C.
  SetConsoleCtrlHandler(outlive, TRUE);
  std::wstring line = GetCommandLineW();
  const std::size_t end = line.starts_with(L'"') ? line.find(L'"', 1) + 1 : line.find(L' ');
  std::wstring command = end < line.size() ? line.substr(line.find_first_not_of(L' ', end)) : L"";
  say("code page " + std::to_string(GetConsoleOutputCP()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    say("cannot start: error " + std::to_string(GetLastError()));
    return 1;
  }
  say("started");
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  say("status " + std::to_string(status));
  say("code page " + std::to_string(GetConsoleOutputCP()));
  return 0;
}
