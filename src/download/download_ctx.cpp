#include "download/download_ctx.hpp"

#include "core/app_handle.hpp"
#include "core/log_writer.hpp"

namespace qn::download {

const std::string& TransferSource::url() const {
  if (const auto* record = store()) return record->url;
  return std::get<std::string>(value);
}

DownloadCtx make_download_ctx(App& app, DownloadState& state) {
  DownloadCtx ctx(state);
  App* handle = &app;
  ctx.progress = [handle](const DownloadProgress& progress) { emit_download_progress(*handle, progress); };
  ctx.status = [handle](const DownloadStatus& status) { emit_download_status(*handle, status); };
  ctx.log = [handle](std::string_view text) { write_log_line(*handle, text); };
  return ctx;
}

}  // namespace qn::download
