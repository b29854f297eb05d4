#pragma once
// The settings writer with a step between the flush and the rename. Only tests use it, to
// stop a writer at the one moment a crash must not lose the old file; the product calls
// update_settings.
#include <functional>

#include "core/settings_store.hpp"

namespace qn::detail {

Result<void> update_settings_with_hook(App& app, const SettingsChange& change,
                                       const std::function<void()>& before_rename);

}  // namespace qn::detail
