/*
 * Builds an event name from the token in the environment and sets that event, giving up silently
 * at whichever step fails.
 */
#include "upkeep/ready_event.hpp"

#include "core/text_util.hpp"
#include "platform/env.hpp"
#include "platform/named_events.hpp"
#include "upkeep/handover_script.hpp"

namespace qn::upkeep {
namespace {

constexpr std::size_t k_token_digits = 32;

}  // namespace

std::optional<std::string> ready_event_name(std::string_view token) {
  // Checked before joining, so no other text can become part of an event name.
  if (token.size() != k_token_digits || !is_hex_text(token)) return std::nullopt;
  return std::string(k_ready_event_prefix) + std::string(token);
}

void signal_ready_event() {
  const auto token = platform::get_env("QN_INSTALLER_READY");
  if (!token) return;
  const auto name = ready_event_name(*token);
  if (!name) return;
  if (auto event = platform::open_named_event(*name)) (void)(*event)->set();
}

}  // namespace qn::upkeep
