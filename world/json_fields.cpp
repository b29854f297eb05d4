#include "json_fields.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::world {

JsonFields::JsonFields(const nlohmann::json& object, std::string where) : object_(object), where_(std::move(where)) {
  if (!object_.is_object()) error_ = fmt::format("{} must be a JSON object", where_);
}

void JsonFields::fail(const std::string& key, const std::string& what) {
  if (error_.empty()) error_ = fmt::format("{}: \"{}\" {}", where_, key, what);
}

bool JsonFields::has(const std::string& key) { return object_.is_object() && object_.contains(key); }

bool JsonFields::is_null(const std::string& key) {
  read_.insert(key);
  return has(key) && object_[key].is_null();
}

const nlohmann::json* JsonFields::raw(const std::string& key) {
  read_.insert(key);
  return has(key) ? &object_[key] : nullptr;
}

std::optional<std::string> JsonFields::text(const std::string& key) {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    fail(key, "must be a text");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<std::uint64_t> JsonFields::count(const std::string& key) {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_number_unsigned() && !(value->is_number_integer() && value->get<std::int64_t>() >= 0)) {
    fail(key, "must be a whole number of at least 0");
    return std::nullopt;
  }
  return value->get<std::uint64_t>();
}

std::optional<std::int64_t> JsonFields::integer(const std::string& key) {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX)) {
    fail(key, "must be a whole number");
    return std::nullopt;
  }
  return value->get<std::int64_t>();
}

std::optional<bool> JsonFields::flag(const std::string& key) {
  const auto* value = raw(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    fail(key, "must be true or false");
    return std::nullopt;
  }
  return value->get<bool>();
}

std::expected<void, std::string> JsonFields::finish() {
  if (!error_.empty()) return std::unexpected(error_);
  for (const auto& [key, value] : object_.items()) {
    if (!read_.contains(key)) return std::unexpected(fmt::format("{}: unknown member \"{}\"", where_, key));
  }
  return {};
}

}  // namespace qn::world
