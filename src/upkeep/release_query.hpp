#pragma once
// Which release of the assistant is the newest, and the files of one release. The newest
// version comes from the maker's release service, else from the repository's latest-release
// redirect; the files from the repository's download folder of that version.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "net/http_client.hpp"

namespace qn::upkeep {

// The newest release version, or nothing when neither source gives one. Never logs.
std::optional<std::string> fetch_latest_release();

// The text without surrounding white space and leading v or V letters, when what remains is
// a dotted version; returned as written (2.0 stays 2.0).
std::optional<std::string> parse_release_tag(std::string_view text);

// The service's answer {"tag", "version"}: the version it names, or nothing when the body is
// unusable or names none.
std::optional<std::string> version_of_latest_answer(std::string_view body);

// The tag in a latest-release redirect's Location, read as a version.
std::optional<std::string> version_of_latest_location(std::string_view location);

// The repository's download folder of that version ("<repo>/releases/download/v<V>").
std::string release_base_url(std::string_view version);

// The file of that release as an open response whose body the caller reads and bounds; a
// failure is NETWORK_ERROR. Reads stall out after the download client's stall limit.
Result<std::unique_ptr<net::HttpStream>> open_release_file(std::string_view base_url, std::string_view name);

}  // namespace qn::upkeep
