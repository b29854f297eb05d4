#pragma once
// One request to the world: which service and endpoint it is for (by Host header, else SNI,
// and path), the faults that hit it, and the answer of that service.
#include <httplib.h>

#include "world_core.hpp"

namespace qn::world {

void handle_request(WorldCore& core, const httplib::Request& req, httplib::Response& res);

// For answers the library makes itself (a Range header it cannot parse): a 416 names the size.
void complete_library_error(WorldCore& core, const httplib::Request& req, httplib::Response& res);

}  // namespace qn::world
