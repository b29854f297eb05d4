/*
 * Reads a script line by line and runs each step to its end before the next. run_script parses the
 * line and run_line picks the action by its key. invoke_and_print bridges the dispatcher's
 * callback to a blocking wait through a promise. Problems with a line are printed as JSON as well,
 * so the output stays machine-readable.
 */
#include "invoke/script_runner.hpp"

#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "cmds/dispatcher.hpp"
#include "invoke/output.hpp"

namespace qn::invoke {
namespace {

constexpr std::chrono::milliseconds k_default_timeout{120'000};

struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;
};

std::chrono::milliseconds timeout_of(const nlohmann::json& line) {
  auto found = line.find("timeout_ms");
  // A negative, fractional or non-numeric value falls back to the default of 120 seconds.
  if (found == line.end() || !found->is_number_unsigned()) return k_default_timeout;
  return std::chrono::milliseconds(found->get<std::uint64_t>());
}

void print_problem(std::string_view kind, const nlohmann::json& detail) {
  nlohmann::ordered_json line;
  line[std::string(kind)] = detail;
  print_line(line);
}

// Accepts one string or an array, in which items that are not strings are skipped. Anything else
// gives an empty list.
std::vector<std::string> event_names(const nlohmann::json& value) {
  if (value.is_string()) return {value.get<std::string>()};
  std::vector<std::string> names;
  if (value.is_array()) {
    for (const auto& name : value) {
      if (name.is_string()) names.push_back(name.get<std::string>());
    }
  }
  return names;
}

// One script line; false ends the script.
bool run_line(App& app, InvokeShell& shell, const nlohmann::json& line) {
  if (!line.is_object()) {
    print_problem("bad_line", line);
    return false;
  }
  // Keys are tried in the order invoke, wait_event, sleep_ms, and the first usable one decides;
  // the others on that line are ignored.
  if (auto invoke = line.find("invoke"); invoke != line.end() && invoke->is_string()) {
    // The line is const, and operator[] on a const object requires the key to exist, hence the
    // check first.
    nlohmann::json args = line.contains("args") ? line["args"] : nlohmann::json::object();
    // The result is not checked here: a rejected command prints its reply and the script goes on.
    invoke_and_print(app, invoke->get<std::string>(), std::move(args), timeout_of(line));
    return true;
  }
  if (auto wait = line.find("wait_event"); wait != line.end()) {
    const std::vector<std::string> names = event_names(*wait);
    if (names.empty() || !shell.wait_for_event(names, timeout_of(line))) {
      print_problem("timeout", line);
      return false;
    }
    return true;
  }
  if (auto sleep = line.find("sleep_ms"); sleep != line.end() && sleep->is_number_unsigned()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(sleep->get<std::uint64_t>()));
    return true;
  }
  print_problem("bad_line", line);
  return false;
}

}  // namespace

bool invoke_and_print(App& app, const std::string& command, nlohmann::json args, std::chrono::milliseconds timeout) {
  // Shared with the callback, because a reply may come after the wait has timed out and this
  // function has returned.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  const bool handled = cmds::dispatch_invoke(app, command, std::move(args), [promise](bool ok, nlohmann::ordered_json v) {
    promise->set_value(Answer{ok, std::move(v)});
  });
  // A promise can be set only once, so this relies on the dispatcher not having called the
  // callback when it returns false.
  if (!handled) promise->set_value(Answer{false, cmds::command_not_found_text(command)});
  nlohmann::ordered_json line;
  line["reply"] = command;
  if (future.wait_for(timeout) != std::future_status::ready) {
    line["timeout"] = true;
    print_line(line);
    return false;
  }
  Answer answer = future.get();
  line["ok"] = answer.ok;
  line["value"] = std::move(answer.value);
  print_line(line);
  return answer.ok;
}

int run_script(App& app, InvokeShell& shell, std::istream& lines) {
  std::string text;
  while (std::getline(lines, text)) {
    // Blank lines are skipped, including those that hold just the carriage return of a CRLF file.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    // With exceptions turned off, a syntax error gives a discarded value, which is reported below
    // with the raw text.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded()) {
      print_problem("bad_line", text);
      return 2;
    }
    if (!run_line(app, shell, line)) return 2;
  }
  return 0;
}

}  // namespace qn::invoke
