/*
 * Seeds the process's shared choices from the startup options and lets other code read or replace
 * them through the App. Each helper looks the AppCtx up anew and treats a missing one as no value.
 */
#include "core/app_ctx.hpp"

#include "core/app.hpp"

namespace qn {
namespace {

std::optional<std::filesystem::path> as_path(const std::optional<std::string>& text) {
  // An absent option stays nullopt and does not become an empty path.
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

}  // namespace

// Only builds the context; the helpers below find it once it is registered through App::manage.
std::shared_ptr<AppCtx> AppCtx::from_options(const StartupOptions& options) {
  auto ctx = std::make_shared<AppCtx>();
  ctx->resume.set(options.resume);
  ctx->pkg_dir.set(as_path(options.pkg_dir));
  ctx->data_dir.set(as_path(options.data_dir));
  ctx->local_msix.set(as_path(options.local_msix));
  return ctx;
}

std::optional<std::filesystem::path> read_data_dir_override(App& app) {
  auto* ctx = app.state<AppCtx>();
  return ctx ? ctx->data_dir.get() : std::nullopt;
}

std::optional<std::filesystem::path> read_local_msix(App& app) {
  auto* ctx = app.state<AppCtx>();
  return ctx ? ctx->local_msix.get() : std::nullopt;
}

void store_local_msix(App& app, std::optional<std::filesystem::path> path) {
  if (auto* ctx = app.state<AppCtx>()) ctx->local_msix.set(std::move(path));
}

}  // namespace qn
