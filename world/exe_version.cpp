/*
 * Appends a small JSON document with a trailer to an executable and reads it back. Both directions
 * find blocks from the end of the file through block_before, which recognises the signature's
 * trailer as well as the version's, since the two share one layout. Writing has to happen before
 * signing; reading first steps over a signature, then looks for the version block directly in
 * front of it.
 */
#include "exe_version.hpp"

#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "exe_signature.hpp"

namespace qn::world {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t k_trailer_size = 16;
// Limits what read_version_info allocates for a length taken from the file.
constexpr std::uint64_t k_document_cap = 64 * 1024;

std::uint64_t little_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended over the
  // higher bytes.
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

std::string length_bytes(std::uint64_t length) {
  std::string bytes;
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xff);
  return bytes;
}

// The trailer of `magic` ending at `end`: the length of the block before it.
std::optional<std::uint64_t> block_before(std::ifstream& in, std::uint64_t end, std::string_view magic, std::uint64_t cap) {
  if (end < k_trailer_size) return std::nullopt;
  std::string trailer(k_trailer_size, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(end - k_trailer_size));
  if (!in.read(trailer.data(), static_cast<std::streamsize>(trailer.size()))) return std::nullopt;
  if (!std::string_view(trailer).starts_with(magic)) return std::nullopt;
  const std::uint64_t length = little_endian(std::string_view(trailer).substr(8));
  // The block has to fit between the start of the file and its trailer; `end` is at least 16 here,
  // so the subtraction cannot wrap.
  if (length > cap || length > end - k_trailer_size) return std::nullopt;
  return length;
}

std::uint64_t size_of(std::ifstream& in) {
  in.clear();
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

}  // namespace

std::expected<void, std::string> add_version_info(const fs::path& file, const ExeVersionInfo& info) {
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected("cannot open " + file.string());
    // The all-ones cap switches the cap test off, so a signature trailer counts at whatever length
    // fits the file.
    if (block_before(in, size_of(in), k_exe_signature_magic, ~std::uint64_t{0})) {
      return std::unexpected("the file is signed already: version information goes in before the signature");
    }
  }
  const std::string document =
      nlohmann::json{{"ProductName", info.product_name}, {"FileVersion", info.file_version}}.dump();
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << document << k_exe_version_magic << length_bytes(document.size());
  out.flush();
  if (!out) return std::unexpected("cannot write " + file.string());
  return {};
}

ExeVersionInfo read_version_info(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::uint64_t end = size_of(in);
  // Moves `end` to where the signed body stops: 10000 bytes with a 1500-byte signature leave 8484.
  // A 50-byte document then starts at 8484 - 16 - 50 = 8418. The signature is only skipped here,
  // not verified.
  if (auto signature = block_before(in, end, k_exe_signature_magic, end)) end -= k_trailer_size + *signature;
  const auto length = block_before(in, end, k_exe_version_magic, k_document_cap);
  if (!length) return {};
  std::string document(*length, '\0');
  in.clear();
  in.seekg(static_cast<std::streamoff>(end - k_trailer_size - *length));
  if (!in.read(document.data(), static_cast<std::streamsize>(document.size()))) return {};
  // With exceptions off, malformed text parses to a discarded value, which is no object and so
  // reads as no version information.
  const auto parsed = nlohmann::json::parse(document, nullptr, false);
  if (!parsed.is_object()) return {};
  ExeVersionInfo info;
  // A member that is absent or not a string leaves its text empty without affecting the other one.
  if (auto name = parsed.find("ProductName"); name != parsed.end() && name->is_string()) info.product_name = *name;
  if (auto version = parsed.find("FileVersion"); version != parsed.end() && version->is_string()) info.file_version = *version;
  return info;
}

}  // namespace qn::world
