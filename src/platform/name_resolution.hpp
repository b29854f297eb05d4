#pragma once
// The system's name resolution.
#include <cstdint>
#include <string_view>

namespace qn::platform {

// Whether the system resolver (getaddrinfo) gives at least one address for the host and port.
// It blocks for as long as the resolver takes; callers that must not wait run it on a thread
// of its own.
bool resolve_host(std::string_view host, std::uint16_t port);

}  // namespace qn::platform
