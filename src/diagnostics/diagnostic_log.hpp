#pragma once
// The diagnostic log as the interface shows it: a fixed summary header with the facts a
// supporter asks for first, then the log with personal paths redacted.
#include <cstdint>
#include <optional>
#include <string>

#include "core/cmd_error.hpp"

namespace qn {
class App;
struct LogState;
}

namespace qn::diagnostics {

// At most this much of installer.log is read.
inline constexpr std::uint64_t k_log_view_bytes = 200'000;

// The file's tail unless only this session is asked for or the file has nothing to show; then
// this session's text (empty without a log state).
std::string read_log_for_summary(bool current_only, LogState* state, App& app);

// The five header lines, each ended by a line feed.
std::string diagnostic_summary_header(App& app);

// The get_last_log command: the header and the redacted log; the empty text when the history
// is asked for and there is none. It never fails.
Result<std::string> get_last_log_body(App& app, std::optional<bool> current_only);

}  // namespace qn::diagnostics
