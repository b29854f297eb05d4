#pragma once
// The two retry drivers: one for the vendor CDN file, one for a Microsoft Store delivery file
// (which can also refresh an expired delivery address). Only they decide on retries,
// back-off, fewer connections and giving up.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "download/download_ctx.hpp"

namespace qn::download {

// A fresh delivery record for the architecture.
using StoreRefresh = std::function<Result<sources::StoreDownload>(std::string_view arch)>;

Result<std::uint64_t> download_with_retries(std::string_view url, const std::filesystem::path& package, DownloadCtx& ctx);

Result<std::uint64_t> download_from_store(const sources::StoreDownload& record, std::string_view arch,
                                          const StoreRefresh& refresh, const std::filesystem::path& package,
                                          DownloadCtx& ctx);

}  // namespace qn::download
