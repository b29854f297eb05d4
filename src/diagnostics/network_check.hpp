#pragma once
// The `net` item: whether the vendor CDN and the Microsoft Store answer for the architecture,
// and, when neither does, whether a cached package or an unfinished download is at hand.
#include <filesystem>
#include <optional>
#include <string>

#include "core/cmd_error.hpp"
#include "diagnostics/check_item.hpp"
#include "diagnostics/run_language.hpp"
#include "sources/source_choice.hpp"

namespace qn::diagnostics {

// The item for what the two probes found.
EnvCheck describe_source_probe(const Result<sources::SourceProbe>& probe, RunLanguage lang);

// A failed item softened to a warning when a complete package is cached for `package`, or
// told that an unfinished download is kept; any other item as it came.
EnvCheck apply_offline_fallback(EnvCheck item, const std::optional<std::filesystem::path>& package, RunLanguage lang);

// The body of the network thread: the probes for the architecture text, then the fallback.
EnvCheck check_network_sources(const std::string& arch, RunLanguage lang,
                               const std::optional<std::filesystem::path>& package);

// What the list shows when the network thread ended without its item.
EnvCheck network_check_lost(RunLanguage lang);

}  // namespace qn::diagnostics
