#pragma once
// The maker's release service and the repository's release pages: the newest version as the
// service's JSON answer and as the repository's latest-release redirect, and the files of each
// release under the repository's download folders.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qn::world {

// One release file: its text, or a file under the world's root.
struct ReleaseFile {
  std::optional<std::string> text;
  std::optional<std::filesystem::path> file;
};

struct ReleaseRecipe {
  std::optional<nlohmann::json> latest;  // the service's answer (200); none: 404
  std::optional<std::string> tag;        // the repository's latest tag (302); none: 404
  std::map<std::string, std::map<std::string, ReleaseFile>> files;  // version -> name -> file
};

std::expected<ReleaseRecipe, std::string> parse_releases(const nlohmann::json& value);

std::string releases_host();
std::string repo_host();

// "/api/latest" with the query installer=1 on the release service.
bool is_latest_query(const std::string& path, const std::string& installer_param);
// The repository's "/releases/latest" page.
bool is_repo_latest_page(const std::string& path);
// The repository's full address of the page of that tag.
std::string repo_tag_url(const std::string& tag);
// Version and file name of a path below ".../releases/download/v<V>/<NAME>"; none otherwise.
std::optional<std::pair<std::string, std::string>> release_file_of(const std::string& path);

}  // namespace qn::world
