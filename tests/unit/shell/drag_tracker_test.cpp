#include "shell/drag_tracker.hpp"

#include <gtest/gtest.h>

namespace qn::shell {
namespace {

TEST(DragTracker, EnterThenOverThenAHeldLeave) {
  DragTracker tracker;
  EXPECT_EQ(tracker.on_motion().event, DragEvent::enter);
  EXPECT_EQ(tracker.on_motion().event, DragEvent::over);
  ASSERT_TRUE(tracker.on_leave());
  auto leave = tracker.on_idle_after_leave();
  ASSERT_TRUE(leave);
  EXPECT_EQ(leave->event, DragEvent::leave);
  // A new drag enters again.
  EXPECT_EQ(tracker.on_motion().event, DragEvent::enter);
}

TEST(DragTracker, TheLeaveBeforeADropIsSuppressed) {
  DragTracker tracker;
  tracker.on_motion();
  ASSERT_TRUE(tracker.on_leave());
  tracker.on_drop();
  EXPECT_FALSE(tracker.on_idle_after_leave());
  auto drop = tracker.on_drop_data({"/home/u/Quillon.msix"});
  ASSERT_TRUE(drop);
  EXPECT_EQ(drop->event, DragEvent::drop);
  EXPECT_EQ(drop->paths, std::vector<std::string>({"/home/u/Quillon.msix"}));
}

TEST(DragTracker, DataOutsideADropAndLeavesOutsideADragSayNothing) {
  DragTracker tracker;
  EXPECT_FALSE(tracker.on_leave());
  EXPECT_FALSE(tracker.on_drop_data({"/x"}));
  tracker.on_motion();
  // The view asks for the data while the drag moves, too.
  EXPECT_FALSE(tracker.on_drop_data({"/x"}));
  // A motion after a leave within one drag keeps the drag inside.
  tracker.on_leave();
  EXPECT_EQ(tracker.on_motion().event, DragEvent::over);
  EXPECT_FALSE(tracker.on_idle_after_leave());
  EXPECT_STREQ(drag_event_name(DragEvent::drop), "shell://drag-drop");
}

}  // namespace
}  // namespace qn::shell
