/*
 * Answers requests to the simulated hosts. A request's host, method and path are classified into
 * an endpoint with its facts, the fault rules turn those facts into effects, and the normal answer
 * is built only when no effect replaces it. Header effects come after that, and the request is
 * logged last, even when its connection was cut. A separate function completes 416 responses that
 * lack a Content-Range. The served state is read through a shared pointer taken once per call, so
 * a request works on one consistent snapshot.
 */
#include "request_handler.hpp"


#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "connection_cuts.hpp"
#include "file_answer.hpp"
#include "file_io.hpp"
#include "host_roles.hpp"
#include "platform/ascii_case.hpp"
#include "release_service.hpp"
#include "store_answers.hpp"

namespace qn::world {
namespace {

constexpr std::string_view k_catalog_prefix = "/v7.0/products/";
constexpr std::string_view k_content_prefix = "/api/v2/contents/storeapps/namespaces/default/names/";
constexpr size_t k_logged_body = 4096;

using platform::ascii_lower;
using platform::equals_ascii_ci;

// The Host header wins; the TLS server name stands in only when that header is empty. The port is
// cut off and the rest lower-cased, so "Example.com:443" becomes "example.com". A value with a
// bracket is left whole, because the colons of an IPv6 literal are not port separators.
std::string host_of(const httplib::Request& req) {
  std::string host = req.get_header_value("Host");
  if (host.empty() && req.ssl) {
    if (const char* sni = SSL_get_servername(req.ssl, TLSEXT_NAMETYPE_host_name)) host = sni;
  }
  if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
    host.resize(colon);
  }
  return ascii_lower(host);
}

// Empty parts are kept: "a//b" gives three parts, and "id/versions/latest/" gives four, so it does
// not match the three-part form in classify. Empty input gives one empty part.
std::vector<std::string> split_path(std::string_view rest) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t slash = rest.find('/', start);
    parts.emplace_back(rest.substr(start, slash == std::string_view::npos ? slash : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// What a request asks for, worked out before the faults are consulted.
struct Target {
  // The part that the fault rules see. Of the strings below, classify fills only those that the
  // recognised endpoint needs.
  RequestFacts facts;
  std::string package;     // CDN and delivery
  std::string product_id;  // catalogue
  std::string content_id;  // content service
  std::string version;     // file list
  std::string release_file;  // "VERSION/NAME" of a repository download
};

// Sets an endpoint only when the host's role, the method and the path agree; otherwise the target
// stays as constructed. Later code relies on these checks: it dereferences the license and looks
// up the CDN entry without testing again.
Target classify(const ServedState& state, const std::string& host, const httplib::Request& req) {
  Target target;
  const bool get = req.method == "GET" || req.method == "HEAD";
  const std::string& path = req.path;
  switch (role_of(host)) {
    case HostRole::vendor_cdn:
      // The architecture doubles as the key into the scenario's CDN table, so a path whose
      // architecture is not configured there stays unrecognised.
      for (const auto& [arch, cdn_path] : {std::pair{"x64", k_cdn_x64_path}, std::pair{"arm64", k_cdn_arm64_path}}) {
        if (path == cdn_path && get && state.scenario.cdn.contains(arch)) {
          target.facts.endpoint = req.method == "HEAD" ? Endpoint::cdn_head : Endpoint::cdn_get;
          target.facts.arch = arch;
          target.package = state.scenario.cdn.at(arch).package;
        }
      }
      if (path == k_cdn_license_path && get && state.license) target.facts.endpoint = Endpoint::cdn_license;
      break;
    case HostRole::store_catalog:
      // A further slash after the product id disqualifies the path. Whether the product exists is
      // left to answer, so faults can apply to unknown products too.
      if (req.method == "GET" && path.starts_with(k_catalog_prefix) &&
          path.find('/', k_catalog_prefix.size()) == std::string::npos) {
        target.facts.endpoint = Endpoint::catalog;
        target.facts.market = req.get_param_value("market");
        target.product_id = path.substr(k_catalog_prefix.size());
      }
      break;
    case HostRole::store_content:
      // Two forms are told apart by part count and action: ID/versions/latest with "select", and
      // ID/versions/VERSION/files with "GenerateDownloadInfo".
      if (req.method == "POST" && path.starts_with(k_content_prefix)) {
        const auto parts = split_path(std::string_view(path).substr(k_content_prefix.size()));
        const std::string action = req.get_param_value("action");
        if (parts.size() == 3 && parts[1] == "versions" && parts[2] == "latest" && action == "select") {
          target.facts.endpoint = Endpoint::content_select;
          target.content_id = parts[0];
        } else if (parts.size() == 4 && parts[1] == "versions" && parts[3] == "files" && action == "GenerateDownloadInfo") {
          target.facts.endpoint = Endpoint::content_files;
          target.content_id = parts[0];
          target.version = parts[2];
        }
      }
      break;
    case HostRole::store_delivery:
      if (get) {
        if (auto found = state.delivery_paths.find(path); found != state.delivery_paths.end()) {
          target.facts.endpoint = Endpoint::delivery;
          target.package = found->second;
          target.facts.arch = state.packages.at(found->second).arch;
        }
      }
      break;
    case HostRole::releases:
      if (get && is_latest_query(path, req.get_param_value("installer"))) target.facts.endpoint = Endpoint::releases_latest;
      break;
    case HostRole::repo:
      if (get && is_repo_latest_page(path)) target.facts.endpoint = Endpoint::repo_latest;
      // Only the shape of the path is checked here. A missing file still counts as this endpoint,
      // so faults can apply to it, and answer gives the 404.
      if (auto file = release_file_of(path); get && file) {
        target.facts.endpoint = Endpoint::repo_file;
        target.release_file = file->first + "/" + file->second;
      }
      break;
    case HostRole::other:
      break;
  }
  return target;
}

// The library keeps headers in a multimap, where adding a name again would send it twice, hence
// the erase. Without a value the header is just removed.
void replace_header(httplib::Response& res, const std::string& name, const std::optional<std::string>& value) {
  res.headers.erase(name);
  if (value) res.headers.emplace(name, *value);
}

// The document is taken by value, so the effects change this copy and not the served state.
// Invalid UTF-8 is replaced when dumping, where the default handler would throw.
void answer_json(httplib::Response& res, nlohmann::ordered_json document, const Effects& effects) {
  apply_json_effects(document, effects);
  res.status = 200;
  res.set_content(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json; charset=utf-8");
}

// The text goes into the JSON unescaped, so it must hold no quotes or backslashes; the callers
// here pass plain literals.
void answer_not_found(httplib::Response& res, std::string_view what) {
  res.status = 404;
  res.set_content(fmt::format("{{\"error\":\"{}\"}}", what), "application/json");
}

// The package name must be a key of state.packages, or at() throws. The default ETag is the first
// 32 hexadecimal digits of the file's SHA-256 in quotes, so it follows the content.
FileServing package_serving(const ServedState& state, const Target& target) {
  const ServedPackage& package = state.packages.at(target.package);
  FileServing serving;
  serving.source = {.path = package.path, .bytes = nullptr, .size = package.size};
  serving.facts = {.size = package.size, .etag = "\"" + package.sha256.substr(0, 32) + "\"", .ranges = true};
  // Only the CDN endpoints take the scenario's ETag, range setting and version header; a delivery
  // request keeps the defaults.
  if (target.facts.endpoint != Endpoint::delivery) {
    const CdnEntry& cdn = state.scenario.cdn.at(target.facts.arch);
    if (cdn.etag) serving.facts.etag = *cdn.etag;
    serving.facts.ranges = cdn.ranges;
    // A version given in the scenario goes before the package's own.
    const std::optional<std::string> version = cdn.version ? *cdn.version : std::optional(package.version);
    if (version) serving.headers.emplace_back("x-ms-meta-package_version", *version);
  }
  return serving;
}

// Fills the response for a recognised endpoint. A case that breaks out of the switch, such as a
// release query with nothing configured, ends in the common 404 at the bottom.
int answer(const ServedState& state, const Target& target, const httplib::Request& req, httplib::Response& res,
           const Effects& effects, const StopSignal& stop) {
  switch (target.facts.endpoint) {
    case Endpoint::cdn_head:
    case Endpoint::cdn_get:
    case Endpoint::delivery:
      return answer_file(req, res, package_serving(state, target), effects, stop);
    case Endpoint::cdn_license: {
      // Copied into shared ownership, so the bytes do not depend on how long the state snapshot
      // lives.
      auto bytes = std::make_shared<const std::string>(*state.license);
      FileServing serving{.source = {.path = std::nullopt, .bytes = bytes, .size = bytes->size()},
                          .facts = {.size = bytes->size(), .etag = "\"" + sha256_hex(*bytes).substr(0, 32) + "\"", .ranges = true},
                          .content_type = "application/xml",
                          .headers = {}};
      return answer_file(req, res, serving, effects, stop);
    }
    case Endpoint::catalog:
      // Either the built-in product id or the scenario's is accepted, ignoring ASCII case.
      if (!equals_ascii_ci(target.product_id, k_store_product_id) && !equals_ascii_ci(target.product_id, state.scenario.store.product_id)) {
        answer_not_found(res, "product not found");
      } else {
        answer_json(res, catalog_document(state), effects);
      }
      return res.status;
    case Endpoint::content_select:
      if (auto document = select_document(state, target.content_id)) {
        answer_json(res, std::move(*document), effects);
      } else {
        answer_not_found(res, "content not found");
      }
      return res.status;
    case Endpoint::content_files:
      if (auto document = file_list_document(state, target.content_id, target.version)) {
        answer_json(res, std::move(*document), effects);
      } else {
        answer_not_found(res, "content version not found");
      }
      return res.status;
    case Endpoint::releases_latest:
      if (!state.scenario.releases.latest) break;
      answer_json(res, *state.scenario.releases.latest, effects);
      return res.status;
    case Endpoint::repo_latest:
      if (!state.scenario.releases.tag) break;
      res.status = 302;
      res.set_header("Location", repo_tag_url(*state.scenario.releases.tag));
      return res.status;
    case Endpoint::repo_file:
      if (auto found = state.release_files.find(target.release_file); found != state.release_files.end()) {
        const ServedReleaseFile& file = found->second;
        FileServing serving{.source = {.path = file.path, .bytes = file.bytes, .size = file.size},
                            .facts = {.size = file.size, .etag = std::nullopt, .ranges = true},
                            .content_type = "application/octet-stream",
                            .headers = {}};
        return answer_file(req, res, serving, effects, stop);
      }
      break;
    case Endpoint::other:
      break;
  }
  answer_not_found(res, "nothing here");
  return res.status;
}

// The server name is logged apart from the host, so a request whose Host header disagrees with its
// TLS name can be spotted.
RequestRecord record_of(const WorldCore& core, const std::string& host, const httplib::Request& req, const Target& target) {
  RequestRecord record;
  record.host = host;
  if (req.ssl) {
    if (const char* sni = SSL_get_servername(req.ssl, TLSEXT_NAMETYPE_host_name)) record.sni = sni;
  }
  record.method = req.method;
  record.target = req.target;
  record.endpoint = std::string(endpoint_name(target.facts.endpoint));
  // Only headers that are present are stored, which keeps an absent header distinct from an empty
  // one.
  for (const char* name : {"Range", "If-Range", "If-None-Match", "User-Agent", "Content-Type", "Accept"}) {
    if (req.has_header(name)) record.headers[name] = req.get_header_value(name);
  }
  record.body = req.body.substr(0, k_logged_body);
  // A steady clock is used, so changes to the system time cannot reorder the log times.
  record.t_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - core.started).count();
  return record;
}

}  // namespace

void handle_request(WorldCore& core, const httplib::Request& req, httplib::Response& res) {
  // The library parsed the Range header too; left in place it would cut the body again.
  const_cast<httplib::Request&>(req).ranges.clear();
  const std::shared_ptr<const ServedState> state = core.current();
  const std::string host = host_of(req);
  const Target target = classify(*state, host, req);
  // A request that matches no endpoint does not reach the fault rules and gets the plain 404.
  const Effects effects = target.facts.endpoint == Endpoint::other ? Effects{} : core.faults.effects_for(target.facts);
  // Taken before any delay, so the logged time is near the arrival and not the end of the wait.
  RequestRecord record = record_of(core, host, req, target);

  // When the wait completes, this condition is false and the chain goes on, so a delay combines
  // with the first effect that applies below: 500 ms with status 500 waits and then answers 500.
  // When the wait is broken off, the connection is closed instead.
  if (effects.delay_ms > 0 && !core.stop.wait_for(std::chrono::milliseconds(effects.delay_ms))) {
    close_connection(req.ssl);
    res.status = 503;
  } else if (effects.close) {
    close_connection(req.ssl);
    res.status = 503;
    // Zero marks a connection cut on purpose; the check before the log call keeps the response's
    // 503 from replacing it.
    record.status = 0;
  } else if (effects.status) {
    res.status = *effects.status;
    res.set_content(effects.status_body, "text/plain");
  } else if (effects.location) {
    res.status = effects.redirect_status;
    res.set_header("Location", *effects.location);
  } else if (effects.body) {
    res.status = 200;
    res.set_content(*effects.body, effects.body_type);
  } else {
    answer(*state, target, req, res, effects, core.stop);
  }
  // Runs after every branch, so these changes also reach fault answers and can replace or remove a
  // header set above, such as Location.
  for (const auto& [name, value] : effects.headers) replace_header(res, name, value);
  if (!effects.close) record.status = res.status;
  core.log.add(std::move(record));
}

void complete_library_error(WorldCore& core, const httplib::Request& req, httplib::Response& res) {
  const_cast<httplib::Request&>(req).ranges.clear();
  if (res.status != 416 || res.has_header("Content-Range")) return;
  const auto state = core.current();
  const Target target = classify(*state, host_of(req), req);
  std::optional<std::uint64_t> size;
  if (!target.package.empty()) size = state->packages.at(target.package).size;
  if (target.facts.endpoint == Endpoint::cdn_license) size = state->license->size();
  if (size) res.set_header("Content-Range", fmt::format("bytes */{}", *size));
}

}  // namespace qn::world
