#include "download/body_reader.hpp"

#include <span>
#include <thread>
#include <utility>

#include "core/try.hpp"
#include "download/attempt_steps.hpp"
#include "download/speed_limiter.hpp"
#include "download/transfer_errors.hpp"

namespace qn::download {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::expected<OpenedResponse, sources::StreamFailure> open_response(sources::HttpClient& client,
                                                                    const sources::HttpRequest& request,
                                                                    DownloadState& state, const DownloadTimings& timings) {
  auto channel = std::make_shared<ChunkChannel>();
  sources::StreamControl control;
  control.should_stop = [channel] { return channel->stop_requested(); };
  control.slice = timings.chunk_wait_slice;
  control.head_stall_limit = timings.stall_limit;
  channel->watch_stop_flag(&state.cancel);
  auto stream = client.open(request, control);
  channel->watch_stop_flag(nullptr);
  if (!stream) return std::unexpected(stream.error());
  OpenedResponse response;
  response.head = (*stream)->head();
  response.stream = std::move(*stream);
  response.channel = std::move(channel);
  return response;
}

AttemptOutcome send_failure_outcome(const sources::StreamFailure& failure, const DownloadState& state,
                                    const DownloadTimings& timings) {
  if (state.cancel.load() || failure.kind == sources::StreamFailureKind::stopped) {
    return AttemptOutcome::fatal(make_stop_error(state));
  }
  if (failure.kind == sources::StreamFailureKind::stalled) return AttemptOutcome::retry(stalled_error(timings.stall_limit));
  return AttemptOutcome::retry(make_network_error(failure.text));
}

ChunkReceiver::~ChunkReceiver() { let_go(); }

ChunkReceiver::ChunkReceiver(ChunkReceiver&& other) noexcept
    : channel_(std::move(other.channel_)), abort_(std::exchange(other.abort_, nullptr)) {}

ChunkReceiver& ChunkReceiver::operator=(ChunkReceiver&& other) noexcept {
  if (this != &other) {
    let_go();
    channel_ = std::move(other.channel_);
    abort_ = std::move(other.abort_);
  }
  return *this;
}

void ChunkReceiver::let_go() {
  if (channel_) channel_->abandon();
  if (abort_) abort_();
  channel_.reset();
  abort_ = nullptr;
}

void read_response_chunks(sources::HttpStream& stream, ChunkChannel& sender) {
  for (;;) {
    // Each block is read straight into the message that carries it: one copy less of every
    // byte on its way to the file.
    std::optional<std::string> failure;
    std::string block = sender.take_spare();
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
    if (failure) {
      (void)sender.send(ReadFailure{std::move(*failure)});
      return;
    }
    if (block.empty()) return;
    if (!sender.send(std::move(block))) return;
  }
}

ChunkReceiver spawn_body_reader(OpenedResponse response) {
  auto channel = response.channel;
  auto abort = response.stream->abort_handle();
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

ChunkResult recv_chunk(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings) {
  const auto start = Clock::now();
  for (;;) {
    QN_TRY(ensure_attempt_not_stopped(state));
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (spent >= timings.stall_limit) return std::unexpected(AttemptOutcome::retry(stalled_error(timings.stall_limit)));
    const auto wait = std::min(timings.chunk_wait_slice, timings.stall_limit - spent);
    ChunkMessage message;
    switch (receiver.channel().receive_for(wait, message)) {
      case ChunkChannel::Wait::timeout: continue;
      case ChunkChannel::Wait::closed: return std::optional<std::string>();
      case ChunkChannel::Wait::message: break;
    }
    if (auto* failure = std::get_if<ReadFailure>(&message)) {
      // A read that ended because of the stop is the stop, not a broken connection.
      QN_TRY(ensure_attempt_not_stopped(state));
      return std::unexpected(AttemptOutcome::retry(interrupted_error(failure->text)));
    }
    auto& block = std::get<std::string>(message);
    if (auto paced = pace_block(state, block.size(), timings.sleep_slice); !paced) {
      return std::unexpected(AttemptOutcome::fatal(paced.error()));
    }
    return std::optional<std::string>(std::move(block));
  }
}

}  // namespace qn::download
