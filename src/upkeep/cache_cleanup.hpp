#pragma once
// The clean-up actions of the maintenance pages: one group of an architecture's cached files
// goes, and with it the pending record that pointed at those files.
#include <filesystem>
#include <optional>

#include "core/arch.hpp"
#include "core/cmd_error.hpp"
#include "core/pending.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

// The record when removing that group takes away what it would resume: a download record
// when the partial group goes with a part file there, or the package group goes without one;
// a record of any other mode only with the package group. Always for its own architecture.
std::optional<Pending> match_pending(const std::optional<Pending>& pending, Arch arch, bool partial,
                                     bool part_existed);

// Sets `pending` to null only when the stored record (valid for `pkg_dir`) still equals
// `record`, under the settings lock: a record that another command or process wrote since
// survives. IO_ERROR "Unable to save settings" when the save fails.
Result<void> clear_pending_if_equal(App& app, const std::filesystem::path& pkg_dir, const Pending& record);

// The guards, the group's removal, then the matching pending record. A failed removal leaves
// the record alone.
Result<void> clean_up_cache(App& app, const std::filesystem::path& pkg_dir, Arch arch, bool partial);

}  // namespace qn::upkeep
