#pragma once
// The end of every successful transfer: the Microsoft Store's size and digest check, the part
// file renamed into place and the companions rewritten.
#include <filesystem>
#include <optional>

#include "core/cmd_error.hpp"
#include "sources/store_delivery.hpp"

namespace qn::download {

// `store` is the delivery record when the file came from the Store. A Store file of the wrong
// size or digest is deleted with its companions before HASH_MISMATCH is returned. Once the
// rename succeeded the download counts as finished, whatever happens to the companions.
Result<void> finalize_download(const std::filesystem::path& package, const std::optional<sources::StoreDownload>& store);

}  // namespace qn::download
