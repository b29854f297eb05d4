/*
 * Runs one HTTPS request per call through libcurl and gathers the transfer code, status, headers
 * and body in one result. The callbacks write straight into that result through the user pointer.
 * Redirects are not followed, so a test sees the 3xx answer itself.
 */
#include "https_fetch.hpp"

#include "platform/ascii_case.hpp"

namespace qn::test {
namespace {

// libcurl treats a return value other than the number of bytes offered as an error and aborts the
// transfer.
size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  const std::string line(data, size * count);
  const size_t colon = line.find(':');
  if (colon != std::string::npos) {
    const std::string name = platform::ascii_lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
  }
  return size * count;
}

}  // namespace

Fetched fetch(const world::World& world, const FetchRecipe& recipe) {
  Fetched out;
  CURL* curl = curl_easy_init();
  curl_slist* routes = nullptr;
  for (const auto& entry : world.connect_to()) routes = curl_slist_append(routes, entry.c_str());
  curl_slist* headers = nullptr;
  for (const auto& header : recipe.headers) headers = curl_slist_append(headers, header.c_str());
  char error[CURL_ERROR_SIZE] = {0};
  const std::string ca = world.ca_file().string();

  curl_easy_setopt(curl, CURLOPT_URL, recipe.url.c_str());
  // Only the connection target changes. The host name in the URL still serves for SNI, the Host
  // header and the certificate check.
  curl_easy_setopt(curl, CURLOPT_CONNECT_TO, routes);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, recipe.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy string also overrides proxy settings from the environment, which could lead the
  // request away from the local server.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
  if (recipe.trust_world_ca) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  } else {
    // An empty CA file leaves no root to verify against, so the handshake has to fail. Clearing
    // the CA path keeps the system's directory from supplying one.
    curl_easy_setopt(curl, CURLOPT_CAINFO, "/dev/null");
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
  if (recipe.method == "HEAD") {
    // Without this libcurl would wait for the body that Content-Length announces.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (recipe.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    const std::string& body = recipe.body ? *recipe.body : std::string();
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once; otherwise
    // the length would come from strlen. An absent body is sent as an empty one.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  out.code = curl_easy_perform(curl);
  out.error = error;
  // Must be read before the handle is cleaned up. It stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_easy_cleanup(curl);
  // libcurl keeps pointers to the lists and does not copy them, so they may be freed only once the
  // transfer is over.
  curl_slist_free_all(routes);
  curl_slist_free_all(headers);
  return out;
}

Fetched fetch_url(const world::World& world, const std::string& url, std::vector<std::string> headers) {
  FetchRecipe recipe;
  recipe.url = url;
  recipe.headers = std::move(headers);
  return fetch(world, recipe);
}

}  // namespace qn::test
