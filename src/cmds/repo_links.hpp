#pragma once
// The assistant's web pages that `open_repo_url` may open, by target name.
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"

namespace qn::cmds {

struct RepoLink {
  std::string url;
  // The fixed pages are logged when opened; release downloads are not.
  bool logged = false;
};

// The address of a target: "repo", "issues", "website" (by the current language),
// "releases", or "download:KIND:VERSION" for the kinds release, checksums, setup and portable
// (the last two only for a version newer than ours). BAD_URL for anything else.
Result<RepoLink> resolve_repo_link(std::string_view target);

// Three dot-separated decimal numbers, each at most 65535 and without leading zeros.
bool is_release_version(std::string_view text);

// The https opener of the core; BAD_URL for anything but https, OPEN_URL_FAILED when the
// desktop refuses it.
Result<void> open_link_in_browser(std::string_view url);

}  // namespace qn::cmds
