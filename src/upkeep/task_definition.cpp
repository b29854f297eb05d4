#include "upkeep/task_definition.hpp"

#include <fmt/format.h>

#include "core/utf8.hpp"

namespace qn::upkeep {
namespace {

constexpr std::string_view k_description =
    "定期检查 Ostrel 官方 Quillon 桌面版更新（Quillon 安装助手，可在程序右上角「设置」中关闭）";
constexpr std::string_view k_start_date = "2026-01-01T";
constexpr std::string_view k_start_time = "12:00:00";
constexpr std::string_view k_arguments = "--auto-update";

void append_utf16_unit(std::string& out, char32_t unit) {
  out += static_cast<char>(unit & 0xFF);
  out += static_cast<char>((unit >> 8) & 0xFF);
}

}  // namespace

std::string escape_xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string task_user_element(const std::optional<std::string>& domain, const std::optional<std::string>& user) {
  if (!domain || !user || domain->empty() || user->empty()) return {};
  return fmt::format("<UserId>{}</UserId>", escape_xml_text(fmt::format("{}\\{}", *domain, *user)));
}

std::string task_definition_text(std::string_view user_element, std::string_view escaped_command, unsigned days) {
  std::string xml;
  auto line = [&xml](int indent, std::string_view content) {
    xml.append(static_cast<std::size_t>(indent), ' ');
    xml += content;
    xml += '\n';
  };
  line(0, R"(<?xml version="1.0" encoding="UTF-16"?>)");
  line(0, R"(<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">)");
  line(2, "<RegistrationInfo>");
  line(4, fmt::format("<Description>{}</Description>", k_description));
  line(2, "</RegistrationInfo>");
  line(2, "<Triggers>");
  line(4, "<CalendarTrigger>");
  line(6, fmt::format("<StartBoundary>{}{}</StartBoundary>", k_start_date, k_start_time));
  line(6, "<Enabled>true</Enabled>");
  line(6, fmt::format("<ScheduleByDay><DaysInterval>{}</DaysInterval></ScheduleByDay>", days));
  line(4, "</CalendarTrigger>");
  line(2, "</Triggers>");
  line(2, "<Principals>");
  line(4, fmt::format("<Principal id=\"Author\">{}<LogonType>InteractiveToken</LogonType>"
                      "<RunLevel>LeastPrivilege</RunLevel></Principal>",
                      user_element));
  line(2, "</Principals>");
  line(2, "<Settings>");
  line(4, "<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>");
  line(4, "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>");
  line(4, "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>");
  line(4, "<StartWhenAvailable>true</StartWhenAvailable>");
  line(4, "<RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>");
  line(4, "<ExecutionTimeLimit>PT4H</ExecutionTimeLimit>");
  line(4, "<Enabled>true</Enabled>");
  line(2, "</Settings>");
  line(2, R"(<Actions Context="Author">)");
  line(4, "<Exec>");
  line(6, fmt::format("<Command>{}</Command>", escaped_command));
  line(6, fmt::format("<Arguments>{}</Arguments>", k_arguments));
  line(4, "</Exec>");
  line(2, "</Actions>");
  line(0, "</Task>");
  return xml;
}

std::string encode_utf16le_with_bom(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + utf8.size() * 2);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Unit unit = decode_utf8_at(utf8, pos);
    const char32_t c = unit.valid ? unit.code_point : U'\uFFFD';
    pos += unit.length;
    if (c < 0x10000) {
      append_utf16_unit(out, c);
    } else {
      const char32_t v = c - 0x10000;
      append_utf16_unit(out, 0xD800 + (v >> 10));
      append_utf16_unit(out, 0xDC00 + (v & 0x3FF));
    }
  }
  return out;
}

}  // namespace qn::upkeep
