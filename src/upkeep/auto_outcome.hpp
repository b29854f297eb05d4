#pragma once
// The result of one silent update run and the forms it takes: history status and code, the
// summary line, and whether it needs the user.
#include <optional>
#include <string>
#include <string_view>

namespace qn::upkeep {

struct AutoUpdateOutcome {
  enum class Kind { absent, unknown, current, available, deferred, failed, installed };
  Kind kind = Kind::unknown;
  std::string code;  // the deferral code or the error code; empty otherwise

  static AutoUpdateOutcome of(Kind kind) { return {kind, {}}; }
  static AutoUpdateOutcome deferred(std::string code) { return {Kind::deferred, std::move(code)}; }
  static AutoUpdateOutcome failed(std::string code) { return {Kind::failed, std::move(code)}; }
  bool operator==(const AutoUpdateOutcome&) const = default;
};

// Absent, Deferred("DISK_SPACE"), Failed("NETWORK_ERROR"), ...
std::string outcome_display(const AutoUpdateOutcome& outcome);

std::string_view outcome_history_status(const AutoUpdateOutcome& outcome);
std::optional<std::string> outcome_history_code(const AutoUpdateOutcome& outcome);

// The outcomes that show the window rather than end the process.
bool outcome_needs_user(const AutoUpdateOutcome& outcome);

// `Installed version=Some("26.1.0.0")`, `Deferred("DISK_SPACE") version=None`.
std::string run_summary(const AutoUpdateOutcome& outcome, const std::optional<std::string>& version);

}  // namespace qn::upkeep
