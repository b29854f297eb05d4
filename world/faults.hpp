#pragma once
// Faults of a scenario: which requests they hit (endpoint, architecture, market, after `skip`
// matching requests, for `times` of them) and what they do to the answer. Every wait a fault
// asks for is capped, and the world's stop cuts it short.
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qn::world {

// The endpoints a fault can name.
enum class Endpoint {
  cdn_head,
  cdn_get,
  cdn_license,
  catalog,
  content_select,
  content_files,
  delivery,
  releases_latest,
  repo_latest,
  repo_file,
  other
};

std::string_view endpoint_name(Endpoint endpoint);

struct RequestFacts {
  Endpoint endpoint = Endpoint::other;
  std::string arch;    // of the package a CDN or delivery request asks for
  std::string market;  // of a catalogue request
};

inline constexpr std::uint32_t k_longest_wait_ms = 120000;

// What the faults that hit one request do, merged in scenario order. The first fault that
// replaces the answer (close, status, redirect, body) wins; the others add up.
struct Effects {
  std::uint32_t delay_ms = 0;
  bool close = false;
  std::optional<int> status;
  std::string status_body;
  std::optional<std::string> location;
  int redirect_status = 302;
  std::optional<std::string> body;
  std::string body_type = "application/json";
  std::vector<std::pair<std::string, nlohmann::json>> json_set;  // JSON pointer, value
  std::vector<std::string> json_drop;                            // JSON pointers
  std::vector<std::pair<std::string, std::optional<std::string>>> headers;  // set, or remove when empty
  std::uint64_t rate = 0;  // bytes per second on this connection, 0 for no limit
  std::optional<std::uint64_t> stall_at;
  std::uint32_t stall_ms = 0;
  std::optional<std::uint64_t> cut_at;
  bool cut_reset = false;
  bool ignore_range = false;
  std::int64_t range_shift = 0;
  std::optional<std::uint64_t> range_total;
  std::optional<std::optional<std::string>> etag;  // another ETag, or none
  std::optional<std::uint64_t> content_length;     // stated by a HEAD answer

  bool replaces_answer() const { return close || status || location || body; }
};

struct Fault {
  std::string endpoint;  // an endpoint name, "cdn.package" (HEAD and GET), "content" or "any"
  std::optional<std::string> arch;
  std::optional<std::string> market;
  std::uint64_t skip = 0;
  std::optional<std::uint64_t> times;
  Effects effect;
};

std::expected<Fault, std::string> parse_fault(const nlohmann::json& value);

// The scenario's faults with their counts of matching requests; shared by the server threads.
class FaultBook {
 public:
  FaultBook() = default;
  explicit FaultBook(std::vector<Fault> faults);

  Effects effects_for(const RequestFacts& request);
  void add(Fault fault);
  void clear();

 private:
  struct Entry {
    Fault fault;
    std::uint64_t seen = 0;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace qn::world
