#include "install/offline_license.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "install/license_document.hpp"
#include "net/http_client.hpp"
#include "net/service_hosts.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"
#include "sources/package_files.hpp"

namespace qn::install {
namespace {

constexpr Text k_bad_license{"授权文件格式异常", "Invalid license document"};
constexpr Text k_dir_create{"无法创建目录", "Unable to create directory"};
constexpr Text k_file_write{"文件写入失败", "Failed to write file"};

constexpr std::chrono::seconds k_request_limit{30};
constexpr std::size_t k_read_block = 64 * 1024;

CmdError bad_license() { return CmdError{"BAD_LICENSE", std::string(pick(k_bad_license)), ""}; }

// At most one byte past the limit, so that a larger document is told without reading it all.
Result<std::string> download_license_text() {
  auto client = QN_TRY(net::shared_client(net::ClientKind::download));

  net::HttpRequest request;
  request.url = sources::cdn_license_url();
  request.timeout = k_request_limit;
  auto stream = client->open(request, net::StreamControl{});
  if (!stream) return std::unexpected(cdn_network_error(stream.error().text));
  const long status = (*stream)->head().status;
  if (status >= 400) {
    return std::unexpected(cdn_network_error(fmt::format("request to {} failed: HTTP {}", net::k_vendor_cdn_host, status)));
  }

  std::string body;
  std::array<char, k_read_block> block;
  while (body.size() <= k_license_size_limit) {
    const std::size_t wanted = std::min(block.size(), static_cast<std::size_t>(k_license_size_limit + 1 - body.size()));
    auto count = (*stream)->read(std::span<char>(block.data(), wanted));
    if (!count) return std::unexpected(cdn_network_error(count.error().text));
    if (*count == 0) break;
    body.append(block.data(), *count);
  }
  return body;
}

}  // namespace

Result<void> fetch_offline_license(const std::filesystem::path& destination) {
  auto body = QN_TRY(download_license_text());
  if (body.size() > k_license_size_limit || !is_license_document(body)) return std::unexpected(bad_license());

  if (const auto folder = destination.parent_path(); !folder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(dir_create_error(platform::os_error_text(error)));
  }
  if (auto written = platform::replace_file_content(destination, body); !written) {
    return std::unexpected(file_write_error(platform::os_error_text(written.error())));
  }
  return {};
}

CmdError dir_create_error(std::string system_error_text) {
  return CmdError{"IO_ERROR", std::string(pick(k_dir_create)), std::move(system_error_text)};
}

CmdError file_write_error(std::string system_error_text) {
  return CmdError{"IO_ERROR", std::string(pick(k_file_write)), std::move(system_error_text)};
}

}  // namespace qn::install
