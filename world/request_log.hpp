#pragma once
// Every request the world answered, for tests to check what the product sent: kept in memory
// (the newest 20,000) and appended as JSON lines to `requests.jsonl` under the world's root.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qn::world {

struct RequestRecord {
  std::string host;  // from the Host header
  std::string sni;   // the name the TLS client asked for
  std::string method;
  std::string target;    // path and query as sent
  std::string endpoint;  // cdn.head, catalog, delivery, ... or other
  int status = 0;        // as planned before the body (a cut body still shows 200 or 206)
  std::map<std::string, std::string> headers;  // the request headers that tests look at
  std::string body;                            // a request body, cut to 4 KiB
  std::int64_t t_ms = 0;                       // since the world started

  nlohmann::ordered_json to_json() const;
};

class RequestLog {
 public:
  explicit RequestLog(std::optional<std::filesystem::path> file) : file_(std::move(file)) {}

  void add(RequestRecord record);
  std::vector<RequestRecord> all() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> file_;
  std::vector<RequestRecord> records_;
};

}  // namespace qn::world
