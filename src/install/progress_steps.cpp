#include "install/progress_steps.hpp"

#include <nlohmann/json.hpp>

#include "core/app_handle.hpp"

namespace qn::install {

nlohmann::ordered_json step_progress_json(const StepProgress& step) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["stage"] = step.stage;
  value["text"] = step.text;
  value["skipped"] = step.skipped;
  return value;
}

bool emit_progress(App& app, std::string_view event, const StepProgress& step) {
  // A step that cannot be shown must never stop the installation it reports on.
  try {
    Shell* shell = app.shell();
    if (shell == nullptr) return false;
    return shell->emit(event, step_progress_json(step));
  } catch (...) {
    return false;
  }
}

void emit_install_progress(App& app, std::uint8_t stage, std::string_view text) {
  emit_progress(app, k_install_progress_event, StepProgress{stage, std::string(text), false});
}

void emit_install_skipped(App& app, std::uint8_t stage, std::string_view text) {
  emit_progress(app, k_install_progress_event, StepProgress{stage, std::string(text), true});
}

void emit_install_step(App& app, const InstallStep& step) {
  const std::string_view text = pick(step.text);
  if (step.skipped) {
    emit_install_skipped(app, step.stage, text);
  } else {
    emit_install_progress(app, step.stage, text);
  }
}

}  // namespace qn::install
