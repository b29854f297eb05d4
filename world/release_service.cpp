/*
 * Parses the releases part of a scenario and recognises the request paths that belong to it.
 * Parsing stops at the first error and returns it with the place it occurred. The repository's
 * host, page paths and tag addresses all derive from the one constant k_repo_page, so they change
 * together.
 */
#include "release_service.hpp"

#include <nlohmann/json.hpp>

#include "host_roles.hpp"
#include "json_fields.hpp"
#include "net/service_hosts.hpp"

namespace qn::world {
namespace {

using Json = nlohmann::json;

std::string repo_path() { return url_path(std::string(net::k_repo_page)); }

std::expected<ReleaseFile, std::string> parse_release_file(const Json& value, const std::string& where) {
  JsonFields fields(value, where);
  ReleaseFile file;
  file.text = fields.text("text");
  if (auto path = fields.text("file")) file.file = *path;
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  // Equal flags mean that both or neither were given, and both cases are refused, so a parsed file
  // has exactly one source.
  if (file.text.has_value() == file.file.has_value()) return std::unexpected(where + " needs one of \"text\" and \"file\"");
  return file;
}

}  // namespace

std::expected<ReleaseRecipe, std::string> parse_releases(const Json& value) {
  JsonFields fields(value, "releases");
  ReleaseRecipe recipe;
  if (const Json* latest = fields.raw("latest")) recipe.latest = *latest;
  recipe.tag = fields.text("tag");
  const Json* files = fields.raw("files");
  if (auto done = fields.finish(); !done) return std::unexpected(done.error());
  if (files && !files->is_object()) return std::unexpected("releases: \"files\" must map versions to files");
  // Stands in when "files" is absent, so the loop runs zero times. It is a named object because
  // items() refers to it throughout the loop, and because a temporary here would make the
  // conditional copy *files.
  const Json no_files = Json::object();
  for (const auto& [version, names] : (files ? *files : no_files).items()) {
    if (!names.is_object()) return std::unexpected("releases: files of " + version + " must map names to files");
    for (const auto& [name, item] : names.items()) {
      auto file = parse_release_file(item, "releases file " + version + "/" + name);
      if (!file) return std::unexpected(file.error());
      recipe.files[version][name] = std::move(*file);
    }
  }
  return recipe;
}

std::string releases_host() { return std::string(net::k_releases_host); }
std::string repo_host() { return url_host(std::string(net::k_repo_page)).value_or(""); }

bool is_latest_query(const std::string& path, const std::string& installer_param) {
  return path == "/api/latest" && installer_param == "1";
}

bool is_repo_latest_page(const std::string& path) { return path == repo_path() + "/releases/latest"; }

std::string repo_tag_url(const std::string& tag) { return std::string(net::k_repo_page) + "/releases/tag/" + tag; }

std::optional<std::pair<std::string, std::string>> release_file_of(const std::string& path) {
  // The prefix includes the "v", so a path ending in /v1.2.0/app.zip gives "1.2.0" and "app.zip".
  const std::string prefix = repo_path() + "/releases/download/v";
  if (!path.starts_with(prefix)) return std::nullopt;
  const std::string rest = path.substr(prefix.size());
  const size_t slash = rest.find('/');
  // Refuses a missing slash, an empty version and an empty name; the next check refuses deeper
  // paths.
  if (slash == std::string::npos || slash == 0 || slash + 1 == rest.size()) return std::nullopt;
  if (rest.find('/', slash + 1) != std::string::npos) return std::nullopt;
  return std::pair{rest.substr(0, slash), rest.substr(slash + 1)};
}

}  // namespace qn::world
