#include "state/publisher_id.hpp"

#include <openssl/sha.h>

#include <array>
#include <cstdint>

#include "served_app.hpp"

namespace winsim {
namespace {

constexpr std::string_view k_alphabet = "0123456789abcdefghjkmnpqrstvwxyz";

// Enough of UTF-8 for names: well-formed sequences; anything else counts as U+FFFD.
std::string utf16le(std::string_view text) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t unit) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>((unit >> 8) & 0xFF);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    std::uint32_t code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    if (!ok) {
      put(0xFFFD);
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    if (code >= 0x10000) {
      code -= 0x10000;
      put(0xD800 + (code >> 10));
      put(0xDC00 + (code & 0x3FF));
    } else {
      put(code);
    }
  }
  return bytes;
}

}  // namespace

std::string publisher_id_of(std::string_view publisher) {
  if (publisher == qn::world::k_publisher_dn) return std::string(qn::world::k_publisher_id);
  const std::string bytes = utf16le(publisher);
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | digest[static_cast<std::size_t>(i)];
  // 65 bits, the 64 of the digest and a zero, five at a time from the top: the last group
  // holds the digest's four lowest bits and the zero.
  std::string id;
  for (int group = 0; group < 12; ++group) id += k_alphabet[(bits >> (59 - 5 * group)) & 0x1F];
  id += k_alphabet[(bits << 1) & 0x1F];
  return id;
}

}  // namespace winsim
