#include "install/sideloading_retry.hpp"

#include "core/log_writer.hpp"
#include "core/try.hpp"
#include "install/appx_policy.hpp"
#include "install/deploy_services_repair.hpp"
#include "platform/system_facts.hpp"

namespace qn::install {

bool local_sideloading_blocks(const CmdError& error) {
  if (error.code != k_sideloading_refused) return false;
  const AppxPolicyState policy = read_appx_policy_state();
  return !policy.gpo.has_value() && policy.unlock == 0u;
}

Result<void> unlock_sideloading_for_retry(App& app, bool allow_repair) {
  if (!platform::is_user_an_admin()) return std::unexpected(cli_elevation_error());
  if (!allow_repair) return std::unexpected(repair_required_error());
  QN_TRY(enable_sideloading());
  write_log_line(app, "[install] enabled local sideloading after 0x80073CFF, retrying once");
  return {};
}

}  // namespace qn::install
