#pragma once
// Decompression of one bare brotli stream (RFC 7932: no header, no size).
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace qn::shell {

// The plain bytes, or a text saying why the stream is broken. A stream that would expand
// past `limit` bytes counts as broken.
std::expected<std::string, std::string> brotli_decompress(std::string_view stream,
                                                          std::size_t limit = 64 * 1024 * 1024);

}  // namespace qn::shell
