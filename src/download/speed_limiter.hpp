#pragma once
// The shared speed cap: one deadline for every connection of the download, so the cap
// holds for all of them together.
#include <chrono>
#include <cstddef>

#include "core/cmd_error.hpp"
#include "download/download_state.hpp"

namespace qn::download {

// Moves the shared deadline on by the block's share of the cap and waits until it, in
// slices; the stop error when `cancel` is set meanwhile. Without a cap it returns at once.
// The lock is held only while the deadline is computed.
Result<void> pace_block(DownloadState& state, std::size_t length, std::chrono::milliseconds slice);

}  // namespace qn::download
