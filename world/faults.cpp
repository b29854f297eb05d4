/*
 * Turns a scenario's JSON faults into Fault values and decides which of them apply to a request.
 * parse_fault reads the members common to all faults and hands the rest to read_kind, which fills
 * an Effects. FaultBook keeps the faults in order, each with its own count of matching requests,
 * and effects_for merges those that are due into one Effects. The mutex guards the list and the
 * counts, because a lookup changes the counts too.
 */
#include "faults.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json_fields.hpp"

namespace qn::world {
namespace {

// Ten endpoint names as endpoint_name spells them, and three groups: cdn.package, content and any.
// Endpoint::other has no entry, so a parsed fault reaches such requests only through "any".
constexpr std::array<std::string_view, 13> k_endpoint_patterns = {
    "cdn.head", "cdn.get",         "cdn.package", "cdn.license", "catalog",   "content.select", "content.files",
    "content",  "delivery",        "any",         "releases.latest", "repo.latest", "repo.file"};

bool endpoint_matches(std::string_view pattern, Endpoint endpoint) {
  if (pattern == "any") return true;
  // The group leaves out cdn.license, which has to be named by itself.
  if (pattern == "cdn.package") return endpoint == Endpoint::cdn_head || endpoint == Endpoint::cdn_get;
  if (pattern == "content") return endpoint == Endpoint::content_select || endpoint == Endpoint::content_files;
  return pattern == endpoint_name(endpoint);
}

// A condition that is not set matches every request; one that is set needs exact equality, so a
// fault with an arch passes over requests whose arch is empty.
bool fault_matches(const Fault& fault, const RequestFacts& request) {
  return endpoint_matches(fault.endpoint, request.endpoint) && (!fault.arch || *fault.arch == request.arch) &&
         (!fault.market || *fault.market == request.market);
}

std::uint32_t wait_ms(JsonFields& fields, const std::string& key, std::string& error) {
  const auto ms = fields.count(key);
  if (!ms) {
    // When the fields already hold an error, no "is required" is added; read_kind then succeeds
    // and finish() in parse_fault gets to report.
    if (error.empty() && fields.ok()) error = fmt::format("\"{}\" is required", key);
    return 0;
  }
  if (*ms > k_longest_wait_ms) error = fmt::format("\"{}\" is above {} ms", key, k_longest_wait_ms);
  // The clamp comes before the narrowing, so a huge count cannot wrap into a short wait. Above the
  // cap the error is set as well, and the fault is refused.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*ms, k_longest_wait_ms));
}

// The kind's own members, read into the effect.
std::expected<void, std::string> read_kind(const std::string& kind, JsonFields& fields, Effects& effect) {
  std::string error;
  // Notes a missing member without returning, so the code after it goes on with a placeholder from
  // value_or; the error check at the end of read_kind then rejects the whole fault.
  auto need = [&](bool present, const char* key) {
    if (!present && error.empty() && fields.ok()) error = fmt::format("\"{}\" is required", key);
  };
  if (kind == "close") {
    effect.close = true;
  } else if (kind == "delay") {
    effect.delay_ms = wait_ms(fields, "ms", error);
  } else if (kind == "status") {
    const auto status = fields.count("status");
    need(status.has_value(), "status");
    if (status && (*status < 100 || *status > 599)) error = "\"status\" must be an HTTP status";
    effect.status = static_cast<int>(status.value_or(500));
    effect.status_body = fields.text("body").value_or("");
  } else if (kind == "redirect") {
    const auto location = fields.text("location");
    need(location.has_value(), "location");
    effect.location = location.value_or("");
    const auto status = fields.count("status").value_or(302);
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
      error = "\"status\" of a redirect must be 301, 302, 303, 307 or 308";
    }
    effect.redirect_status = static_cast<int>(status);
  } else if (kind == "body") {
    const auto body = fields.text("body");
    need(body.has_value(), "body");
    effect.body = body.value_or("");
    effect.body_type = fields.text("content_type").value_or("application/json");
  } else if (kind == "json") {
    if (const auto* set = fields.raw("set")) {
      if (!set->is_object()) return std::unexpected("\"set\" must map JSON pointers to values");
      // items() runs in key order, not in the order written, so "/a" is stored before "/a/b".
      for (const auto& [pointer, value] : set->items()) effect.json_set.emplace_back(pointer, value);
    }
    if (const auto* drop = fields.raw("drop")) {
      if (!drop->is_array()) return std::unexpected("\"drop\" must list JSON pointers");
      for (const auto& pointer : *drop) {
        if (!pointer.is_string()) return std::unexpected("\"drop\" must list JSON pointers");
        effect.json_drop.push_back(pointer.get<std::string>());
      }
    }
    for (const auto& pointer : effect.json_drop) {
      // A JSON pointer is either empty, meaning the whole document, or starts with a slash.
      if (!pointer.empty() && pointer.front() != '/') return std::unexpected("bad JSON pointer \"" + pointer + "\"");
    }
    for (const auto& [pointer, value] : effect.json_set) {
      if (!pointer.empty() && pointer.front() != '/') return std::unexpected("bad JSON pointer \"" + pointer + "\"");
    }
  } else if (kind == "headers") {
    const auto* headers = fields.raw("headers");
    need(headers != nullptr, "headers");
    if (headers && !headers->is_object()) return std::unexpected("\"headers\" must map names to texts or null");
    if (headers) {
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_null() && !value.is_string()) return std::unexpected("\"headers\" must map names to texts or null");
        // Null becomes an empty optional, which asks for the header's removal; a text, even an
        // empty one, sets it.
        effect.headers.emplace_back(name, value.is_null() ? std::nullopt : std::optional(value.get<std::string>()));
      }
    }
  } else if (kind == "rate") {
    const auto rate = fields.count("bytes_per_second");
    need(rate.has_value(), "bytes_per_second");
    // Zero stands for "no limit" in Effects, so it cannot serve as a rate.
    if (rate && *rate == 0) error = "\"bytes_per_second\" must be above 0";
    effect.rate = rate.value_or(1);
  } else if (kind == "stall") {
    // Without "at" the stall comes before the first byte of the body.
    effect.stall_at = fields.count("at").value_or(0);
    effect.stall_ms = wait_ms(fields, "ms", error);
  } else if (kind == "reset" || kind == "short") {
    const auto at = fields.count("at");
    // A reset without "at" cuts before the first byte, while a short body has to say where it
    // ends.
    need(kind == "reset" || at.has_value(), "at");
    effect.cut_at = at.value_or(0);
    effect.cut_reset = kind == "reset";
  } else if (kind == "ignore_range") {
    effect.ignore_range = true;
  } else if (kind == "range_start") {
    const auto shift = fields.integer("shift").value_or(1);
    // Zero is how Effects says "no shift", so merge would ignore it.
    if (shift == 0) error = "\"shift\" must not be 0";
    effect.range_shift = shift;
  } else if (kind == "range_total") {
    const auto total = fields.count("total");
    need(total.has_value(), "total");
    effect.range_total = total.value_or(0);
  } else if (kind == "etag") {
    if (fields.is_null("value")) {
      // Sets the outer optional with an empty one inside, which means "send no ETag". An unset
      // outer optional would mean "leave the ETag alone".
      effect.etag = std::optional<std::string>();
    } else {
      const auto value = fields.text("value");
      need(value.has_value(), "value");
      effect.etag = value;
    }
  } else if (kind == "content_length") {
    const auto value = fields.count("value");
    need(value.has_value(), "value");
    effect.content_length = value.value_or(0);
  } else {
    return std::unexpected("unknown fault kind \"" + kind + "\"");
  }
  if (!error.empty()) return std::unexpected(error);
  return {};
}

