#pragma once
#include "startup/start_installer.hpp"

namespace qn::shell {

// The product's layers as start-up attaches them.
const startup::StartupWiring& product_wiring();

}  // namespace qn::shell
