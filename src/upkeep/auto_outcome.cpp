#include "upkeep/auto_outcome.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"

namespace qn::upkeep {

using Kind = AutoUpdateOutcome::Kind;

std::string outcome_display(const AutoUpdateOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::absent: return "Absent";
    case Kind::unknown: return "Unknown";
    case Kind::current: return "Current";
    case Kind::available: return "Available";
    case Kind::installed: return "Installed";
    case Kind::deferred: return fmt::format("Deferred({})", debug_quote(outcome.code));
    case Kind::failed: return fmt::format("Failed({})", debug_quote(outcome.code));
  }
  return "Unknown";
}

std::string_view outcome_history_status(const AutoUpdateOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::absent: return "absent";
    case Kind::unknown: return "unknown";
    case Kind::current: return "current";
    case Kind::available: return "available";
    case Kind::deferred: return "deferred";
    case Kind::failed: return "failed";
    case Kind::installed: return "installed";
  }
  return "unknown";
}

std::optional<std::string> outcome_history_code(const AutoUpdateOutcome& outcome) {
  if (outcome.kind == Kind::unknown) return std::string("UNCONFIRMED");
  if (outcome.kind == Kind::deferred || outcome.kind == Kind::failed) return outcome.code;
  return std::nullopt;
}

bool outcome_needs_user(const AutoUpdateOutcome& outcome) {
  switch (outcome.kind) {
    case Kind::available: return true;
    case Kind::failed: return outcome.code != "NETWORK_ERROR" && outcome.code != "REGISTRATION_UNKNOWN";
    case Kind::deferred:
      return outcome.code == "DISK_SPACE" || outcome.code == "QUILLON_RUNNING" || outcome.code == "PROCESS_UNKNOWN";
    default: return false;
  }
}

std::string run_summary(const AutoUpdateOutcome& outcome, const std::optional<std::string>& version) {
  const std::string shown = version ? fmt::format("Some({})", debug_quote(*version)) : std::string("None");
  return fmt::format("{} version={}", outcome_display(outcome), shown);
}

}  // namespace qn::upkeep
