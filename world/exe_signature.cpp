/*
 * Signs an executable by appending a CMS signature and a trailer to it, and checks such a file by
 * working back from its end. Both directions hash the body with hash_prefix and turn the result
 * into text with digest_document; that text is what gets signed and later compared. Checking goes
 * from trailer to CMS to body hash to judge_signer and stops at the first step that fails. No
 * state is kept between calls.
 */
#include "exe_signature.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace qn::world {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_digest_format = "qn-exe-digest/1";
constexpr std::uint64_t k_trailer_size = 16;
// Bounds the memory that a length read from a trailer can make read_at allocate.
constexpr std::uint64_t k_signature_cap = 1 << 20;

struct BodyDigest {
  std::uint64_t size = 0;
  std::string sha256;
};

// Signing and checking must produce the same text byte for byte. dump() writes compact JSON with
// sorted keys, so equal digests give equal documents; changing a key or the format name makes
// existing signatures mismatch.
std::string digest_document(const BodyDigest& body) {
  return nlohmann::json{{"format", k_digest_format}, {"sha256", body.sha256}, {"size", body.size}}.dump();
}

std::expected<BodyDigest, std::string> hash_prefix(std::ifstream& in, std::uint64_t size) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::unexpected(std::string("no SHA-256"));
  // A failed earlier read would otherwise leave the stream refusing to seek.
  in.clear();
  in.seekg(0);
  std::array<char, 1 << 16> buffer{};
  std::uint64_t left = size;
  while (left > 0) {
    // Each read asks for an exact amount, so a file shorter than `size` is an error and not a
    // digest over fewer bytes. 150000 bytes are read as 65536, 65536 and 18928.
    const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
    if (!in.read(buffer.data(), want)) return std::unexpected(std::string("cannot read the file"));
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(want));
    left -= static_cast<std::uint64_t>(want);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &length);
  BodyDigest body{.size = size, .sha256 = {}};
  for (unsigned int i = 0; i < length; ++i) body.sha256 += fmt::format("{:02x}", digest[i]);
  return body;
}

std::uint64_t file_size(std::ifstream& in) {
  in.clear();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

std::string read_at(std::ifstream& in, std::uint64_t offset, std::uint64_t count) {
  std::string bytes(count, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  if (!in.read(bytes.data(), static_cast<std::streamsize>(count))) return {};
  return bytes;
}

}  // namespace

bool looks_like_executable(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 4> head{};
  if (!in.read(head.data(), head.size())) return false;
  const std::string_view magic(head.data(), head.size());
  // The literal is split because E is a hexadecimal digit and would otherwise join the \x7f
  // escape.
  return magic == std::string_view("\x7f" "ELF", 4) || magic.starts_with("MZ");
}

std::expected<void, std::string> sign_executable(const fs::path& file, const SigningIdentity& signer) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot open " + file.string());
  // The hash covers all bytes the file holds now, including version information or an earlier
  // signature.
  auto body = hash_prefix(in, file_size(in));
  if (!body) return std::unexpected(body.error());
  in.close();
  auto der = sign_content(digest_document(*body), signer);
  if (!der) return std::unexpected(der.error());
  std::string trailer(k_exe_signature_magic);
  // Lowest byte first: a CMS of 1500 bytes (0x5dc) gives dc 05 and six zero bytes.
  for (int i = 0; i < 8; ++i) trailer += static_cast<char>((der->size() >> (8 * i)) & 0xff);
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << *der << trailer;
  out.flush();
  if (!out) return std::unexpected("cannot write " + file.string());
  return {};
}

SignatureCheck check_executable_signature(const fs::path& file, const std::vector<X509*>& trusted_roots) {
  if (!looks_like_executable(file)) return failed_signature("NotSupportedFileFormat", "not an executable");
  std::ifstream in(file, std::ios::binary);
  const std::uint64_t size = file_size(in);
  if (size < k_trailer_size) return failed_signature("NotSigned", "no signature trailer");
  const std::string trailer = read_at(in, size - k_trailer_size, k_trailer_size);
  if (!trailer.starts_with(k_exe_signature_magic)) return failed_signature("NotSigned", "no signature trailer");
  std::uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= std::uint64_t{static_cast<unsigned char>(trailer[8 + i])} << (8 * i);
  // The size is at least 16 by now, so the subtraction cannot wrap.
  if (length == 0 || length > k_signature_cap || length > size - k_trailer_size) {
    return failed_signature("UnknownError", "the signature trailer does not fit the file");
  }
  // A file of 10000 bytes with a CMS of 1500 has a body of 8484 bytes; the CMS starts at 8484 and
  // the trailer at 9984.
  const std::uint64_t body_size = size - k_trailer_size - length;
  auto opened = open_signature(read_at(in, body_size, length));
  if (!opened) return opened.error();
  auto body = hash_prefix(in, body_size);
  if (!body || opened->content != digest_document(*body)) {
    // The signer's names are kept, so a mismatch still tells whose signature it was.
    SignatureCheck check = opened->names;
    check.status = "HashMismatch";
    check.detail = body ? "the file's bytes differ from the signed digest" : body.error();
    return check;
  }
  return judge_signer(*opened, trusted_roots);
}

}  // namespace qn::world
