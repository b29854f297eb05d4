#pragma once
// A libcurl client for the world's tests: HTTPS to the configured host names, routed to the
// world's port with CURLOPT_CONNECT_TO and checked against the world's CA, as the product does.
#include <curl/curl.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "world.hpp"

namespace qn::test {

struct Fetched {
  CURLcode code = CURLE_OK;
  std::string error;
  long status = 0;
  std::map<std::string, std::string> headers;  // lower-case names, the last value of each
  std::string body;

  std::optional<std::string> header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::nullopt : std::optional(found->second);
  }
};

struct FetchRecipe {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;
  std::optional<std::string> body;
  bool trust_world_ca = true;
  long timeout_ms = 20000;
};

Fetched fetch(const world::World& world, const FetchRecipe& recipe);
Fetched fetch_url(const world::World& world, const std::string& url, std::vector<std::string> headers = {});

}  // namespace qn::test
