#include "download/transfer_errors.hpp"

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "platform/os_error.hpp"

namespace qn::download {
namespace {

constexpr Text k_empty_response{"下载响应为空或超出请求范围", "Empty or oversized download response"};
constexpr Text k_cannot_open_part{"无法写入下载文件", "Unable to write download file"};
constexpr Text k_write_failed{"文件写入失败", "Failed to write file"};
constexpr Text k_stalled{"连接超过 {} 秒无数据响应（已保留进度）", "Connection stalled for {}s (progress saved)"};
constexpr Text k_interrupted{"传输中断（已保留进度）：{}", "Transfer interrupted (progress saved): {}"};
constexpr Text k_closed_early{"传输提前结束（{} / {} 字节，已保留进度）",
                              "Transfer closed early ({} / {} bytes, progress saved)"};
constexpr Text k_segment_closed{"分段连接提前结束（{} / {}）", "Segment stream closed early ({} / {})"};
constexpr Text k_segmented_incomplete{"分段传输未完成（{} / {} 字节，已保留进度）",
                                      "Segmented download incomplete ({} / {} bytes, progress saved)"};
constexpr Text k_store_bad_size{"微软分发文件大小与目录不一致", "Microsoft Store delivery size mismatch"};

}  // namespace

CmdError make_network_error(std::string_view client_failure) { return cdn_network_error_text(client_failure); }

CmdError make_empty_response_error() { return cdn_network_error_text(pick(k_empty_response)); }

CmdError make_open_part_error(const std::error_code& failure) {
  return CmdError{"IO_ERROR", std::string(pick(k_cannot_open_part)), platform::os_error_text(failure)};
}

CmdError make_write_error(const std::error_code& failure) {
  return CmdError{"IO_ERROR", std::string(pick(k_write_failed)), platform::os_error_text(failure)};
}

CmdError http_status_error(long status) { return cdn_network_error(fmt::format("HTTP {}", status)); }
CmdError store_http_status_error(long status) { return cdn_network_error(fmt::format("Store HTTP {}", status)); }
CmdError store_probe_status_error(long status) { return cdn_network_error(fmt::format("Store probe HTTP {}", status)); }
CmdError head_status_error(long status) { return cdn_network_error(fmt::format("HEAD HTTP {}", status)); }

CmdError stalled_error(std::chrono::milliseconds limit) {
  return cdn_network_error(pick_format(k_stalled, std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
}

CmdError interrupted_error(std::string_view failure) { return cdn_network_error(pick_format(k_interrupted, failure)); }

CmdError closed_early_error(std::uint64_t done, std::uint64_t expected) {
  return cdn_network_error(pick_format(k_closed_early, done, expected));
}

CmdError segment_closed_early_error(std::uint64_t cursor, std::uint64_t end) {
  return cdn_network_error(pick_format(k_segment_closed, cursor, end));
}

CmdError segmented_incomplete_error(std::uint64_t done, std::uint64_t size) {
  return cdn_network_error(pick_format(k_segmented_incomplete, done, size));
}

CmdError store_bad_size_error(std::uint64_t expected, std::uint64_t got) {
  return CmdError{"STORE_BAD_SIZE", std::string(pick(k_store_bad_size)), fmt::format("expected {}, got {}", expected, got)};
}

bool is_retried_status(long status) { return status == 408 || status == 429 || (status >= 500 && status <= 599); }

}  // namespace qn::download
