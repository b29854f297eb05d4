/*
 * Turns an update status into three views of one result: a JSON value, a line of key=value pairs
 * and an exit code. A failed status query is passed on as an error before any of them is made.
 */
#include "cmds/headless/check.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/try.hpp"
#include "install/update_check.hpp"

namespace qn::cmds {
namespace {

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string check_text(const install::UpdateStatus& status) {
  // An absent value is replaced by a word, so its field keeps its place in the line.
  std::string text = fmt::format("installed={} installed_version={} latest_version={} source={} has_update={} confirmed={}",
                                 bool_text(status.installed), status.installed_version.value_or("none"),
                                 status.latest_version.value_or("unknown"), status.source.value_or("none"),
                                 bool_text(status.has_update), bool_text(status.remote_confirmed));
  if (status.degraded_source && status.degraded_reason) {
    text += fmt::format(" degraded_source=\"{}\" degraded_reason=\"{}\"", *status.degraded_source, *status.degraded_reason);
  }
  return text;
}

int check_exit_code(const install::UpdateStatus& status) {
  // Tested first so that doubt beats the other answers: an app that is not installed, with the
  // remote unconfirmed, gives 1 and not 10.
  if (!status.remote_confirmed || (status.has_update && !status.latest_version)) return 1;
  if (!status.installed || status.has_update) return 10;
  return 0;
}

Result<CliOutcome> run_check(App& app) {
  auto status = QN_TRY(install::check_app_update_registered(app));
  return CliOutcome{.value = nlohmann::json(install::update_status_json(status)),
                    .text = check_text(status),
                    .exit_code = check_exit_code(status)};
}

}  // namespace qn::cmds
