#pragma once
// The steps of one transfer attempt fail with the outcome that ends the attempt, so a
// transfer reads as its list of steps with QN_TRY. These adapt the engine's other error forms
// to it: a step that cannot go on for a reason of its own (a stop, a failed save or
// finalisation) ends the attempt as Fatal.
#include <expected>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/cmd_error.hpp"
#include "download/companion_files.hpp"
#include "download/download_ctx.hpp"
#include "download/download_state.hpp"
#include "platform/file.hpp"

namespace qn::download {

template <class T>
using AttemptStep = std::expected<T, AttemptOutcome>;

// A failed step ends the attempt as Fatal with the error `to_error` makes of its failure.
template <class T, class E, class ToError>
AttemptStep<T> fatal_on_failure(std::expected<T, E> result, ToError to_error) {
  if (!result) return std::unexpected(AttemptOutcome::fatal(to_error(std::move(result).error())));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(result).value();
  }
}

// A failed step ends the attempt as Fatal with its own error.
template <class T>
AttemptStep<T> as_fatal(Result<T> result) {
  return fatal_on_failure(std::move(result), [](CmdError error) { return error; });
}

// The stop check of the attempt steps: the stop ends the attempt as Fatal once `cancel` is set.
inline AttemptStep<void> ensure_attempt_not_stopped(const DownloadState& state) {
  return as_fatal(ensure_not_stopped(state));
}

// A failed write of the part file's state (flush, companions, segments.json) ends the attempt
// as Fatal with the save error.
template <class T>
AttemptStep<T> as_save_step(platform::OsResult<T> result) {
  return fatal_on_failure(std::move(result), [](const std::error_code& error) { return make_save_error(error); });
}

}  // namespace qn::download
