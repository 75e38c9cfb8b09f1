#include "cli/commands.hpp"

#ifdef _WIN32
#include <windows.h>

#include <iterator>

#include "config/windows_text.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "catalogue/setting_facts.hpp"
#include "cli/import_text.hpp"
#include "cli/printable.hpp"
#include "cli/setting_text.hpp"
#include "config/config.hpp"

namespace varnidex::cli {

namespace {

namespace fs = std::filesystem;

// A path of the program's UTF-8 text as the file system takes it; on Windows
// a std::string would be read in the local code page instead.
fs::path filePath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Messages quote names, values and paths as they came in: escaped, so that
// a file or an argument cannot send the terminal control sequences.
void error(const std::string& text) {
  std::cerr << "varnidex-cli: " << printable(text) << '\n';
}

// What a settings file is when it is a symbolic link whose target does not
// exist, or nullopt: reading finds no file there, writing would go through it.
std::optional<std::string> danglingLink(const std::string& path) {
  std::error_code failure;
  if (!fs::is_symlink(fs::symlink_status(filePath(path), failure))) return std::nullopt;
  if (fs::status(filePath(path), failure).type() != fs::file_type::not_found) return std::nullopt;
  return "a symbolic link to nothing (" + fs::read_symlink(filePath(path), failure).string() +
         " does not exist)";
}

// The settings of a directory, or nullopt when its file exists but cannot
// be read: then nothing may be shown or written as if it held the defaults.
std::optional<Config> loaded(const std::string& directory) {
  Config config;
  const FileSnapshot found = config.load(directory);
  if (found.kind == FileSnapshot::Kind::Unreadable) {
    error("cannot read " + settingsPath(directory) + ": " + found.reason);
    return std::nullopt;
  }
  return config;
}

int saveResult(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::Saved:
      return kSuccess;
    case SaveOutcome::Changed:
      error(result.found.kind == FileSnapshot::Kind::Missing
                ? "not saved: another program deleted the file while it was being saved"
                : "not saved: another program changed the file while it was being saved");
      return kFailed;
    case SaveOutcome::Unfinished:
      // The file holds the new settings, but they are not safely stored.
      error("written in place, but " + result.reason());
      return kFailed;
    case SaveOutcome::Partial:
      error("the file holds part of the new settings: " + result.reason());
      return kFailed;
    case SaveOutcome::Failed:
      break;
  }
  error("not saved: " + result.reason());
  return kFailed;
}

std::string shownLine(const Setting& setting, const ValueText& value) {
  std::string line = setting.name + " = " + value.text;
  if (!value.problem.empty()) line += "  # " + value.problem;
  return line;
}

nlohmann::ordered_json jsonValue(const Config& config, const Setting& setting,
                                 const ValueText& value) {
  const SettingLine& line = *setting.line;
  nlohmann::ordered_json number;
  if (line.format != ValueFormat::Real) {
    number = config.value(line.field, line.race);
  } else if (std::isfinite(config.real(line.field))) {
    number = config.real(line.field);
  } else {
    number = value.text;  // JSON has no infinities and no NaN
  }
  if (!value.problem.empty()) return {{"raw", number}, {"problem", value.problem}};
  if (line.format == ValueFormat::Flag || line.format == ValueFormat::ThreeState) return value.text;
  return number;
}

// One NAME=VALUE of set or import, with where it came from for messages.
struct Request {
  std::string where;   // "FILE:LINE: " for an imported line, empty for an argument
  std::string origin;  // "line LINE", or the argument in quotes
  std::string name;
  std::string value;
  std::string comment;  // what followed the value after #, as show writes a problem
};

// Whether show would have written this value with this comment: a value the
// file really held, which import --raw takes back.
bool asShowWritesIt(const Setting& setting, const Request& request) {
  const ParsedValue raw = parseValue(setting, request.value, Strictness::Raw);
  if (!raw.error.empty() || request.comment.empty()) return false;
  Config config;
  apply(config, raw.assignment);
  return valueText(config, setting).problem == request.comment;
}

// Every request checked before any is kept; each refused one is reported.
std::optional<std::vector<Assignment>> checkAll(const std::vector<Request>& requests,
                                                Strictness strictness, const char* rawHint) {
  std::vector<Assignment> assignments;
  std::unordered_map<const Setting*, const Request*> firstNamed;
  bool refused = false;
  for (const Request& request : requests) {
    const Setting* setting = findSetting(request.name);
    if (setting == nullptr) {
      error(request.where + unknownNameText(request.name));
      refused = true;
      continue;
    }
    // Which of two values was meant is the user's to say, not the order's.
    const auto [first, isFirst] = firstNamed.try_emplace(setting, &request);
    if (!isFirst) {
      error(request.where + setting->name + " is named twice: " + first->second->origin + " and " +
            request.origin);
      refused = true;
      continue;
    }
    const ParsedValue parsed = parseValue(*setting, request.value, strictness);
    if (parsed.error.empty()) {
      assignments.push_back(parsed.assignment);
      continue;
    }
    const bool rawWouldTake = rawHint != nullptr && strictness == Strictness::Checked &&
                              asShowWritesIt(*setting, request);
    error(request.where + parsed.error + (rawWouldTake ? rawHint : ""));
    refused = true;
  }
  if (refused) return std::nullopt;
  return assignments;
}

int assignAndSave(const std::string& directory, const std::vector<Request>& requests,
                  bool malformed, Strictness strictness, const char* rawHint) {
  const std::optional<std::vector<Assignment>> assignments =
      checkAll(requests, strictness, rawHint);
  if (!assignments || malformed) {
    error("nothing was written");
    return kRefused;
  }
  // Read, changed and written under the save lock: a concurrent save of
  // other settings is neither lost nor undone.
  const SaveResult result = updateSettings(directory, [&](Config& config) {
    for (const Assignment& assignment : *assignments) apply(config, assignment);
  });
  return saveResult(result);
}

// The whole of a file, or of standard input for "-"; a directory or a read
// error is reported, never taken as an empty file.
#ifdef _WIN32
std::optional<std::string> readInput(const std::string& file) {
  const bool standardInput = file == "-";
  const std::string name = standardInput ? "standard input" : file;
  if (standardInput) {
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) {
      error("cannot read " + name);
      return std::nullopt;
    }
    return text;
  }
  const std::wstring path = windows::win32Path(file);
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    // A directory does not open as a file: the system would only say "Access is denied".
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool directory =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    error("cannot read " + name + ": " +
          (directory ? std::string("not a regular file") : windows::systemMessage(failure)));
    return std::nullopt;
  }
  // A device (nul, con, com1) holds no settings: it gives nothing, or never ends.
  if (GetFileType(handle) == FILE_TYPE_CHAR) {
    CloseHandle(handle);
    error("cannot read " + name + ": not a regular file");
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  BOOL read = FALSE;
  while ((read = ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) && got > 0) {
    text.append(buffer, got);
  }
  const DWORD failure = read ? ERROR_SUCCESS : GetLastError();
  CloseHandle(handle);
  // The end of a pipe is the end of its text.
  if (!read && failure != ERROR_BROKEN_PIPE) {
    error("cannot read " + name + ": " + windows::systemMessage(failure));
    return std::nullopt;
  }
  return text;
}

