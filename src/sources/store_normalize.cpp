#include "sources/store_normalize.hpp"

#include <fmt/format.h>

#include "core/text_util.hpp"

namespace qn::sources {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "+" and "-" both stand for 62, "/" and "_" both for 63.
int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::optional<std::string> sha256_from_base64(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.size() != 43) return std::nullopt;
  std::array<int, 43> values{};
  for (size_t i = 0; i < text.size(); ++i) {
    values[i] = base64_value(text[i]);
    if (values[i] < 0) return std::nullopt;
  }
  // 43 characters carry 258 bits; the last two must be zero for exactly 32 bytes.
  if ((values[42] & 0x3) != 0) return std::nullopt;
  std::string hex;
  std::uint32_t accumulator = 0;
  int bits = 0;
  for (int value : values) {
    accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      hex += fmt::format("{:02x}", (accumulator >> bits) & 0xFF);
    }
  }
  return hex;
}

}  // namespace

std::optional<std::string> normalize_arch(std::string_view text) {
  const std::string name = ascii_lower(trim_ws(text));
  if (name == "x64" || name == "x86_64") return "x64";
  if (name == "arm64" || name == "aarch64") return "arm64";
  return std::nullopt;
}

std::optional<std::string> normalize_sha256(std::string_view text) {
  text = trim_ws(text);
  if (text.size() == 64) {
    bool hex = true;
    for (char c : text) hex = hex && is_hex_digit(c);
    if (hex) return ascii_lower(text);
  }
  return sha256_from_base64(text);
}

bool is_valid_content_id(std::string_view text) {
  if (text.empty() || text.size() > 80) return false;
  // A lone dot would name the current folder once it is put into a request path.
  if (text == "." || text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<PackageVersion> parse_package_version(std::string_view text) {
  text = trim_ws(text);
  for (char c : text) {
    if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
  }
  PackageVersion version{};
  size_t index = 0;
  while (true) {
    if (index == version.size()) return std::nullopt;
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 65535) return std::nullopt;
    }
    version[index++] = static_cast<std::uint16_t>(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (index != version.size()) return std::nullopt;
  return version;
}

bool has_target_arch(const std::vector<std::string>& architectures, std::string_view normalized_arch) {
  for (const auto& entry : architectures) {
    if (auto arch = normalize_arch(entry); arch && *arch == normalized_arch) return true;
  }
  return false;
}

bool has_supported_platform(const std::vector<PlatformDep>& dependencies) {
  for (const auto& dependency : dependencies) {
    const std::string name = ascii_lower(trim_ws(dependency.PlatformName));
    if (name == "windows.universal" || name == "windows.desktop") return true;
  }
  return false;
}

bool is_sha256_algorithm(std::string_view text) { return equals_ascii_ci(trim_ws(text), "sha256"); }

}  // namespace qn::sources
