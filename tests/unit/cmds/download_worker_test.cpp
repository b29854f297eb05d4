/*
 * Runs the download worker against a local test server and checks how each of its three endings,
 * failure, success and pause, is reported. A test sets the server's faults, starts it, and calls
 * run_worker, which prepares a job and runs it on its own thread to the end. The ending is then
 * read from three places: the shell's events, the log file and the saved history, where only a
 * failure leaves an entry.
 */
#include "cmds/download_worker.hpp"

#include <chrono>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/log_writer.hpp"
#include "core/settings_store.hpp"
#include "download/prepare_download.hpp"
#include "sources/source_resolution.hpp"
#include "unit/download/download_world.hpp"

namespace qn::cmds {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::size_t k_size = 300 * 1024;

class DownloadWorker : public ::testing::Test {
 protected:
  DownloadWorker() {
    // The answers earlier tests left in the process's source caches are not this server's.
    sources::invalidate_arch_caches("x64");
    world.set_file(test::pattern_bytes(k_size), "\"e1\"");
  }

  // Runs the worker on a thread of its own, as the command does, and waits (bounded) for it.
  // `while_running` is called once the worker has started.
  void run_worker(const std::function<void()>& while_running = [] {}) {
    auto job = download::prepare_download(world.app(), "x64");
    ASSERT_TRUE(job) << job.error().hint;
    std::promise<void> ended;
    auto done = ended.get_future();
    // The thread holds ended by reference, so run_worker must not return before the join. A failed
    // ASSERT inside while_running leaves only that callback, so the wait and the join still
    // happen.
    std::thread worker([job = std::move(*job), &ended]() mutable {
      run_download_worker(std::move(job));
      ended.set_value();
    });
    while_running();
    const bool finished = done.wait_for(60s) == std::future_status::ready;
    if (!finished) world.release();  // a held server lets the worker end before the join
    worker.join();
    // Asserted only after the join: leaving earlier would destroy a joinable thread, which
    // terminates the whole process.
    ASSERT_TRUE(finished) << "the worker never ended";
  }

  // The events that end a download, with their payloads as sent.
  std::vector<std::string> final_events() {
    // Other events are left out, so comparing the result with a one-element list proves that
    // exactly one ending was sent.
    std::vector<std::string> found;
    for (const auto& event : world.shell().events()) {
      if (event.name == "download-done" || event.name == "download-paused" || event.name == "download-error") {
        found.push_back(event.name + " " + event.payload);
      }
    }
    return found;
  }

  std::string log_text() {
    const auto path = installer_log_path(world.app());
    return path ? test::read_file(*path) : std::string();
  }

  // A missing history reads as an empty array, so the tests that expect no entry need not care
  // whether the key was ever written.
  nlohmann::json history() { return load_settings(world.app()).value("history", nlohmann::json::array()); }

  test::DownloadWorld world;
};

TEST_F(DownloadWorker, AFailureIsKeptInTheHistoryLoggedAndSentInItsOwnOrder) {
  world.change_faults([](test::ServerFaults& faults) {
    faults.status_for = [](const test::ServedRequest&, int) -> std::optional<int> { return 404; };
  });
  world.start();
  run_worker();

  const std::string hint =
      "Unable to reach the official CDN (HTTP 404). Check the network or proxy and retry. Valid checkpoints will be reused.";
  // The payload is compared as text, so the order code, message, hint is part of the check.
  EXPECT_EQ(final_events(), std::vector<std::string>{R"(download-error {"code":"NETWORK_ERROR","message":"Network connection failed","hint":")" +
                                                     hint + "\"}"});
  EXPECT_THAT(log_text(), HasSubstr("[download] error: [NETWORK_ERROR] Network connection failed " + hint + "\n"));
  const nlohmann::json entries = history();
  ASSERT_EQ(entries.size(), 1u) << entries.dump();
  EXPECT_EQ(entries[0]["source"], "download");
  EXPECT_EQ(entries[0]["status"], "failed");
  EXPECT_EQ(entries[0]["code"], "NETWORK_ERROR");
  EXPECT_TRUE(entries[0]["version"].is_null());
  EXPECT_FALSE(world.state().busy);
}

TEST_F(DownloadWorker, ASuccessIsLoggedAndSentWithItsSizeButNotKept) {
  world.start();
  run_worker();
  // k_size is 300 * 1024, so the total sent and the size logged are both 307200.
  EXPECT_EQ(final_events(), std::vector<std::string>{"download-done {\"total\":" + std::to_string(k_size) + "}"});
  EXPECT_THAT(log_text(), HasSubstr("[download] done, " + std::to_string(k_size) + " bytes\n"));
  EXPECT_EQ(history(), nlohmann::json::array());
  EXPECT_EQ(test::read_file(world.package()), world.body());
}

TEST_F(DownloadWorker, APauseIsLoggedAndSentEmptyButNotKept) {
  // The sources are never answered, so the pause lands while the download is under way.
  world.change_faults([](test::ServerFaults& faults) { faults.hold_head = true; });
  world.start();
  run_worker([this] {
    // Waits up to 1000 times 10 ms, about ten seconds, until the server holds a request. A pause
    // requested earlier could land before the worker had asked for anything.
    for (int i = 0; i < 1000 && world.held() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GT(world.held(), 0) << "no request reached the server";
    download::request_pause(world.state());
  });
  // On a normal run the worker has ended while the server still held its request, so the pause did
  // not depend on an answer. The request is let go only now.
  world.release();
  EXPECT_EQ(final_events(), std::vector<std::string>{"download-paused {}"});
  EXPECT_THAT(log_text(), HasSubstr("[download] paused by user\n"));
  EXPECT_THAT(log_text(), Not(HasSubstr("[download] error")));
  EXPECT_EQ(history(), nlohmann::json::array());
}

}  // namespace
}  // namespace qn::cmds