#else
std::optional<std::string> readInput(const std::string& file) {
  const bool standardInput = file == "-";
  const std::string name = standardInput ? "standard input" : file;
  const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error("cannot read " + name + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error("cannot read " + name + ": " + std::strerror(errno));
      if (!standardInput) ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!standardInput) ::close(fd);
  return text;
}
#endif

// A JSON value as the text set would be given; nullopt for one of no use.
std::optional<std::string> jsonText(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number_float()) return realText(value.get<double>());
  return std::nullopt;
}

// The settings of a JSON object as show --json writes it: NAME: VALUE, and an
// odd value as {"raw": VALUE, "problem": TEXT}. False if it is no such object.
bool jsonRequests(std::string_view body, const std::string& source,
                  std::vector<Request>& requests) {
  const auto object = nlohmann::ordered_json::parse(body, nullptr, false);
  if (!object.is_object()) {
    error(source + ": not a JSON object as show --json writes it");
    return false;
  }
  bool taken = true;
  for (const auto& [name, value] : object.items()) {
    const bool odd = value.is_object() && value.contains("raw");
    std::optional<std::string> text = jsonText(odd ? value["raw"] : value);
    std::string problem;
    if (odd && value.contains("problem") && value["problem"].is_string()) {
      problem = value["problem"].get<std::string>();
    }
    if (!text) {
      error(source + ": " + name + ": expected a string or a number, not " + value.dump());
      taken = false;
      continue;
    }
    requests.push_back({source + ": ", "\"" + name + "\"", name, *text, problem});
  }
  return taken;
}

}  // namespace

