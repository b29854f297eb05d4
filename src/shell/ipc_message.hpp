#pragma once
// The bridge's wire forms: what the page posts (one JSON text) and what it gets back.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn::shell {

struct IpcCall {
  std::string command;
  // The arguments object, or a binary value when the page sent raw bytes.
  nlohmann::json args;
};

// The call in a posted message, or the shell's refusal text.
std::expected<IpcCall, std::string> parse_ipc_message(std::string_view text);

// {"ok": bool, "value": ...}: the value keeps the order it was built in.
std::string ipc_reply_text(bool ok, const nlohmann::ordered_json& value);

}  // namespace qn::shell
