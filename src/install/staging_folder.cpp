#include "install/staging_folder.hpp"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "platform/env.hpp"
#include "platform/file.hpp"
#include "platform/file_moves.hpp"
#include "platform/os_error.hpp"
#include "platform/temporary_file.hpp"

namespace qn::install {
namespace {

CmdError stage_folder_error(std::string hint) {
  return cmd_error_with_hint("STAGE_FAILED", pick({"无法创建公共安装暂存目录", "Unable to create ProgramData staging folder"}),
                             std::move(hint));
}

}  // namespace

std::filesystem::path program_data_folder() {
  auto value = platform::get_env("ProgramData");
  if (!value || value->empty()) return std::filesystem::path("C:\\ProgramData");
  return std::filesystem::path(*value);
}

Result<platform::TempFolder> create_staging_folder(const std::filesystem::path& parent) {
  auto folder = platform::TempFolder::create(parent, k_staging_prefix, platform::FolderAccess::owner_only);
  if (folder) return std::move(*folder);
  // Every name tried was taken.
  if (folder.error() == std::errc::file_exists) return std::unexpected(stage_folder_error("too many temporary files exist"));
  return std::unexpected(stage_folder_error(platform::os_error_text(folder.error())));
}

platform::OsResult<void> copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto source = QN_TRY(platform::open_file(from, platform::FileOpen::read, platform::FinalLink::follow));
  auto target = QN_TRY(platform::open_file(to, platform::FileOpen::create_new));
  const auto copied = [&]() -> platform::OsResult<void> {
    std::array<char, 64 * 1024> buffer{};
    while (true) {
      auto read = QN_TRY(source.read_some(buffer));
      if (read == 0) break;
      QN_TRY(target.write_all(std::string_view(buffer.data(), read)));
    }
    return target.close();
  }();
  if (!copied) (void)platform::remove_file(to);
  return copied;
}

}  // namespace qn::install
