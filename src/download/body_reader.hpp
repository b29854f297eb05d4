#pragma once
// Every response body the engine downloads is read by a thread of its own, which hands blocks
// of at most 256 KiB to the transfer through a channel of four. The transfer takes them with
// recv_chunk, which watches the stop flag, times stalls and applies the speed cap.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "download/chunk_channel.hpp"
#include "download/download_ctx.hpp"
#include "net/http_client.hpp"

namespace qn::download {

inline constexpr std::size_t k_body_block = 262'144;

// A response whose head is in and whose body is not being read yet.
struct OpenedResponse {
  net::HttpHead head;
  std::unique_ptr<net::HttpStream> stream;
  std::shared_ptr<ChunkChannel> channel;
};

// Sends the request and waits for the head in slices, stopping on `cancel` and giving up at
// the stall limit.
std::expected<OpenedResponse, net::StreamFailure> open_response(net::HttpClient& client,
                                                                    const net::HttpRequest& request,
                                                                    DownloadState& state, const DownloadTimings& timings);

// What a failed send means for the attempt: the stop error when `cancel` is set, otherwise a
// retried NETWORK_ERROR (a stalled head reads as a stalled connection).
AttemptOutcome send_failure_outcome(const net::StreamFailure& failure, const DownloadState& state,
                                    const DownloadTimings& timings);

// The consumer's end. When it goes, the reader is told (its waiting send returns and its
// transfer is aborted), so an abandoned reader ends its connection within a slice.
class ChunkReceiver {
 public:
  ChunkReceiver(std::shared_ptr<ChunkChannel> channel, std::function<void()> abort)
      : channel_(std::move(channel)), abort_(std::move(abort)) {}
  ~ChunkReceiver();
  ChunkReceiver(ChunkReceiver&& other) noexcept;
  ChunkReceiver& operator=(ChunkReceiver&& other) noexcept;
  ChunkReceiver(const ChunkReceiver&) = delete;
  ChunkReceiver& operator=(const ChunkReceiver&) = delete;

  ChunkChannel& channel() { return *channel_; }
  // A block whose bytes are written goes back to the reader for its next read.
  void recycle(std::string block) { channel_->give_back(std::move(block)); }

 private:
  void let_go();
  std::shared_ptr<ChunkChannel> channel_;
  std::function<void()> abort_;
};

// Takes the response over and starts its reader thread (detached: it ends at the end of the
// body, on a read error, or soon after the receiver is gone).
ChunkReceiver spawn_body_reader(OpenedResponse response);

// The reader thread's body: reads each block into a spare (or a new) 256 KiB buffer and sends
// it, or writes it to the channel's target and sends the count.
void read_response_chunks(net::HttpStream& stream, ChunkChannel& sender);

// A block, none at the end of the body, or the attempt's failure: the stop error, a stall
// (Retry), or a read error (Retry).
using ChunkResult = std::expected<std::optional<std::string>, AttemptOutcome>;
ChunkResult recv_chunk(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings);

// The same for a receiver whose reader may write to a target: bytes for the consumer to write,
// a count the reader wrote (paced like a block of that size), or a block that did not fit the
// target's room (written nowhere). A failed write of the reader is the attempt's write error.
using BodyPiece = std::variant<std::string, Written, Overrun>;
using PieceResult = std::expected<std::optional<BodyPiece>, AttemptOutcome>;
PieceResult recv_piece(ChunkReceiver& receiver, DownloadState& state, const DownloadTimings& timings);

}  // namespace qn::download
