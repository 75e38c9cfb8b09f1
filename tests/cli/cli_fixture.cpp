#include "tests/cli/cli_fixture.hpp"

#ifdef _WIN32
#include <windows.h>

#include "config/windows_text.hpp"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>

namespace varnidex::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// One argument of a command line as the C runtime splits it again: quoted,
// with the backslashes before a quote doubled.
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
  text.append(2 * backslashes, L'\\');
  return text + L'"';
}

HANDLE inheritable(const std::string& file, bool write) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return CreateFileW(windows::widen(file).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the program with its standard streams on the files; its exit status,
// or -1 where it could not be run.
int runWith(const std::vector<std::string>& words, const std::string& in, const std::string& out,
            const std::string& err) {
  std::wstring line;
  for (const std::string& word : words)
    line += (line.empty() ? L"" : L" ") + quoted(windows::widen(word));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(in, false);
  startup.hStdOutput = inheritable(out, true);
  startup.hStdError = inheritable(err, true);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(status);
}
#else
int runWith(std::vector<std::string> words, const std::string& in, const std::string& out,
            const std::string& err) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int fds[] = {::open(in.c_str(), O_RDONLY),
                       ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                       ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int target = 0; target < 3; ++target) ::dup2(fds[target], target);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  return -1;
}
#endif

}  // namespace

std::string CliTest::gameDirectory(const std::string& name) {
  const fs::path directory = scratch / name;
  fs::create_directories(directory);
  return directory.string();
}

std::string CliTest::settingsFile(const std::string& directory) {
  return (fs::path(directory) / support::kSettingsName).string();
}

CliRun CliTest::run(const std::vector<std::string>& arguments, const std::string& input) {
  const std::string in = (scratch / "stdin").string();
  const std::string out = (scratch / "stdout").string();
  const std::string err = (scratch / "stderr").string();
  std::ofstream(in, std::ios::binary) << input;

  std::vector<std::string> words{VARNIDEX_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  CliRun result;
  result.status = runWith(words, in, out, err);
  result.out = readText(out);
  result.err = readText(err);
  return result;
}

void CliTest::writeConfig(const std::string& directory, const Config& config) {
  writeBytes(settingsFile(directory), imageOf(config));
}

Bytes CliTest::imageOf(const Config& config) {
  return Bytes(config.image().begin(), config.image().end());
}

std::string CliTest::readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnidex::test
