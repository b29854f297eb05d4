#pragma once
// What the maintenance pages show of one architecture's cached package: its size, the bytes of
// an unfinished download, its version and whether a newer one is known to be out.
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/arch.hpp"

namespace qn::upkeep {

// True for a regular file judged by its own attributes: a folder, a link or junction, a
// device, pipe or socket, and a path whose attributes cannot be read are not.
bool is_regular_file(const std::filesystem::path& path);

// True when `remote` is newer than `cached`, false when it is the same or older, nothing when
// either is missing or the two cannot be compared. The Store's version counts when it is the
// newer of the two remote ones, else the CDN's.
std::optional<bool> is_newer_known(std::optional<std::string_view> cached, std::optional<std::string_view> cdn,
                                   std::optional<std::string_view> store);

// {arch, bytes, file, partial, saved, stale, version} (keys sorted). Never fails: anything
// unreadable gives 0 or null. `stale` comes from the sources' cached answers only; no request
// leaves the machine.
nlohmann::json build_cache_entry(const std::filesystem::path& pkg_dir, Arch arch);

}  // namespace qn::upkeep
