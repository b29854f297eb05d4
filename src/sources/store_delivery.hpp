#pragma once
// The Store delivery lookup: a catalogue pick turned into a validated HTTPS download address
// and the exact file size, through the Store content service (SFS).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cmd_error.hpp"
#include "sources/store_catalog.hpp"

namespace qn::sources {

// The Store package's size floor: 10 MiB.
inline constexpr std::uint64_t k_store_min_size = 10485760;

struct StoreDownload {
  std::string package_full_name;
  std::string version_text;
  std::string content_id;
  std::string sha256;
  std::string arch;
  std::uint64_t max_download_size = 0;
  std::string url;          // the address that is downloaded
  std::string display_url;  // "https://{host}{path}", the only form that is logged
  std::uint64_t size = 0;

  bool operator==(const StoreDownload&) const = default;
};

// "https://{content host}/api/v2/contents/storeapps/namespaces/default/names".
std::string store_content_url();

Result<StoreDownload> resolve_store_download(std::string_view arch, std::optional<StorePackagePick> pick);

using StoreResolver = std::function<Result<StoreDownload>()>;

// The refresh of a Store download: a callable holding the architecture that runs
// resolve_store_download with it and no pick, so the catalogue is asked afresh.
StoreResolver run_store_resolution(std::string arch);

Result<StoreDownload> fetch_sfs_files(const StorePackagePick& pick);
Result<StoreDownload> select_sfs_file(std::string_view body, const StorePackagePick& pick);
CmdError sfs_send_error_text(std::string_view failure);

}  // namespace qn::sources
