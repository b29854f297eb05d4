/*
 * Opens a response, reads its body on a detached thread and hands it piece by piece to the
 * transfer, which is paced as it receives. Both sides share a ChunkChannel that carries blocks,
 * byte counts and failures to the receiver. When the channel has a write target, the reader writes
 * blocks to the file itself and sends only their lengths. A transfer calls open_response, then
 * spawn_body_reader, then receives until an empty optional or an outcome that ends the attempt.
 * Dropping the receiver abandons the channel and aborts the stream.
 */
#include "download/body_reader.hpp"

#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "core/try.hpp"
#include "download/attempt_steps.hpp"
#include "download/speed_limiter.hpp"
#include "download/transfer_errors.hpp"
#include "platform/file.hpp"

namespace qn::download {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::expected<OpenedResponse, net::StreamFailure> open_response(net::HttpClient& client,
                                                                    const net::HttpRequest& request,
                                                                    DownloadState& state, const DownloadTimings& timings) {
  auto channel = std::make_shared<ChunkChannel>();
  net::StreamControl control;
  // The callback holds the channel by shared_ptr, so it stays valid however long a copy of the
  // control is kept.
  control.should_stop = [channel] { return channel->stop_requested(); };
  control.slice = timings.chunk_wait_slice;
  control.head_stall_limit = timings.stall_limit;
  channel->watch_stop_flag(&state.cancel);
  auto stream = client.open(request, control);
  // The watch covers the open call alone and ends before either return: the channel goes on to a
  // detached thread, which could outlive the state that owns the flag.
  channel->watch_stop_flag(nullptr);
  if (!stream) return std::unexpected(stream.error());
  OpenedResponse response;
  response.head = (*stream)->head();
  response.stream = std::move(*stream);
  response.channel = std::move(channel);
  return response;
}

AttemptOutcome send_failure_outcome(const net::StreamFailure& failure, const DownloadState& state,
                                    const DownloadTimings& timings) {
  // The stop is tested before the kind of failure, because a stop can surface as any broken
  // connection, and a retry would carry on a download that was told to end.
  if (state.cancel.load() || failure.kind == net::StreamFailureKind::stopped) {
    return AttemptOutcome::fatal(make_stop_error(state));
  }
  if (failure.kind == net::StreamFailureKind::stalled) return AttemptOutcome::retry(stalled_error(timings.stall_limit));
  return AttemptOutcome::retry(make_network_error(failure.text));
}

ChunkReceiver::~ChunkReceiver() { let_go(); }

// The exchange leaves the other receiver without an abort handle, so its destructor cannot abort
// the stream that now belongs to this one.
ChunkReceiver::ChunkReceiver(ChunkReceiver&& other) noexcept
    : channel_(std::move(other.channel_)), abort_(std::exchange(other.abort_, nullptr)) {}

ChunkReceiver& ChunkReceiver::operator=(ChunkReceiver&& other) noexcept {
  if (this != &other) {
    // The old stream is let go before the members are overwritten; otherwise its abort handle
    // would be lost and its reader could go on unheard.
    let_go();
    channel_ = std::move(other.channel_);
    abort_ = std::move(other.abort_);
  }
  return *this;
}

void ChunkReceiver::let_go() {
  // The channel is given up before the abort, so a reader woken by the abort meets a channel
  // already abandoned. Both members are cleared afterwards, which makes a second call do nothing.
  if (channel_) channel_->abandon();
  if (abort_) abort_();
  channel_.reset();
  abort_ = nullptr;
}

namespace {

// Reads the next block into `block` (reusing its room); the read's failure text, if any.
std::optional<std::string> read_block(net::HttpStream& stream, std::string& block) {
  std::optional<std::string> failure;
  // This spares filling the block with zeros before each read. The returned count becomes the
  // string's length, so an empty block means the end of the body or a failure, and only the
  // returned text tells them apart.
  block.resize_and_overwrite(k_body_block, [&](char* data, std::size_t size) -> std::size_t {
    try {  // nothing may leave this operation by an exception
      auto count = stream.read(std::span<char>(data, size));
      if (count) return *count;
      failure = std::move(count.error().text);
    } catch (...) {
      failure = "the body reader failed";
    }
    return 0;
  });
  return failure;
}

// Writes the block at the target's place; the message that tells the consumer. Never past the
// target's room: a block that does not fit is not written at all.
ChunkMessage write_to_target(WriteTarget& target, std::string_view block) {
  // With room for 100 bytes, a block of 101 is refused whole, and offset and room keep their
  // values.
  if (block.size() > target.room) return Overrun{};
  std::unique_lock<std::mutex> serialised;
  if (target.serialise != nullptr) serialised = std::unique_lock(*target.serialise);
  if (auto written = target.file->write_all_at(block, target.offset); !written) {
    return WriteFailure{written.error()};
  }
  // Offset and room move together and only after a successful write, so their sum stays the end of
  // the target's range.
  target.offset += block.size();
  target.room -= block.size();
  return Written{block.size()};
}

}  // namespace

void read_response_chunks(net::HttpStream& stream, ChunkChannel& sender) {
  std::string block;
  for (;;) {
    // Each block is read straight into the message that carries it, or into the one buffer
    // that is written from here: one copy less of every byte on its way to the file.
    if (block.capacity() < k_body_block) block = sender.take_spare();
    if (auto failure = read_block(stream, block)) {
      (void)sender.send(ReadFailure{std::move(*failure)});
      return;
    }
    // An empty block without a failure is the end of the body. No message is sent for it; the
    // reader thread closes the channel after this returns.
    if (block.empty()) return;
    ChunkChannel::Delivery delivery = sender.begin_delivery();
    if (delivery.gone) return;
    if (delivery.target == nullptr) {
      // On both paths the lock is released before the send, so it is held during the file write
      // but not while a message is delivered.
      delivery.write_lock.unlock();
      // The block's buffer leaves with the message, and the capacity check at the top then fetches
      // a spare one. A block written from here keeps its buffer for the next read.
      if (!sender.send(std::move(block))) return;
      continue;
    }
    ChunkMessage told = write_to_target(*delivery.target, block);
    delivery.write_lock.unlock();
    // The send moves the message away, so its kind is noted first. An overrun or a failed write is
    // still delivered, and then the reading ends.
    const bool go_on = std::holds_alternative<Written>(told);
    if (!sender.send(std::move(told)) || !go_on) return;
  }
}

ChunkReceiver spawn_body_reader(OpenedResponse response) {
  auto channel = response.channel;
  // Taken before the stream moves into the thread, since response.stream is null after that.
  auto abort = response.stream->abort_handle();
  // std::thread throws when no thread can be started. That is reported as a read failure, so the
  // transfer gets an outcome to retry through the usual receiver instead of an exception.
  try {
    std::thread([stream = std::move(response.stream), channel]() mutable {
      try {
        read_response_chunks(*stream, *channel);
      } catch (...) {
        (void)channel->send(ReadFailure{"the body reader failed"});
      }
      stream.reset();  // the connection ends before the receiver learns of the end
      channel->close();
    }).detach();
  } catch (...) {
    (void)channel->send(ReadFailure{"unable to start the body reader"});
    channel->close();
  }
  return ChunkReceiver(std::move(channel), std::move(abort));
}

PieceResult recv_piece(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings) {
  // The clock starts anew with each call, so the stall limit bounds the wait for one piece and not
  // the whole body.
  const auto start = Clock::now();
  for (;;) {
    QN_TRY(ensure_attempt_not_stopped(state));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (spent >= timings.stall_limit) return std::unexpected(AttemptOutcome::retry(stalled_error(timings.stall_limit)));
    // Short waits let a stop be noticed between them, and the last one is cut to fit: with a limit
    // of 1000 ms, a slice of 300 and 900 spent, it waits 100.
    const auto wait = std::min(timings.chunk_wait_slice, timings.stall_limit - spent);
    ChunkMessage message;
    switch (receiver.channel().receive_for(wait, message)) {
      case ChunkChannel::Wait::timeout: continue;
      case ChunkChannel::Wait::closed: return std::optional<BodyPiece>();
      case ChunkChannel::Wait::message: break;
    }
    if (auto* failure = std::get_if<ReadFailure>(&message)) {
      // A read that ended because of the stop is the stop, not a broken connection.
      QN_TRY(ensure_attempt_not_stopped(state));
      return std::unexpected(AttemptOutcome::retry(interrupted_error(failure->text)));
    }
    if (auto* failure = std::get_if<WriteFailure>(&message)) {
      // A failed write is fatal, unlike a failed read, which is worth another attempt.
      return std::unexpected(AttemptOutcome::fatal(make_write_error(failure->error)));
    }
    if (std::holds_alternative<Overrun>(message)) return std::optional<BodyPiece>(Overrun{});
    const std::size_t length =
        std::holds_alternative<Written>(message) ? std::get<Written>(message).length : std::get<std::string>(message).size();
    // Counts are paced like bytes, so the speed limit also holds when the reader writes to the
    // file itself. The length is taken beforehand because the message is moved out below.
    if (auto paced = pace_block(state, length, timings.sleep_slice); !paced) {
      return std::unexpected(AttemptOutcome::fatal(paced.error()));
    }
    if (auto* written = std::get_if<Written>(&message)) return std::optional<BodyPiece>(*written);
    return std::optional<BodyPiece>(std::move(std::get<std::string>(message)));
  }
}

ChunkResult recv_chunk(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings) {
  std::optional<BodyPiece> piece = QN_TRY(recv_piece(receiver, state, timings));
  if (!piece) return std::optional<std::string>();
  // Only a receiver that named a target gets counts instead of bytes.
  auto* bytes = std::get_if<std::string>(&*piece);
  // A count or an overrun carries no bytes to hand back, so it ends the attempt with an outcome to
  // retry.
  if (bytes == nullptr) return std::unexpected(AttemptOutcome::retry(make_empty_response_error()));
  return std::optional<std::string>(std::move(*bytes));
}

}  // namespace qn::download
