#include "platform/named_objects.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

using namespace std::chrono_literals;

TEST(NamedMutex, ASecondCreateSeesTheFirstUntilItIsReleased) {
  test::SimMachine machine;
  machine.enter();
  auto first = open_named_mutex("test-mutex");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->outcome, MutexOutcome::created);
  auto second = open_named_mutex("test-mutex");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->outcome, MutexOutcome::already_exists);
  EXPECT_EQ(second->mutex, nullptr);
  first->mutex.reset();
  auto third = open_named_mutex("test-mutex");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->outcome, MutexOutcome::created);
}

TEST(NamedMutex, SeparateSimulatedMachinesAreSeparateSessions) {
  test::SimMachine one;
  one.enter();
  auto held = open_named_mutex("shared-name");
  ASSERT_TRUE(held && held->outcome == MutexOutcome::created);
  test::SimMachine two;
  two.enter();
  auto other = open_named_mutex("shared-name");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->outcome, MutexOutcome::created);
}

// Collects hand-overs that the listener thread delivers.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<SecondStart> starts;

  SecondStartCallback callback() {
    return [this](SecondStart start) {
      std::lock_guard lock(mutex);
      starts.push_back(std::move(start));
      arrived.notify_all();
    };
  }
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 5s, [&] { return starts.size() >= count; });
  }
};

TEST(SingleInstance, ASecondStartHandsItsArgumentsAndFolderOver) {
  test::SimMachine machine;
  machine.enter();
  Inbox inbox;
  auto first = acquire_single_instance("app.id", "app.id-sim", {{}, "/"}, inbox.callback());
  ASSERT_TRUE(first);
  ASSERT_EQ(first->role, InstanceRole::primary);

  const SecondStart self{{"--pkg-dir=/tmp/x y", "ünï"}, "/home/u"};
  auto second = acquire_single_instance("app.id", "app.id-sim", self, [](SecondStart) { FAIL(); });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->role, InstanceRole::handed_over);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.starts[0].args, self.args);
  EXPECT_EQ(inbox.starts[0].cwd, self.cwd);
}

TEST(SingleInstance, HeldMutexWithoutListenerMeansNobodyTakesTheHandOver) {
  test::SimMachine machine;
  machine.enter();
  auto headless_run = open_named_mutex("app.id-sim");
  ASSERT_TRUE(headless_run && headless_run->outcome == MutexOutcome::created);
  auto start = acquire_single_instance("app.id", "app.id-sim", {{}, "/"}, [](SecondStart) { FAIL(); });
  ASSERT_TRUE(start);
  EXPECT_EQ(start->role, InstanceRole::nobody_listening);
}

TEST(SingleInstance, OversizedOrMalformedHandOversAreDropped) {
  test::SimMachine machine;
  machine.enter();
  Inbox inbox;
  auto first = acquire_single_instance("app.id", "app.id-sim", {{}, "/"}, inbox.callback());
  ASSERT_TRUE(first && first->role == InstanceRole::primary);

  // A second start whose arguments pass the cap is refused: the first never sees it.
  SecondStart huge{{std::string(70 * 1024, 'x')}, "/"};
  auto refused = acquire_single_instance("app.id", "app.id-sim", huge, [](SecondStart) {});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->role, InstanceRole::nobody_listening);

  // The listener keeps serving after a refusal.
  auto accepted = acquire_single_instance("app.id", "app.id-sim", {{"--ok"}, "/"}, [](SecondStart) {});
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->role, InstanceRole::handed_over);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.starts.size(), 1u);
  EXPECT_EQ(inbox.starts[0].args, std::vector<std::string>{"--ok"});
}

}  // namespace
}  // namespace qn::platform
