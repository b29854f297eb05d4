#pragma once
// The one failure value of the system and its forms.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace qn {

struct CmdError {
  std::string code;
  std::string message;
  std::string hint;

  bool operator==(const CmdError&) const = default;
};

template <class T>
using Result = std::expected<T, CmdError>;

CmdError new_cmd_error(std::string_view code, std::string_view message, std::string_view hint);
CmdError make_cmd_error(std::string_view code, std::string_view message, std::string_view hint);
CmdError cmd_error_with_hint(std::string_view code, std::string_view message, std::string hint);
CmdError bad_arch_error(std::string message, std::string_view hint);

// The NETWORK_ERROR of a failed transfer; the failure text is redacted before it is shown.
CmdError cdn_network_error(std::string failure);
CmdError cdn_network_error_text(std::string_view failure);

// Ready-made errors of the headless runner.
CmdError cli_elevation_error();
CmdError cli_app_running_error();

// The record as a JSON value; its members come out in key order (code, hint, message).
nlohmann::json serialize_cmd_error(const CmdError& error);

// What a command of the web interface rejects with.
nlohmann::json cmd_error_to_json(CmdError error);

// The record written straight to text, members in declaration order (code, message, hint),
// as the download-error event carries it.
nlohmann::ordered_json cmd_error_event_payload(const CmdError& error);

// "[CODE] message" into the sink, and the same as a new text.
void fmt_cmd_error(const CmdError& error, std::string& sink);
std::string display_cmd_error(const CmdError& error);

}  // namespace qn
