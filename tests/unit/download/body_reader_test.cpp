#include "download/body_reader.hpp"

#include <memory>
#include <thread>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "download_world.hpp"
#include "platform/file.hpp"
#include "support/temp_dir.hpp"

namespace qn::download {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;

net::HttpRequest get(const std::string& url) {
  net::HttpRequest request;
  request.url = url;
  return request;
}

net::HttpClient& download_client() { return **net::shared_client(net::ClientKind::download); }

// Pauses the download after `delay` on a thread of its own.
std::thread pause_after(DownloadState& state, std::chrono::milliseconds delay) {
  return std::thread([&state, delay] {
    std::this_thread::sleep_for(delay);
    request_pause(state);
  });
}

// A target for the reader: the file at `path`, from `offset` on, with `room` bytes.
WriteTarget file_target(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t room) {
  auto file = platform::open_file(path, platform::FileOpen::read_write_create);
  EXPECT_TRUE(file);
  return {.file = std::make_shared<platform::File>(std::move(*file)), .offset = offset, .room = room};
}

// Takes pieces until the end or a failure; the bytes the reader reported written.
struct Taken {
  std::uint64_t written = 0;
  bool overrun = false;
  bool ended = false;
};

Taken take_pieces(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings) {
  Taken taken;
  for (;;) {
    auto piece = recv_piece(receiver, state, timings);
    EXPECT_TRUE(piece) << (piece ? "" : piece.error().error.hint);
    if (!piece) return taken;
    if (!*piece) {
      taken.ended = true;
      return taken;
    }
    if (std::holds_alternative<Overrun>(**piece)) {
      taken.overrun = true;
      return taken;
    }
    EXPECT_TRUE(std::holds_alternative<Written>(**piece)) << "the reader handed over bytes although it had a target";
    if (auto* written = std::get_if<Written>(&**piece)) {
      EXPECT_LE(written->length, k_body_block);
      taken.written += written->length;
    }
  }
}

TEST(BodyReader, AReaderWithATargetWritesTheBodyAtItsOffset) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(3 * 1024 * 1024 + 17), "\"e\"");
  world.start();
  test::TempDir dir;
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened) << opened.error().text;
  opened->channel->set_target(file_target(dir / "part", 5, world.body().size()));
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  const Taken taken = take_pieces(receiver, world.state(), timings);
  EXPECT_TRUE(taken.ended);
  EXPECT_EQ(taken.written, world.body().size());
  EXPECT_EQ(test::read_file(dir / "part"), std::string(5, '\0') + world.body());
}

TEST(BodyReader, AReaderNeverWritesPastItsTargetsRoom) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(1024 * 1024), "\"e\"");
  world.start();
  test::TempDir dir;
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened);
  constexpr std::uint64_t room = 300 * 1024;
  opened->channel->set_target(file_target(dir / "part", 0, room));
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  const Taken taken = take_pieces(receiver, world.state(), timings);
  EXPECT_TRUE(taken.overrun);
  EXPECT_LE(taken.written, room);
  EXPECT_EQ(test::read_file(dir / "part"), world.body().substr(0, taken.written));
}

TEST(BodyReader, TheFirstBlockComesAsBytesAndTheReaderWaitsForTheTarget) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(2 * 1024 * 1024), "\"e\"");
  world.start();
  test::TempDir dir;
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened);
  opened->channel->hold_after_first();
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  auto first = recv_chunk(receiver, world.state(), timings);
  ASSERT_TRUE(first && *first);
  // Nothing else arrives while the target is undecided.
  DownloadTimings short_wait = timings;
  short_wait.stall_limit = 300ms;
  auto held = recv_piece(receiver, world.state(), short_wait);
  ASSERT_FALSE(held);
  EXPECT_THAT(held.error().error.hint, HasSubstr("Connection stalled"));

  const std::uint64_t offset = (*first)->size();
  receiver.channel().set_target(file_target(dir / "part", offset, world.body().size() - offset));
  const Taken taken = take_pieces(receiver, world.state(), timings);
  EXPECT_TRUE(taken.ended);
  EXPECT_EQ(offset + taken.written, world.body().size());
  EXPECT_EQ(test::read_file(dir / "part").substr(offset), world.body().substr(offset));
}

TEST(BodyReader, BlocksOfAtMost256KiBInOrder) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(3 * 1024 * 1024 + 17), "\"e\"");
  world.start();
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(opened->head.status, 200);
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  std::string body;
  for (;;) {
    auto block = recv_chunk(receiver, world.state(), timings);
    ASSERT_TRUE(block) << block.error().error.hint;
    if (!*block) break;
    EXPECT_LE((*block)->size(), k_body_block);
    body += **block;
  }
  EXPECT_EQ(body, world.body());
}

