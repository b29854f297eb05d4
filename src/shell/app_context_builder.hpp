#pragma once
#include "core/app_context.hpp"

namespace qn::shell {

// The generated context: package facts, the configuration with its one hidden window, and
// the embedded documents.
AppContext build_app_context();

}  // namespace qn::shell
