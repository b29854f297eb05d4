#include "core/run_paths.hpp"

#include "core/app_handle.hpp"
#include "core/path_text.hpp"
#include "platform/env.hpp"
#include "platform/system_facts.hpp"

namespace qn {
namespace {

std::optional<std::filesystem::path> as_path(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::filesystem::path(*text);
}

}  // namespace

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

bool is_cross_account_admin(App& app) {
  if (!platform::is_user_an_admin()) return false;
  auto started_by = read_data_dir_override(app);
  if (!started_by) return false;
  auto own = platform::get_env("LOCALAPPDATA");
  if (!own) return false;
  // Path text that is not valid Unicode is compared with its bad bytes replaced.
  const std::string started_key = normalize_path_key(started_by->string());
  const std::string own_key = normalize_path_key(*own);
  if (started_key.empty() || own_key.empty()) return false;
  return started_key != own_key;
}

}  // namespace qn