TEST(BodyReader, AStalledBodyIsRetriedAfterTheStallLimit) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(1024 * 1024), "\"e\"");
  world.change_faults([](test::ServerFaults& faults) { faults.hold_at = 256 * 1024; });
  world.start();
  DownloadTimings timings;
  timings.stall_limit = 1000ms;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened) << opened.error().text;
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  std::uint64_t received = 0;
  for (;;) {
    auto block = recv_chunk(receiver, world.state(), timings);
    if (!block) {
      EXPECT_EQ(block.error().kind, AttemptKind::Retry);
      EXPECT_EQ(block.error().error.code, "NETWORK_ERROR");
      EXPECT_THAT(block.error().error.hint, HasSubstr("Connection stalled for 1s (progress saved)"));
      break;
    }
    ASSERT_TRUE(*block) << "the body ended although the server held it";
    received += (*block)->size();
  }
  EXPECT_EQ(received, 256u * 1024);
}

TEST(BodyReader, APauseWhileTheBodyIsHeldLandsWithinASlice) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(1024 * 1024), "\"e\"");
  world.change_faults([](test::ServerFaults& faults) { faults.hold_at = 0; });
  world.start();
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened);
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  std::thread pauser = pause_after(world.state(), 100ms);
  const auto start = Clock::now();
  auto block = recv_chunk(receiver, world.state(), timings);
  const auto waited = Clock::now() - start;
  pauser.join();
  ASSERT_FALSE(block);
  EXPECT_EQ(block.error().kind, AttemptKind::Fatal);
  EXPECT_EQ(block.error().error.code, "PAUSED");
  EXPECT_LT(waited, 1s);
}

TEST(BodyReader, TheHeadWaitStopsOnPauseAndGivesUpAtTheStallLimit) {
  test::DownloadWorld world;
  world.set_file("body", "\"e\"");
  world.change_faults([](test::ServerFaults& faults) { faults.hold_head = true; });
  world.start();
  DownloadTimings timings;
  std::thread pauser = pause_after(world.state(), 100ms);
  auto start = Clock::now();
  auto paused = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  auto waited = Clock::now() - start;
  pauser.join();
  ASSERT_FALSE(paused);
  EXPECT_EQ(send_failure_outcome(paused.error(), world.state(), timings).error.code, "PAUSED");
  EXPECT_LT(waited, 1s);

  world.state().cancel = false;
  timings.stall_limit = 500ms;
  start = Clock::now();
  auto stalled = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  waited = Clock::now() - start;
  ASSERT_FALSE(stalled);
  const auto outcome = send_failure_outcome(stalled.error(), world.state(), timings);
  EXPECT_EQ(outcome.kind, AttemptKind::Retry);
  EXPECT_THAT(outcome.error.hint, HasSubstr("Connection stalled for"));
  EXPECT_LT(waited, 3s);
  world.release();
}

TEST(BodyReader, AnAbandonedReaderEndsItsTransfer) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(2 * 1024 * 1024), "\"e\"");
  world.change_faults([](test::ServerFaults& faults) { faults.hold_at = 512 * 1024; });
  world.start();
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened);
  const auto channel = opened->channel;
  {
    ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
    auto first = recv_chunk(receiver, world.state(), timings);
    ASSERT_TRUE(first && *first);
  }  // the consumer gives up while the reader waits for bytes that never come
  const auto start = Clock::now();
  ChunkMessage message;
  ChunkChannel::Wait wait = ChunkChannel::Wait::timeout;
  while (wait != ChunkChannel::Wait::closed && Clock::now() - start < 5s) wait = channel->receive_for(50ms, message);
  EXPECT_EQ(wait, ChunkChannel::Wait::closed);  // the reader thread ended and dropped its connection
  EXPECT_LT(Clock::now() - start, 1500ms);
}

TEST(BodyReader, TheSpeedCapPacesBlocks) {
  test::DownloadWorld world;
  world.set_file(test::pattern_bytes(512 * 1024), "\"e\"");
  world.start();
  world.state().limit = 2 * 1024 * 1024;
  const DownloadTimings timings;
  auto opened = open_response(download_client(), get(world.cdn_url()), world.state(), timings);
  ASSERT_TRUE(opened);
  ChunkReceiver receiver = spawn_body_reader(std::move(*opened));
  const auto start = Clock::now();
  std::uint64_t received = 0;
  for (;;) {
    auto block = recv_chunk(receiver, world.state(), timings);
    ASSERT_TRUE(block);
    if (!*block) break;
    received += (*block)->size();
  }
  EXPECT_EQ(received, 512u * 1024);
  std::lock_guard lock(world.state().limiter_mutex);
  ASSERT_TRUE(world.state().limiter);
  EXPECT_GE(*world.state().limiter - start, 250ms);  // half a megabyte at 2 MiB/s
}

}  // namespace
}  // namespace qn::download
