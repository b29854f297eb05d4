#pragma once
// The script the shell injects into the top frame of every page it hosts: it marks the page as
// hosted, gives it `invoke`, `listen` and `unlisten`, and receives what the native side sends.
#include <string>
#include <string_view>

namespace qn::shell {

// The name of the page-to-native message channel.
inline constexpr std::string_view k_bridge_channel = "quillon";
// The page function that native calls deliver events to, with the event name and the payload
// as JSON text: both are arguments, never script text.
inline constexpr std::string_view k_deliver_call = "window.__QUILLON_DELIVER__(event, payload);";

std::string_view bridge_script();

// "sha256-" and the Base64 SHA-256 of a script's text, as a security policy names it.
std::string script_hash(std::string_view script);

}  // namespace qn::shell
