#pragma once
// When this process may change or export the package cache: never while a download runs, and
// not while the cache belongs to someone else's choice.
#include "core/cmd_error.hpp"

namespace qn {
class App;
}

namespace qn::upkeep {

// BUSY while a download runs, and with the same texts while this process is an administrator
// acting for another account: an elevated copy would write into a folder that user controls
// and can swap for a link meanwhile.
Result<void> ensure_export_allowed(App& app);

// As ensure_export_allowed, and BUSY as well while a local package is chosen: removing cache
// files then could take away what the user picked.
Result<void> ensure_cleanup_allowed(App& app);

}  // namespace qn::upkeep
