/*
 * Drives ChunkChannel from two threads to pin down its blocking rules: a sender stalls while the
 * queue is full, a receiver waits with a time limit, and a receiver that leaves releases the other
 * side. The later tests cover delivery through a file target, which the channel hands out together
 * with a write lock. Where a thread must be blocked, the test sleeps briefly and then checks that
 * nothing has moved.
 */
#include "download/chunk_channel.hpp"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace qn::download {
namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the predicate holds.
template <class F>
bool eventually(F predicate) {
  // Bounds the wait to about two seconds (200 rounds of 10 ms); the call after the loop catches a
  // change made during the last sleep.
  for (int i = 0; i < 200; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return predicate();
}

TEST(ChunkChannel, HoldsFourBlocksAndMakesTheSenderWait) {
  ChunkChannel channel;
  std::atomic<int> sent{0};
  // The count rises only after send has returned, so a count resting at 4 means the fifth call is
  // waiting inside send.
  std::thread sender([&] {
    for (int i = 0; i < 6; ++i) {
      if (!channel.send(std::string(1, static_cast<char>('a' + i)))) return;
      ++sent;
    }
    channel.close();
  });
  ASSERT_TRUE(eventually([&] { return sent.load() == 4; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(sent.load(), 4);  // full: the fifth waits
  // Draining makes room for "e" and "f", and the loop ends once the queue is both closed and
  // empty: closing loses no queued block.
  std::string received;
  ChunkMessage message;
  while (channel.receive_for(1s, message) == ChunkChannel::Wait::message) received += std::get<std::string>(message);
  sender.join();
  EXPECT_EQ(received, "abcdef");
  EXPECT_EQ(channel.receive_for(10ms, message), ChunkChannel::Wait::closed);
}

TEST(ChunkChannel, AGoneReceiverReleasesAWaitingSender) {
  ChunkChannel channel;
  std::atomic<bool> refused{false};
  std::thread sender([&] {
    // Ten blocks exceed the four that fit and nobody receives, so the thread can end only when
    // abandon makes send return false.
    for (int i = 0; i < 10; ++i) {
      if (!channel.send(std::string("x"))) {
        refused = true;
        return;
      }
    }
  });
  ASSERT_TRUE(eventually([&] { return !refused.load(); }));
  std::this_thread::sleep_for(30ms);
  channel.abandon();
  sender.join();
  EXPECT_TRUE(refused.load());
  EXPECT_TRUE(channel.stop_requested());
}

TEST(ChunkChannel, WaitsAndTheWatchedStopFlag) {
  ChunkChannel channel;
  ChunkMessage message;
  EXPECT_EQ(channel.receive_for(20ms, message), ChunkChannel::Wait::timeout);
  std::atomic<bool> cancel{false};
  // The flag is read through the pointer on each question, so it must outlive the watch. Detaching
  // it clears the stop again: a watched stop is not remembered.
  channel.watch_stop_flag(&cancel);
  EXPECT_FALSE(channel.stop_requested());
  cancel = true;
  EXPECT_TRUE(channel.stop_requested());
  channel.watch_stop_flag(nullptr);
  EXPECT_FALSE(channel.stop_requested());
  ASSERT_TRUE(channel.send(ReadFailure{"broken"}));
  ASSERT_EQ(channel.receive_for(20ms, message), ChunkChannel::Wait::message);
  EXPECT_EQ(std::get<ReadFailure>(message).text, "broken");
}

TEST(ChunkChannel, BlocksComeBackForReuseAndGoWithTheReceiver) {
  ChunkChannel channel;
  EXPECT_TRUE(channel.take_spare().empty());
  for (int i = 0; i < 3; ++i) {
    std::string block(1000, 'x');
    block.reserve(256 * 1024);
    channel.give_back(std::move(block));
  }
  // At most two wait for reuse, each with its room kept.
  EXPECT_GE(channel.take_spare().capacity(), 256u * 1024);
  EXPECT_GE(channel.take_spare().capacity(), 256u * 1024);
  // The third block was dropped, so a fresh string comes back; its capacity need not be zero
  // because of the small-string buffer.
  EXPECT_EQ(channel.take_spare().capacity(), std::string().capacity());

  channel.give_back(std::string(1000, 'y'));
  channel.abandon();
  EXPECT_TRUE(channel.take_spare().empty());
  channel.give_back(std::string(1000, 'z'));
  EXPECT_TRUE(channel.take_spare().empty());
}

TEST(ChunkChannel, AGoneReceiverWaitsForAWriteUnderWayAndNoneFollows) {
  ChunkChannel channel;
  channel.set_target({.file = std::make_shared<platform::File>(), .offset = 0, .room = 10});
  ChunkChannel::Delivery delivery = channel.begin_delivery();
  ASSERT_FALSE(delivery.gone);
  ASSERT_NE(delivery.target, nullptr);
  std::atomic<bool> abandoned{false};
  std::thread receiver([&] {
    channel.abandon();
    abandoned = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(abandoned.load());  // the write under way ends first
  // Unlocking stands for the end of the write, and abandon can return only now.
  delivery.write_lock.unlock();
  receiver.join();
  EXPECT_TRUE(abandoned.load());
  const ChunkChannel::Delivery after = channel.begin_delivery();
  EXPECT_TRUE(after.gone);
  EXPECT_EQ(after.target, nullptr);
}

TEST(ChunkChannel, AHeldReaderDeliversItsFirstBlockThenWaitsForTheDecision) {
  ChunkChannel channel;
  channel.hold_after_first();
  // The temporary ends with this statement, and with it any lock it holds, before the reader asks
  // for its own delivery.
  EXPECT_EQ(channel.begin_delivery().target, nullptr);  // the first block goes as bytes
  std::atomic<bool> second{false};
  std::thread reader([&] {
    const ChunkChannel::Delivery delivery = channel.begin_delivery();
    second = delivery.target != nullptr;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second.load());
  channel.set_target({.file = std::make_shared<platform::File>(), .offset = 3, .room = 10});
  reader.join();
  EXPECT_TRUE(second.load());
}

}  // namespace
}  // namespace qn::download
