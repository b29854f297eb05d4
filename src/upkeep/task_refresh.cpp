#include "upkeep/task_refresh.hpp"

#include <nlohmann/json.hpp>

#include "core/cmd_error.hpp"
#include "core/log_writer.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "upkeep/auto_update_state.hpp"
#include "upkeep/self_copy.hpp"
#include "upkeep/update_task.hpp"

namespace qn::upkeep {

void refresh_scheduled_task(App& app) {
  // An elevated copy working for another account never touches that account's task.
  if (is_cross_account_admin(app)) return;
  if (read_auto_update_mode(app) == "off") return;
  auto copy = refresh_self_copy(app);
  if (!copy) {
    write_log_line(app, "[auto] refresh self copy failed: " + display_cmd_error(copy.error()));
    return;
  }
  if (query_update_task()) return;
  const unsigned days = read_interval_days(load_settings(app));
  if (auto created = create_update_task(app, *copy, days); !created) {
    write_log_line(app, "[auto] re-create task failed: " + display_cmd_error(created.error()));
  }
}

}  // namespace qn::upkeep
