#include "core/cmd_error.hpp"

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/redaction.hpp"

namespace qn {
namespace {

constexpr Text k_network_message{"网络连接失败", "Network connection failed"};
constexpr Text k_network_hint{
    "无法连接到官方下载源（{}）。请检查网络或代理后重试。助手会复用仍然有效的下载进度。",
    "Unable to reach the official CDN ({}). Check the network or proxy and retry. Valid checkpoints will be reused."};

constexpr Text k_elevation_message{"安装需要管理员权限", "Administrator privileges required"};
constexpr Text k_elevation_hint{"点击确定后程序将请求提权并自动继续安装，这是安装应用包的常规要求。",
                                "Click Continue to grant elevation and resume automatically."};

constexpr Text k_running_message{"Quillon 正在运行", "Quillon is currently running"};
constexpr Text k_running_hint{"继续安装将关闭正在运行的 Quillon，请先保存工作。",
                              "Continuing will close the running Quillon app. Please save your work first."};

}  // namespace

CmdError new_cmd_error(std::string_view code, std::string_view message, std::string_view hint) {
  return CmdError{std::string(code), std::string(message), std::string(hint)};
}

CmdError make_cmd_error(std::string_view code, std::string_view message, std::string_view hint) {
  return new_cmd_error(code, message, hint);
}

CmdError cmd_error_with_hint(std::string_view code, std::string_view message, std::string hint) {
  return CmdError{std::string(code), std::string(message), std::move(hint)};
}

CmdError bad_arch_error(std::string message, std::string_view hint) {
  return CmdError{"BAD_ARCH", std::move(message), std::string(hint)};
}

CmdError cdn_network_error(std::string failure) {
  const std::string redacted = redact_log_text(failure, false);
  // Both texts are picked by one decision of the language.
  return CmdError{"NETWORK_ERROR", std::string(pick(k_network_message)), pick_format(k_network_hint, redacted)};
}

CmdError cdn_network_error_text(std::string_view failure) { return cdn_network_error(std::string(failure)); }

CmdError cli_elevation_error() {
  return CmdError{"NEED_ELEVATION", std::string(pick(k_elevation_message)), std::string(pick(k_elevation_hint))};
}

CmdError cli_app_running_error() {
  return CmdError{"QUILLON_RUNNING", std::string(pick(k_running_message)), std::string(pick(k_running_hint))};
}

nlohmann::json serialize_cmd_error(const CmdError& error) {
  nlohmann::json value = nlohmann::json::object();
  value["code"] = error.code;
  value["message"] = error.message;
  value["hint"] = error.hint;
  return value;
}

// Building a JSON value from three strings cannot fail here (invalid UTF-8 only matters when
// the value is written, and every writer replaces it), so the rejection value is always the
// record itself.
nlohmann::json cmd_error_to_json(CmdError error) { return serialize_cmd_error(error); }

nlohmann::ordered_json cmd_error_event_payload(const CmdError& error) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["code"] = error.code;
  value["message"] = error.message;
  value["hint"] = error.hint;
  return value;
}

void fmt_cmd_error(const CmdError& error, std::string& sink) {
  sink += '[';
  sink += error.code;
  sink += "] ";
  sink += error.message;
}

std::string display_cmd_error(const CmdError& error) {
  std::string text;
  fmt_cmd_error(error, text);
  return text;
}

}  // namespace qn
