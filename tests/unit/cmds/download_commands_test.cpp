#include "cmds/download_commands.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "awaited_command.hpp"
#include "core/run_paths.hpp"
#include "core/settings_store.hpp"
#include "sources/source_resolution.hpp"
#include "unit/download/download_world.hpp"

namespace qn::cmds {
namespace {

using namespace std::chrono_literals;

TEST(StartDownload, ACompletePackageIsAnsweredFromTheCacheWithoutAWorker) {
  sources::invalidate_arch_caches("x64");  // answers of earlier tests in this process
  test::DownloadWorld world;
  // No source answers, so the complete package counts as current.
  world.change_faults([](test::ServerFaults& faults) {
    faults.status_for = [](const test::ServedRequest&, int) -> std::optional<int> { return 503; };
  });
  world.start();
  test::write_file(world.package(), std::string(1234, 'p'));
  const std::filesystem::path chosen = world.package_dir() / "chosen.msix";
  world.app().state<AppCtx>()->local_msix.set(chosen);

  const test::Answer answer = test::run_command(world.app(), start_download, "start_download", {{"mode", "quick"}});
  ASSERT_TRUE(answer.ok) << answer.value.dump();
  EXPECT_EQ(answer.value.dump(),
            nlohmann::ordered_json({{"url", world.cdn_url()},
                                    {"dest", world.package().string()},
                                    {"source", "ostrel"},
                                    {"source_label", "Ostrel CDN"},
                                    {"resumed_from", 1234},
                                    {"total", 1234},
                                    {"complete", true}})
                .dump());
  EXPECT_FALSE(world.state().busy);

  // Recorded as a normal start is: the pending record, and the chosen package forgotten.
  const nlohmann::json pending = load_settings(world.app()).value("pending", nlohmann::json());
  ASSERT_TRUE(pending.is_object()) << pending.dump();
  EXPECT_EQ(pending["arch"], "x64");
  EXPECT_EQ(pending["mode"], "quick");
  EXPECT_EQ(pending["phase"], "download");
  EXPECT_FALSE(world.app().state<AppCtx>()->local_msix.get());

  // No worker: nothing more is fetched and no event follows.
  const std::size_t gets = world.gets().size();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(world.shell().events().empty());
  EXPECT_EQ(world.gets().size(), gets);
  EXPECT_EQ(test::read_file(world.package()), std::string(1234, 'p'));
}

}  // namespace
}  // namespace qn::cmds