// Called in scenario order. The lists are appended, the delay is the longest one asked for (200
// and 500 ms give 500, not 700), and for the other single values a later fault overrides an
// earlier one.
void merge(Effects& into, const Effects& from) {
  // The members that replace the answer move as one group, so one fault's status never mixes with
  // another's location or body. Once `into` has a replacement, later ones are dropped: a status of
  // 503 followed by a close stays a 503.
  if (!into.replaces_answer()) {
    into.close = from.close;
    into.status = from.status;
    into.status_body = from.status_body;
    into.location = from.location;
    into.redirect_status = from.redirect_status;
    into.body = from.body;
    into.body_type = from.body_type;
  }
  into.delay_ms = std::max(into.delay_ms, from.delay_ms);
  into.json_set.insert(into.json_set.end(), from.json_set.begin(), from.json_set.end());
  into.json_drop.insert(into.json_drop.end(), from.json_drop.begin(), from.json_drop.end());
  into.headers.insert(into.headers.end(), from.headers.begin(), from.headers.end());
  if (from.rate) into.rate = from.rate;
  // The offset and its wait belong together; copying them separately could pair one fault's
  // position with another's duration.
  if (from.stall_at) {
    into.stall_at = from.stall_at;
    into.stall_ms = from.stall_ms;
  }
  if (from.cut_at) {
    into.cut_at = from.cut_at;
    into.cut_reset = from.cut_reset;
  }
  into.ignore_range = into.ignore_range || from.ignore_range;
  if (from.range_shift) into.range_shift = from.range_shift;
  if (from.range_total) into.range_total = from.range_total;
  if (from.etag) into.etag = from.etag;
  if (from.content_length) into.content_length = from.content_length;
}

}  // namespace

