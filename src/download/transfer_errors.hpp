#pragma once
// The error records of a transfer. Each is a NETWORK_ERROR (retried) or an IO_ERROR (fatal);
// which outcome carries it is decided where the failure happens.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "core/cmd_error.hpp"

namespace qn::download {

CmdError make_network_error(std::string_view client_failure);
CmdError make_empty_response_error();
CmdError make_open_part_error(const std::error_code& failure);
CmdError make_write_error(const std::error_code& failure);

// NETWORK_ERROR "HTTP {status}" and its Store and probe forms.
CmdError http_status_error(long status);
CmdError store_http_status_error(long status);
CmdError store_probe_status_error(long status);
CmdError head_status_error(long status);

CmdError stalled_error(std::chrono::milliseconds limit);
CmdError interrupted_error(std::string_view failure);
CmdError closed_early_error(std::uint64_t done, std::uint64_t expected);
CmdError segment_closed_early_error(std::uint64_t cursor, std::uint64_t end);
CmdError segmented_incomplete_error(std::uint64_t done, std::uint64_t size);

// STORE_BAD_SIZE "Microsoft Store delivery size mismatch", hint "expected {}, got {}".
CmdError store_bad_size_error(std::uint64_t expected, std::uint64_t got);

// The statuses worth another attempt: 408, 429 and 500 to 599.
bool is_retried_status(long status);

}  // namespace qn::download
