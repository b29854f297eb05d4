#include "install/manifest_reader.hpp"

#include <cerrno>

#include "core/bilingual.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "install/manifest_identity_xml.hpp"
#include "install/zip_entry_reader.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"

namespace qn::install {
namespace {

constexpr std::string_view k_manifest_entry = "AppxManifest.xml";

constexpr Text k_open_failed{"无法打开安装包", "Unable to open package file"};
constexpr Text k_not_regular{"安装包不是普通文件", "Package path is not a regular file"};
constexpr Text k_not_regular_hint{"请选择一个普通的 MSIX 文件。", "Choose a regular MSIX file."};
constexpr Text k_bad_archive{"安装包格式错误", "Invalid MSIX archive format"};
constexpr Text k_bad_archive_hint{"文件不是有效的 MSIX（zip）格式，请检查文件或重新下载。",
                                  "File is not a valid MSIX archive. Please check the file or re-download."};
constexpr Text k_manifest_missing{"安装包内缺少清单文件", "AppxManifest.xml missing in package"};
constexpr Text k_manifest_missing_hint{"文件不完整，请重新获取官方安装包。",
                                       "Package archive is incomplete. Please obtain an intact official MSIX."};
constexpr Text k_manifest_unreadable{"清单文件读取失败", "Failed to read AppxManifest.xml"};
constexpr Text k_redownload_hint{"请重新下载安装包。", "Please re-download the package."};
constexpr Text k_manifest_too_large{"清单文件体积异常", "Abnormal manifest size"};
constexpr Text k_manifest_too_large_hint{"请删除后重新下载安装包。", "Please discard and re-download."};
constexpr Text k_identity_missing{"清单中未找到包身份", "Package Identity not found in manifest"};
constexpr Text k_manifest_unparsable{"清单解析失败", "Failed to parse manifest XML"};
constexpr Text k_attribute_invalid{"清单属性无效", "Invalid manifest attribute"};
constexpr std::string_view k_attribute_invalid_hint = "Identity";
constexpr Text k_version_invalid{"清单中的版本号无效", "Invalid package version in manifest"};
constexpr Text k_version_invalid_hint{"请检查所选文件或重新下载。", "Check the selected package or download it again."};

CmdError error_of(std::string_view code, const Text& message, const Text& hint) {
  return CmdError{std::string(code), std::string(pick(message)), std::string(pick(hint))};
}

CmdError open_error(std::string os_text) {
  return CmdError{"IO_ERROR", std::string(pick(k_open_failed)), std::move(os_text)};
}

// Step 1. A pipe, socket or device is refused before it is opened: opening one can block or
// act on the device. A folder fails as opening it for reading fails on Windows.
Result<platform::File> open_package_file(const std::filesystem::path& path) {
  switch (platform::file_kind_following_links(path)) {
    case platform::FileKind::other:
      return std::unexpected(package_not_regular_error());
    case platform::FileKind::directory:
      return std::unexpected(open_error(platform::os_error_text(EISDIR)));
    default:
      break;
  }
  // The open itself refuses anything that became a non-regular file after the check.
  auto file = platform::open_file(path, platform::FileOpen::read, platform::FinalLink::follow);
  if (!file) return std::unexpected(open_error(platform::open_error_text(file.error())));
  return std::move(*file);
}

// Steps 2 to 5: the manifest's bytes as UTF-8 text, at most the limit.
Result<std::string> read_manifest_text(platform::File file) {
  auto bytes = read_zip_entry(std::move(file), k_manifest_entry, k_manifest_size_limit + 1);
  if (!bytes) {
    switch (bytes.error()) {
      case ZipEntryFailure::not_an_archive:
        return std::unexpected(error_of("BAD_PACKAGE", k_bad_archive, k_bad_archive_hint));
      case ZipEntryFailure::entry_unavailable:
        return std::unexpected(error_of("BAD_PACKAGE", k_manifest_missing, k_manifest_missing_hint));
      case ZipEntryFailure::read_failed:
        return std::unexpected(error_of("BAD_PACKAGE", k_manifest_unreadable, k_redownload_hint));
    }
  }
  if (!is_valid_utf8(*bytes)) return std::unexpected(error_of("BAD_PACKAGE", k_manifest_unreadable, k_redownload_hint));
  if (bytes->size() > k_manifest_size_limit) {
    return std::unexpected(error_of("BAD_MANIFEST", k_manifest_too_large, k_manifest_too_large_hint));
  }
  return std::move(*bytes);
}

// Steps 6 and 7.
Result<ManifestIdentity> parse_identity(std::string_view text) {
  auto identity = parse_manifest_identity(text);
  if (identity) return std::move(*identity);
  switch (identity.error()) {
    case IdentityXmlFailure::not_found:
      return std::unexpected(error_of("BAD_MANIFEST", k_identity_missing, k_redownload_hint));
    case IdentityXmlFailure::invalid_attribute:
      return std::unexpected(
          CmdError{"BAD_MANIFEST", std::string(pick(k_attribute_invalid)), std::string(k_attribute_invalid_hint)});
    case IdentityXmlFailure::syntax:
      break;
  }
  return std::unexpected(error_of("BAD_MANIFEST", k_manifest_unparsable, k_redownload_hint));
}

bool is_version_part(std::string_view part) {
  if (part.empty()) return false;
  unsigned value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Leading zeros may make a part long; its value is what is bounded.
    if (value > 65535) return false;
  }
  return true;
}

}  // namespace

CmdError package_not_regular_error() { return error_of("BAD_PATH", k_not_regular, k_not_regular_hint); }

bool is_dotted_version(std::string_view text) {
  int parts = 0;
  for (;;) {
    const std::size_t dot = text.find('.');
    if (!is_version_part(text.substr(0, dot))) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

Result<ManifestIdentity> read_msix_manifest(const std::filesystem::path& path) {
  auto file = QN_TRY(open_package_file(path));
  auto text = QN_TRY(read_manifest_text(std::move(file)));
  auto identity = QN_TRY(parse_identity(text));
  // Step 8; the other members are judged by package verification.
  if (!is_dotted_version(identity.version)) {
    return std::unexpected(error_of("BAD_MANIFEST", k_version_invalid, k_version_invalid_hint));
  }
  return identity;
}

}  // namespace qn::install
