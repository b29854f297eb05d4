#pragma once
// Strict reading of a scenario object: typed members with clear errors, and a check that no
// member was left unread (a misspelt key fails instead of being ignored).
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace qn::world {

class JsonFields {
 public:
  JsonFields(const nlohmann::json& object, std::string where);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool has(const std::string& key);
  bool is_null(const std::string& key);
  const nlohmann::json* raw(const std::string& key);

  std::optional<std::string> text(const std::string& key);
  std::optional<std::uint64_t> count(const std::string& key);
  std::optional<std::int64_t> integer(const std::string& key);
  std::optional<bool> flag(const std::string& key);

  // The error so far, or one naming the first member nobody read.
  std::expected<void, std::string> finish();

 private:
  void fail(const std::string& key, const std::string& what);

  const nlohmann::json& object_;
  std::string where_;
  std::set<std::string> read_;
  std::string error_;
};

}  // namespace qn::world
