#pragma once
// Reading a command's arguments by key and kind. A failure is the shell's rejection text,
// "invalid args `KEY` for command `NAME`: DESCRIPTION"; nothing of the command runs then.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qn::cmds {

template <class T>
using ArgResult = std::expected<T, std::string>;

// The arguments of one invocation: a JSON object, or a binary value for a raw-bytes body.
class Args {
 public:
  Args(std::string_view command, const nlohmann::json& body) : command_(command), body_(body) {}

  ArgResult<std::string> text(std::string_view key) const;
  ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
  ArgResult<bool> flag(std::string_view key) const;
  ArgResult<std::optional<bool>> optional_flag(std::string_view key) const;
  // An integer from 0 to 255.
  ArgResult<std::optional<std::uint8_t>> optional_small_count(std::string_view key) const;
  // A non-negative integer that fits in 64 bits.
  ArgResult<std::optional<std::uint64_t>> optional_large_count(std::string_view key) const;

 private:
  // The value under the key; null when absent (absent and null read alike for optional keys).
  ArgResult<const nlohmann::json*> lookup(std::string_view key, bool required) const;
  std::string failure(std::string_view key, std::string_view description) const;

  std::string command_;
  const nlohmann::json& body_;
};

}  // namespace qn::cmds
