/*
 * Compares a package's SHA-256 with the digest recorded in the file beside it, and blocks on a
 * malformed record as well as on a difference. The record is read under a size limit and checked
 * as UTF-8, then its first word is tested for the shape of a digest, and only then is the package
 * itself hashed. A missing record ends the check successfully, so success alone does not prove
 * that a digest was compared.
 */
#include "install/checksum_sidecar.hpp"

#include <cerrno>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/file_digest.hpp"
#include "core/json_document.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/utf8.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"

namespace qn::install {
namespace {

constexpr Text k_unreadable{"无法读取安装包校验文件", "Unable to read package checksum file"};
constexpr std::string_view k_not_utf8 = "stream did not contain valid UTF-8";
constexpr Text k_not_regular{"只能操作普通缓存文件", "Only regular cache files may be used"};
constexpr Text k_malformed{"安装包 SHA-256 校验记录异常", "Invalid package SHA-256 sidecar"};
constexpr Text k_malformed_hint{"请删除缓存包后重新下载。", "Please delete the cached package and re-download."};
constexpr Text k_mismatch{"安装包 SHA-256 校验未通过", "Package SHA-256 verification failed"};
constexpr Text k_mismatch_hint{
    "本地文件哈希与微软商店官方摘要不一致，已阻止安装，请重新下载。",
    "Local file digest does not match the official Microsoft Store SHA-256. Installation blocked; please "
    "re-download."};

constexpr std::size_t k_digest_length = 64;

CmdError unreadable(std::string failure) {
  return CmdError{"IO_ERROR", std::string(pick(k_unreadable)), std::move(failure)};
}

CmdError hash_mismatch(const Text& message, const Text& hint) {
  return CmdError{"HASH_MISMATCH", std::string(pick(message)), std::string(pick(hint))};
}

// The companion's text; nothing when it does not exist. A record larger than any document we
// read is no digest record, and counts as a malformed one.
Result<std::optional<std::string>> read_sidecar_text(const std::filesystem::path& path) {
  // Links are followed, so a link is judged by its target. Only the missing case gives the empty
  // optional that skips the check; a folder or special file in the record's place is an error, so
  // it cannot pass for a package without a record.
  switch (platform::file_kind_following_links(path)) {
    case platform::FileKind::missing:
      return std::optional<std::string>();
    case platform::FileKind::directory:
      return std::unexpected(unreadable(platform::os_error_text(EISDIR)));
    case platform::FileKind::other:
      return std::unexpected(CmdError{"BAD_PATH", std::string(pick(k_not_regular)), ""});
    default:
      break;
  }
  // The open refuses whatever was swapped in for the regular file since the look.
  auto file = platform::open_file(path, platform::FileOpen::read, platform::FinalLink::follow);
  if (!file) return std::unexpected(unreadable(platform::open_error_text(file.error())));
  auto size = file->length();
  if (!size) return std::unexpected(unreadable(platform::os_error_text(size.error())));
  // Tested before the read, so the length of the file on disk cannot dictate how much memory is
  // taken. A record of exactly the limit is still read.
  if (*size > k_max_document_bytes) return std::unexpected(hash_mismatch(k_malformed, k_malformed_hint));
  auto bytes = file->read_at(0, static_cast<std::size_t>(*size));
  if (!bytes) return std::unexpected(unreadable(platform::os_error_text(bytes.error())));
  if (!is_valid_utf8(*bytes)) return std::unexpected(unreadable(std::string(k_not_utf8)));
  return std::optional<std::string>(std::move(*bytes));
}

// The text up to the first Unicode white space after any leading white space.
std::string_view first_word(std::string_view text) {
  text = trim_ws(text);
  // Steps by whole decoded units, so a multi-byte white space character ends the word just as a
  // plain blank does. A line holding a digest, two blanks and a file name yields the digest alone;
  // an empty text yields an empty word.
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = decode_utf8_at(text, pos);
    if (unit.valid && is_unicode_white_space(unit.code_point)) return text.substr(0, pos);
    pos += unit.length;
  }
  return text;
}

// SHA-256 is 32 bytes, hence 64 hexadecimal digits. Both letter cases are admitted here, which is
// why the later comparison has to ignore case.
bool is_hex_digest(std::string_view word) {
  if (word.size() != k_digest_length) return false;
  for (char c : word) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

// Works on a copy, since replace_extension changes the path in place: app.msix gives app.sha256.
// The cleanup of cached packages forms the same name in its own way, so the two must stay in step.
std::filesystem::path checksum_sidecar_path(const std::filesystem::path& package) {
  return std::filesystem::path(package).replace_extension("sha256");
}

Result<void> check_checksum_sidecar(const std::filesystem::path& package) {
  auto text = QN_TRY(read_sidecar_text(checksum_sidecar_path(package)));
  if (!text) return {};

  const std::string_view recorded = first_word(*text);
  // An existing but empty record fails here with HASH_MISMATCH, unlike an absent one, which has
  // already passed.
  if (!is_hex_digest(recorded)) return std::unexpected(hash_mismatch(k_malformed, k_malformed_hint));

  // Reading the whole package is the costly step, so it waits until the record is known to be
  // usable.
  auto actual = QN_TRY(hash_file_sha256(package));
  if (!equals_ascii_ci(actual, recorded)) return std::unexpected(hash_mismatch(k_mismatch, k_mismatch_hint));
  return {};
}

}  // namespace qn::install
