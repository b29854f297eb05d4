#include "shell/drag_tracker.hpp"

namespace qn::shell {

const char* drag_event_name(DragEvent event) {
  switch (event) {
    case DragEvent::enter:
      return "shell://drag-enter";
    case DragEvent::over:
      return "shell://drag-over";
    case DragEvent::drop:
      return "shell://drag-drop";
    case DragEvent::leave:
      return "shell://drag-leave";
  }
  return "shell://drag-leave";
}

DragNotice DragTracker::on_motion() {
  leave_pending_ = false;
  if (inside_) return {DragEvent::over, {}};
  inside_ = true;
  return {DragEvent::enter, {}};
}

bool DragTracker::on_leave() {
  if (!inside_) return false;
  leave_pending_ = true;
  return true;
}

void DragTracker::on_drop() {
  leave_pending_ = false;
  inside_ = false;
  dropping_ = true;
}

std::optional<DragNotice> DragTracker::on_drop_data(std::vector<std::string> paths) {
  if (!dropping_) return std::nullopt;
  dropping_ = false;
  return DragNotice{DragEvent::drop, std::move(paths)};
}

std::optional<DragNotice> DragTracker::on_idle_after_leave() {
  if (!leave_pending_) return std::nullopt;
  leave_pending_ = false;
  inside_ = false;
  return DragNotice{DragEvent::leave, {}};
}

}  // namespace qn::shell
