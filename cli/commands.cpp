#include "cli/commands.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a settings file is when it is a symbolic link whose target does not
// exist, or nullopt: reading finds no file there, writing would go through it.
std::optional<std::string> danglingLink(const std::string& path) {
  std::error_code failure;
  if (!fs::is_symlink(fs::symlink_status(filePath(path), failure))) return std::nullopt;
  if (fs::status(filePath(path), failure).type() != fs::file_type::not_found) return std::nullopt;
  return "a symbolic link to nothing (" + fs::read_symlink(filePath(path), failure).string() +
         " does not exist)";
}

Config loaded(const std::string& directory) {
  Config config;
  config.load(directory);
  return config;
}

int save(const Config& config, const std::string& directory) {
  const SaveResult result = config.save(directory);
  if (result.saved) return kSuccess;
  error("not saved: " + settingsPath(directory) + ": " + result.reason);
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
};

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
                              parseValue(*setting, request.value, Strictness::Raw).error.empty();
    error(request.where + parsed.error + (rawWouldTake ? rawHint : ""));
    refused = true;
  }
  if (refused) return std::nullopt;
  return assignments;
}

int assignAndSave(const std::string& directory, const std::vector<Request>& requests,
                  bool malformed, Strictness strictness, const char* rawHint) {
  Config config = loaded(directory);
  const std::optional<std::vector<Assignment>> assignments =
      checkAll(requests, strictness, rawHint);
  if (!assignments || malformed) {
    error("nothing was written");
    return kRefused;
  }
  for (const Assignment& assignment : *assignments) apply(config, assignment);
  return save(config, directory);
}

std::optional<std::string> readInput(const std::string& file) {
  if (file == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(filePath(file), std::ios::binary);
  if (!in) {
    error("cannot read " + file + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int showCommand(const Invocation& invocation) {
  const std::string directory = invocation.operands.empty() ? "." : invocation.operands[0];
  const Config config = loaded(directory);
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
  const Config config = loaded(invocation.operands[0]);
  for (const Setting* setting : settings) {
    const ValueText value = valueText(config, *setting);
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
                        std::string(trim(std::string_view(argument).substr(equals + 1)))});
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
  std::string_view body = *input;
  if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
  std::istringstream lines{std::string(body)};
  std::string text;
  for (int number = 1; std::getline(lines, text); ++number) {
    std::string_view line = text;
    line = trim(line.substr(0, line.find('#')));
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
                        std::string(trim(line.substr(equals + 1)))});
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
  std::error_code failure;
  const fs::file_status status = fs::status(filePath(path), failure);
  if (const std::optional<std::string> link = danglingLink(path)) {
    report(path + ": " + *link);
  } else if (status.type() == fs::file_type::not_found) {
    report(path + ": missing");
  } else if (failure) {
    report(path + ": " + failure.message());
  } else if (!fs::is_regular_file(status)) {
    report(path + ": not a regular file");
  } else if (const auto size = fs::file_size(filePath(path), failure);
             !failure && size != Config::kImageSize) {
    report(path + ": " + std::to_string(size) + " bytes, not " +
           std::to_string(Config::kImageSize));
  }
  const Config config = loaded(directory);
  for (const Setting& setting : allSettings()) {
    const ValueText value = valueText(config, setting);
    if (!value.problem.empty()) report(shownLine(setting, value));
  }
  return found ? kFailed : kSuccess;
}

int diffCommand(const Invocation& invocation) {
  const Config first = loaded(invocation.operands[0]);
  const Config second = loaded(invocation.operands[1]);
  bool differ = false;
  for (const Setting& setting : allSettings()) {
    const std::string before = valueText(first, setting).text;
    const std::string after = valueText(second, setting).text;
    if (before == after) continue;
    std::cout << setting.name << " = " << before << " -> " << after << '\n';
    differ = true;
  }
  return differ ? kFailed : kSuccess;
}

int initCommand(const Invocation& invocation) {
  const std::string& directory = invocation.operands[0];
  const std::string path = settingsPath(directory);
  std::error_code failure;
  if (const std::optional<std::string> link = danglingLink(path); link && !invocation.force) {
    error(path + " is " + *link + "; init --force writes the defaults");
    return kRefused;
  }
  if (!invocation.force && fs::exists(fs::symlink_status(filePath(path), failure))) {
    error(path + " exists; init --force replaces it with the defaults");
    return kRefused;
  }
  return save(Config{}, directory);
}

}  // namespace varnidex::cli
