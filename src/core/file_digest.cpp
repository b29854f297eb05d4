#include "core/file_digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "core/blocks_read_ahead.hpp"
#include "core/file_error.hpp"
#include "platform/file.hpp"

namespace qn {
namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

std::string lower_hex(const unsigned char* bytes, unsigned int count) {
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (unsigned int i = 0; i < count; ++i) {
    text += k_hex[bytes[i] >> 4];
    text += k_hex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

Result<std::string> hash_file_sha256(const std::filesystem::path& path) {
  auto file = platform::open_file(path, platform::FileOpen::read, platform::FinalLink::follow);
  if (!file) return std::unexpected(file_error(file.error()));

  DigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(file_error(std::string("SHA-256 is not available")));
  }
  bool digested = true;
  auto read = read_blocks_ahead(*file, [&](std::span<const std::byte> block) {
    digested = EVP_DigestUpdate(context.get(), block.data(), block.size()) == 1;
    return digested;
  });
  if (!read) return std::unexpected(file_error(read.error()));
  if (!digested) return std::unexpected(file_error(std::string("SHA-256 digest failed")));
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
    return std::unexpected(file_error(std::string("SHA-256 digest failed")));
  }
  return lower_hex(digest.data(), length);
}

}  // namespace qn