int showCommand(const Invocation& invocation) {
  const std::string directory = invocation.operands.empty() ? "." : invocation.operands[0];
  const std::optional<Config> read = loaded(directory);
  if (!read) return kFailed;
  const Config& config = *read;
  if (invocation.json) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Setting& setting : allSettings()) {
      object[setting.name] = jsonValue(config, setting, valueText(config, setting));
    }
    std::cout << object.dump(2) << '\n';
    return kSuccess;
  }
  for (const Setting& setting : allSettings()) {
    std::cout << shownLine(setting, valueText(config, setting)) << '\n';
  }
  return kSuccess;
}

int getCommand(const Invocation& invocation) {
  std::vector<const Setting*> settings;
  bool unknown = false;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    const Setting* setting = findSetting(invocation.operands[i]);
    if (setting == nullptr) {
      error(unknownNameText(invocation.operands[i]));
      unknown = true;
    }
    settings.push_back(setting);
  }
  if (unknown) return kRefused;
  const std::optional<Config> config = loaded(invocation.operands[0]);
  if (!config) return kFailed;
  for (const Setting* setting : settings) {
    const ValueText value = valueText(*config, *setting);
    std::cout << value.text << '\n';
    if (!value.problem.empty()) error(setting->name + ": " + value.problem);
  }
  return kSuccess;
}

int setCommand(const Invocation& invocation) {
  std::vector<Request> requests;
  bool malformed = false;
  for (std::size_t i = 1; i < invocation.operands.size(); ++i) {
    const std::string& argument = invocation.operands[i];
    const auto equals = argument.find('=');
    if (equals == std::string::npos) {
      error("expected NAME=VALUE, not '" + argument + "'");
      malformed = true;
      continue;
    }
    requests.push_back({"", "'" + argument + "'",
                        std::string(trim(std::string_view(argument).substr(0, equals))),
                        std::string(trim(std::string_view(argument).substr(equals + 1))), ""});
  }
  return assignAndSave(invocation.operands[0], requests, malformed, Strictness::Checked, nullptr);
}

int importCommand(const Invocation& invocation) {
  const std::string& file = invocation.operands[1];
  const std::optional<std::string> input = readInput(file);
  if (!input) return kRefused;
  const std::string source = file == "-" ? "standard input" : file;
  std::vector<Request> requests;
  bool malformed = false;
  const std::string body = importText(*input);
  // What show --json writes, or a tool such as jq made of it.
  const bool json = trim(body).starts_with('{');
  if (json) malformed = !jsonRequests(body, source, requests);
  std::istringstream lines{json ? std::string() : body};
  std::string text;
  for (int number = 1; std::getline(lines, text); ++number) {
    std::string_view line = text;
    const auto hash = line.find('#');
    const std::string comment(hash == std::string_view::npos ? "" : trim(line.substr(hash + 1)));
    line = trim(line.substr(0, hash));
    if (line.empty()) continue;
    const std::string where = source + ":" + std::to_string(number) + ": ";
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      error(where + "expected NAME = VALUE, not '" + std::string(line) + "'");
      malformed = true;
      continue;
    }
    requests.push_back({where, "line " + std::to_string(number),
                        std::string(trim(line.substr(0, equals))),
                        std::string(trim(line.substr(equals + 1))), comment});
  }
  const Strictness strictness = invocation.raw ? Strictness::Raw : Strictness::Checked;
  return assignAndSave(invocation.operands[0], requests, malformed, strictness,
                       " (import --raw takes it as it is)");
}

int checkCommand(const Invocation& invocation) {
  const std::string& directory = invocation.operands[0];
  const std::string path = settingsPath(directory);
  bool found = false;
  auto report = [&](const std::string& line) {
    std::cout << printable(line) << '\n';
    found = true;
  };
  const std::optional<Config> config = loaded(directory);
  if (!config) return kFailed;
  std::error_code failure;
  if (const std::optional<std::string> link = danglingLink(path)) {
    report(path + ": " + *link);
  } else if (!fs::exists(filePath(path), failure)) {
    report(path + ": missing");
  } else if (const auto size = fs::file_size(filePath(path), failure);
             !failure && size != Config::kImageSize) {
    report(path + ": " + std::to_string(size) + " bytes, not " +
           std::to_string(Config::kImageSize));
  }
  for (const Setting& setting : allSettings()) {
    const ValueText value = valueText(*config, setting);
    if (!value.problem.empty()) report(shownLine(setting, value));
  }
  return found ? kFailed : kSuccess;
}