// These names are compared with the patterns a scenario writes, so each one except "other" must
// also stand in k_endpoint_patterns, or parse_fault refuses it.
std::string_view endpoint_name(Endpoint endpoint) {
  switch (endpoint) {
    case Endpoint::cdn_head: return "cdn.head";
    case Endpoint::cdn_get: return "cdn.get";
    case Endpoint::cdn_license: return "cdn.license";
    case Endpoint::catalog: return "catalog";
    case Endpoint::content_select: return "content.select";
    case Endpoint::content_files: return "content.files";
    case Endpoint::delivery: return "delivery";
    case Endpoint::releases_latest: return "releases.latest";
    case Endpoint::repo_latest: return "repo.latest";
    case Endpoint::repo_file: return "repo.file";
    case Endpoint::other: return "other";
  }
  return "other";
}

std::expected<Fault, std::string> parse_fault(const nlohmann::json& value) {
  JsonFields fields(value, "fault");
  Fault fault;
  fault.endpoint = fields.text("endpoint").value_or("");
  const auto kind = fields.text("kind");
  // Checked only while the fields are in order; otherwise the empty fallback would be reported as
  // an unknown endpoint in place of the real error.
  if (fields.ok() && std::find(k_endpoint_patterns.begin(), k_endpoint_patterns.end(), fault.endpoint) == k_endpoint_patterns.end()) {
    return std::unexpected(fmt::format("fault: unknown endpoint \"{}\"", fault.endpoint));
  }
  if (fields.ok() && !kind) return std::unexpected("fault: \"kind\" is required");
  fault.arch = fields.text("arch");
  fault.market = fields.text("market");
  fault.skip = fields.count("skip").value_or(0);
  fault.times = fields.count("times");
  if (fields.ok()) {
    // `kind` is set here, since the fields are in order and a missing kind has already returned.
    if (auto read = read_kind(*kind, fields, fault.effect); !read) {
      return std::unexpected(fmt::format("fault {} on {}: {}", *kind, fault.endpoint, read.error()));
    }
  }
  // Has to follow read_kind, which still takes members from `fields`.
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  return fault;
}

FaultBook::FaultBook(std::vector<Fault> faults) {
  for (auto& fault : faults) entries_.push_back({.fault = std::move(fault), .seen = 0});
}

// Returns a merged copy, so the caller can use it without the lock and after clear().
Effects FaultBook::effects_for(const RequestFacts& request) {
  std::lock_guard lock(mutex_);
  Effects effects;
  for (auto& entry : entries_) {
    if (!fault_matches(entry.fault, request)) continue;
    // Each matching request is counted, even when the fault is not due or its effect loses in
    // merge. With skip 2 and times 3, indexes 0 and 1 pass, 2 to 4 are hit and later ones pass
    // again.
    const std::uint64_t index = entry.seen++;
    if (index < entry.fault.skip) continue;
    // The index is at least `skip` here, so the subtraction cannot wrap. Without `times` the fault
    // never runs out.
    if (entry.fault.times && index - entry.fault.skip >= *entry.fault.times) continue;
    merge(effects, entry.fault.effect);
  }
  return effects;
}

// The new fault goes last: it cannot displace an earlier replacement of the answer, but its single
// values, such as the rate, override earlier ones.
void FaultBook::add(Fault fault) {
  std::lock_guard lock(mutex_);
  entries_.push_back({.fault = std::move(fault), .seen = 0});
}

// Drops the counts with the faults, so a fault added again starts from zero.
void FaultBook::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace qn::world
