/*
 * Turns the JSON text a page posts into a command with its arguments, and a result into the JSON
 * text sent back. Each error of shape gives the same fixed refusal text.
 */
#include "shell/ipc_message.hpp"

#include <nlohmann/json.hpp>

#include "core/json_document.hpp"
#include "core/try.hpp"

namespace qn::shell {
namespace {

constexpr std::string_view k_malformed = "malformed IPC message";

// An array such as [0, 255] becomes a binary value of two bytes; 256, -1, 1.5 or a string in it
// refuses the whole message. An empty array gives an empty binary value.
std::expected<nlohmann::json, std::string> bytes_of(const nlohmann::json& list) {
  if (!list.is_array()) return std::unexpected(std::string(k_malformed));
  nlohmann::json::binary_t bytes;
  bytes.reserve(list.size());
  for (const auto& item : list) {
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return std::unexpected(std::string(k_malformed));
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return nlohmann::json::binary(std::move(bytes));
}

}  // namespace

std::expected<IpcCall, std::string> parse_ipc_message(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document || !document->is_object()) return std::unexpected(std::string(k_malformed));
  auto command = document->find("cmd");
  if (command == document->end() || !command->is_string()) return std::unexpected(std::string(k_malformed));
  IpcCall call{command->get<std::string>(), nlohmann::json::object()};
  // When both keys are present "bytes" wins and "args" is ignored; with neither, the empty object
  // stays.
  if (auto bytes = document->find("bytes"); bytes != document->end()) {
    auto binary = QN_TRY(bytes_of(*bytes));
    call.args = std::move(binary);
  } else if (auto args = document->find("args"); args != document->end()) {
    call.args = *args;
  }
  return call;
}

std::string ipc_reply_text(bool ok, const nlohmann::ordered_json& value) {
  nlohmann::ordered_json reply;
  reply["ok"] = ok;
  reply["value"] = value;
  // Invalid UTF-8 in the value becomes the replacement character; the default error handler would
  // throw.
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace qn::shell
