#pragma once
// Files dragged over the window, as notices for the page. GTK reports a drop as a leave
// followed at once by the drop, so a leave is held until the window's loop is idle again and
// dropped when a drop came in between.
#include <optional>
#include <string>
#include <vector>

namespace qn::shell {

enum class DragEvent { enter, over, drop, leave };

struct DragNotice {
  DragEvent event;
  std::vector<std::string> paths;  // for a drop only
};

// The page's event name of a notice.
const char* drag_event_name(DragEvent event);

class DragTracker {
 public:
  // A motion over the window: enter for the first, over afterwards.
  DragNotice on_motion();
  // Returns true when the caller should come back with on_idle_after_leave once its loop is idle.
  bool on_leave();
  // The drop itself: the pending leave is forgotten; the paths follow with on_drop_data.
  void on_drop();
  // The dropped data arrived: a drop notice when it belongs to a drop.
  std::optional<DragNotice> on_drop_data(std::vector<std::string> paths);
  // The leave, unless a drop came since.
  std::optional<DragNotice> on_idle_after_leave();

 private:
  bool inside_ = false;
  bool leave_pending_ = false;
  bool dropping_ = false;
};

}  // namespace qn::shell