int diffCommand(const Invocation& invocation) {
  const std::optional<Config> first =
      invocation.defaults ? std::optional<Config>{Config{}} : loaded(invocation.operands[0]);
  const std::optional<Config> second = loaded(invocation.operands.back());
  if (!first || !second) return kTrouble;
  bool differ = false;
  for (const Setting& setting : allSettings()) {
    const std::string before = valueText(*first, setting).text;
    const std::string after = valueText(*second, setting).text;
    if (before == after) continue;
    std::cout << setting.name << " = " << before << " -> " << after << '\n';
    differ = true;
  }
  return differ ? kFailed : kSuccess;
}

int initCommand(const Invocation& invocation) {
  const std::string& directory = invocation.operands[0];
  const std::string path = settingsPath(directory);
  const std::string refusal = path + " exists; init --force replaces it with the defaults";
  std::error_code failure;
  if (const std::optional<std::string> link = danglingLink(path); link && !invocation.force) {
    error(path + " is " + *link + "; init --force writes the defaults");
    return kRefused;
  }
  if (!invocation.force && fs::exists(fs::symlink_status(filePath(path), failure))) {
    error(refusal);
    return kRefused;
  }
  // Without --force only where there is still no file once the lock is held.
  const SaveResult result = Config{}.save(
      directory, FileSnapshot{}, invocation.force ? Replace::Anything : Replace::IfUnchanged);
  if (result.outcome == SaveOutcome::Changed) {
    error(refusal);
    return kRefused;
  }
  return saveResult(result);
}

namespace {

// A value of the line's setting as show --json writes it: a number, or its word.
nlohmann::ordered_json describedValue(const SettingLine& line, double value) {
  if (line.format == ValueFormat::Real) return value;
  if (line.format == ValueFormat::Number) return static_cast<int>(value);
  return valueWords(line.format)[static_cast<std::size_t>(value)];
}

nlohmann::ordered_json describedJson(const Setting& setting) {
  const SettingLine& line = *setting.line;
  nlohmann::ordered_json object{{"label", screenLabel(line)},
                                {"group", groupHeading(line)},
                                {"page", line.page},
                                {"line", line.line},
                                {"kind", formatName(line.format)}};
  if (line.format == ValueFormat::Number) {
    const Limits limits = *lineRule(line.page, line.line)->limits;
    object["lowest"] = limits.lower;
    object["highest"] = limits.upper;
  } else if (line.format == ValueFormat::Real) {
    object["lowest"] = kRealLowest;
    object["highest"] = kRealHighest;
    object["step"] = kRealStep;
  } else {
    object["values"] = valueWords(line.format);
  }
  object["default"] = describedValue(line, defaultValue(line));
  object["offset"] = fileOffset(line);
  object["size"] = fileSize(line);
  object["aliases"] = aliasesOf(setting);
  return object;
}

// NAME: "LABEL" (GROUP), page P line L, KIND VALUES, default D, offset O (S bytes)
std::string describedLine(const Setting& setting) {
  const SettingLine& line = *setting.line;
  std::string text = setting.name + ": \"" + std::string(screenLabel(line)) + "\"";
  if (line.race != NoRace) text += " (" + std::string(groupHeading(line)) + ")";
  text += ", page " + std::to_string(line.page) + " line " + std::to_string(line.line) + ", ";
  text += std::string(formatName(line.format)) + " " + limitsText(setting);
  const double value = defaultValue(line);
  text += ", default ";
  text += line.format == ValueFormat::Real ? realText(value) : defaultText(line);
  text += ", offset " + std::to_string(fileOffset(line)) + " (" + std::to_string(fileSize(line)) +
          " bytes)";
  return text;
}

}  // namespace

int describeCommand(const Invocation& invocation) {
  std::vector<const Setting*> settings;
  bool unknown = false;
  for (const std::string& name : invocation.operands) {
    const Setting* setting = findSetting(name);
    if (setting == nullptr) {
      error(unknownNameText(name));
      unknown = true;
    }
    settings.push_back(setting);
  }
  if (unknown) return kRefused;
  if (settings.empty()) {
    for (const Setting& setting : allSettings()) settings.push_back(&setting);
  }
  if (invocation.json) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Setting* setting : settings) object[setting->name] = describedJson(*setting);
    std::cout << object.dump(2) << '\n';
    return kSuccess;
  }
  for (const Setting* setting : settings) std::cout << describedLine(*setting) << '\n';
  return kSuccess;
}

}  // namespace varnidex::cli
