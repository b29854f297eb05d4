#include "install/registry_dword.hpp"

namespace qn::install {

std::optional<std::uint32_t> dword_of(const platform::RegValue& value) {
  if (value.bytes.size() != 4) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(value.bytes[i])); };
  if (value.type == platform::RegType::dword) return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  if (value.type == platform::RegType::dword_big_endian) return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
  return std::nullopt;
}

std::optional<std::uint32_t> read_optional_dword(platform::Hive hive, std::string_view key, std::string_view name) {
  auto value = platform::read_registry_value(hive, key, name);
  if (!value) return std::nullopt;
  return dword_of(*value);
}

}  // namespace qn::install
