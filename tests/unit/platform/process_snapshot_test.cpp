#include "platform/process_snapshot.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

TEST(ProcessSnapshot, ListsTheMachinesProcessesWithWhatCanBeRead) {
  test::SimMachine m;
  m.enter();
  m.winsim({"process-add", "4242", "C:\\Apps\\a.exe", "2"});
  m.winsim({"process-add", "4243", "C:\\Apps\\b.exe"});
  m.winsim({"put", "processes.json", "/processes/3/access_denied", "true"});
  auto entries = snapshot_processes();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].pid, 4u);
  EXPECT_EQ((*entries)[1].image_path, "C:\\Windows\\explorer.exe");
  EXPECT_EQ((*entries)[2].pid, 4242u);
  EXPECT_EQ((*entries)[2].image_path, "C:\\Apps\\a.exe");
  EXPECT_EQ((*entries)[2].session_id, 2u);
  EXPECT_EQ((*entries)[3].image_path, std::nullopt) << "a process that cannot be opened shows no path";
  EXPECT_EQ(current_session_id(), 1u);
}

TEST(ProcessSnapshot, ASnapshotThatCannotBeTakenIsNothing) {
  test::SimMachine m;
  m.enter();
  m.winsim({"put", "processes.json", "/snapshot_fails", "true"});
  EXPECT_FALSE(snapshot_processes());
  ::unsetenv("QNSIM_ROOT");
  EXPECT_FALSE(snapshot_processes()) << "this machine has no Windows process table";
}

}  // namespace
}  // namespace qn::platform
