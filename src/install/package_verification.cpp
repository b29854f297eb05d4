#include "install/package_verification.hpp"

#include <cerrno>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/bilingual.hpp"
#include "core/text_util.hpp"
#include "core/try.hpp"
#include "core/ui_language.hpp"
#include "install/authenticode.hpp"
#include "install/build_gate.hpp"
#include "install/checksum_sidecar.hpp"
#include "install/distinguished_name.hpp"
#include "install/manifest_arch.hpp"
#include "install/manifest_reader.hpp"
#include "install/served_package.hpp"
#include "platform/entry_facts.hpp"
#include "platform/file.hpp"
#include "platform/os_error.hpp"

namespace qn::install {
namespace {

constexpr Text k_unreadable{"无法读取安装包", "Unable to read package file"};
constexpr Text k_bad_size{"安装包体积异常（可能下载不完整）", "Abnormal package size (file may be incomplete)"};
constexpr Text k_bad_size_hint{"请检查所选文件或删除安装包后重新下载。", "Check the selected file or re-download the package."};
constexpr Text k_bad_identity{"包身份异常（{}）", "Unexpected package identity ({})"};
constexpr Text k_bad_identity_hint{"该文件不是官方 Quillon 桌面版安装包，已中止安装。",
                                   "This file is not the official Quillon desktop package. Installation aborted."};
constexpr Text k_manifest_publisher{"包清单发布者与官方不一致", "Manifest publisher does not match Ostrel"};
constexpr Text k_manifest_publisher_hint{"清单发布者：{}。为安全起见已中止安装。",
                                         "Manifest publisher: {}. Installation aborted for safety."};
constexpr Text k_bad_arch{"安装包架构与本机不匹配（包为 {}）", "Package architecture mismatch (package is {})"};
constexpr Text k_bad_arch_hint{"请选择或重新下载与本机 CPU 架构一致的版本。",
                               "Please choose or download the package matching your CPU architecture."};
constexpr Text k_signer{"签名发布者与官方不一致", "Certificate publisher does not match Ostrel"};
constexpr Text k_signer_hint{"实际发布者：{}。为安全起见已中止安装。", "Actual publisher: {}. Installation aborted for safety."};
constexpr Text k_issuer{"签名证书颁发者不是微软", "Certificate was not issued by Microsoft"};
constexpr Text k_issuer_hint{"实际颁发者：{}。为安全起见已中止安装。", "Actual issuer: {}. Installation aborted for safety."};

// Every text of one verification in the language decided once at its start.
class Texts {
 public:
  explicit Texts(bool english) : english_(english) {}
  bool english() const { return english_; }

  std::string text(const Text& text) const { return std::string(english_ ? text.en : text.zh); }
  // Outside text only ever fills a placeholder of our own template.
  std::string fill(const Text& templates, std::string_view value) const {
    return fmt::format(fmt::runtime(english_ ? templates.en : templates.zh), value);
  }

 private:
  bool english_;
};

std::unexpected<CmdError> fail(std::string_view code, std::string message, std::string hint) {
  return std::unexpected(CmdError{std::string(code), std::move(message), std::move(hint)});
}

// Step 2. A pipe, socket or device is refused before anything opens it; the open refuses one
// swapped in since.
Result<std::uint64_t> read_package_size(const std::filesystem::path& package, const Texts& texts) {
  switch (platform::file_kind_following_links(package)) {
    case platform::FileKind::other:
      return std::unexpected(package_not_regular_error());
    case platform::FileKind::directory:
      return fail("IO_ERROR", texts.text(k_unreadable), platform::os_error_text(EISDIR));
    default:
      break;
  }
  auto file = platform::open_file(package, platform::FileOpen::read, platform::FinalLink::follow);
  if (!file) return fail("IO_ERROR", texts.text(k_unreadable), platform::open_error_text(file.error()));
  auto size = file->length();
  if (!size) return fail("IO_ERROR", texts.text(k_unreadable), platform::os_error_text(size.error()));
  return *size;
}

// Steps 6 to 8.
Result<void> check_manifest_identity(const ManifestIdentity& manifest, std::string_view expected_arch,
                                     const Texts& texts) {
  if (manifest.name != k_package_name) {
    return fail("BAD_IDENTITY", texts.fill(k_bad_identity, manifest.name), texts.text(k_bad_identity_hint));
  }
  if (!dn_has_rdn(manifest.publisher, k_expected_publisher_part)) {
    return fail("BAD_PUBLISHER", texts.text(k_manifest_publisher), texts.fill(k_manifest_publisher_hint, manifest.publisher));
  }
  if (!arch_matches_manifest(manifest.processor_architecture, expected_arch)) {
    return fail("BAD_ARCH", texts.fill(k_bad_arch, manifest.processor_architecture), texts.text(k_bad_arch_hint));
  }
  return {};
}

// Steps 10 and 11.
Result<void> check_signer(const SigInfo& signature, const Texts& texts) {
  if (!dn_has_rdn(signature.subject, k_expected_publisher_part)) {
    return fail("BAD_PUBLISHER", texts.text(k_signer), texts.fill(k_signer_hint, signature.subject));
  }
  if (!dn_has_rdn(signature.issuer, k_expected_issuer_part)) {
    return fail("BAD_ISSUER", texts.text(k_issuer), texts.fill(k_issuer_hint, signature.issuer));
  }
  return {};
}

}  // namespace

Result<VerifiedPackage> verify_package_file(const std::filesystem::path& package, std::string_view expected_arch) {
  const Texts texts(ui_language_code() == "en");

  QN_TRY(require_supported_build());
  auto size = QN_TRY(read_package_size(package, texts));
  if (size < k_smallest_package) return fail("BAD_PACKAGE", texts.text(k_bad_size), texts.text(k_bad_size_hint));
  QN_TRY(check_checksum_sidecar(package));

  auto manifest = QN_TRY(read_msix_manifest(package));
  QN_TRY(check_manifest_identity(manifest, expected_arch, texts));

  auto signature = QN_TRY(check_authenticode(package, texts.english()));
  QN_TRY(check_signer(signature, texts));

  return VerifiedPackage{
      .signature = std::string(trim_ws(signature.status)),
      .publisher = std::string(k_expected_publisher_id),
      .issuer = extract_common_name(signature.issuer),
      .identity = manifest.name,
      .version = manifest.version,
      .size = size,
  };
}

nlohmann::json serialize_package_identity(const VerifiedPackage& package) {
  return nlohmann::json{
      {"signature", package.signature}, {"publisher", package.publisher}, {"issuer", package.issuer},
      {"identity", package.identity},   {"version", package.version},     {"size", package.size},
  };
}

nlohmann::ordered_json verified_package_reply(const VerifiedPackage& package) {
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  reply["signature"] = package.signature;
  reply["publisher"] = package.publisher;
  reply["issuer"] = package.issuer;
  reply["identity"] = package.identity;
  reply["version"] = package.version;
  reply["size"] = package.size;
  return reply;
}

}  // namespace qn::install
