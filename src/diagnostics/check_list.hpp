#pragma once
// The environment check list: six items in the full run (os, arch, disk, appx, net, admin),
// four in the download-only run (os, arch, disk, net). Nothing here fails as a whole; every
// problem is an item's status.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"
#include "diagnostics/check_item.hpp"

namespace qn {
class App;
}

namespace qn::diagnostics {

// `arch` is x64 or arm64 (from parse_arch) or the processor's own x86_64 or aarch64. The
// network probes run on a thread of their own beside the other checks; in the download-only run
// they finish before the disk check, which then finds this run's CDN answer in its cache.
std::vector<EnvCheck> run_env_checks(App& app, bool download_only, std::string_view arch);

// The check_env command: the architecture argument counts only in the download-only run; an
// unknown one is BAD_ARCH before any check runs. Every item is logged.
Result<std::vector<EnvCheck>> check_env_body(App& app, std::optional<bool> download_only,
                                             std::optional<std::string> arch);

// The same as the command's reply: an array of {id, title, detail, status}.
Result<nlohmann::ordered_json> check_env_json(App& app, std::optional<bool> download_only,
                                              std::optional<std::string> arch);

}  // namespace qn::diagnostics
