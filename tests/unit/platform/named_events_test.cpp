#include "platform/named_events.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(NamedEvent, AnotherProcessOpensAndSetsItAndItStaysSet) {
  test::SimMachine machine;
  machine.enter();
  auto created = create_named_event("Local\\Quillon-Installer-0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(created) << created.error();
  NamedEvent& event = **created;
  EXPECT_FALSE(event.is_set());
  EXPECT_FALSE(event.wait_for(50ms));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto opened = open_named_event("Local\\Quillon-Installer-0123456789abcdef0123456789abcdef");
    ::_exit(opened && (*opened)->set() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_TRUE(event.wait_for(1000ms));
  EXPECT_TRUE(event.wait_for(0ms)) << "a manual-reset event stays set for every waiter";
  EXPECT_TRUE(event.is_set());
}

TEST(NamedEvent, OpeningNeedsTheCreatorAndTheNameGoesWithIt) {
  test::SimMachine machine;
  machine.enter();
  const std::string name = "Local\\Quillon-Installer-ffffffffffffffffffffffffffffffff";
  EXPECT_FALSE(open_named_event(name));
  {
    auto created = create_named_event(name);
    ASSERT_TRUE(created);
    auto opened = open_named_event(name);
    ASSERT_TRUE(opened);
    EXPECT_TRUE((*opened)->set());
    EXPECT_TRUE((*created)->is_set());
  }
  EXPECT_FALSE(open_named_event(name)) << "the name is gone with its creator";
}

TEST(NamedEvent, EventsArePrivateToTheUserAndToTheSimulatedMachine) {
  test::SimMachine one;
  one.enter();
  auto created = create_named_event("Local\\private-event");
  ASSERT_TRUE(created);
  const std::string prefix = "sem.qn." + std::to_string(::getuid()) + ".";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator("/dev/shm")) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with(prefix) || file.find(".event.") == std::string::npos) continue;
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    ++seen;
  }
  EXPECT_GE(seen, 1);

  test::SimMachine two;
  two.enter();
  EXPECT_FALSE(open_named_event("Local\\private-event")) << "another simulated machine is another session";
}

}  // namespace
}  // namespace qn::platform
