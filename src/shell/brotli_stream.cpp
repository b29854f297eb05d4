#include "shell/brotli_stream.hpp"

#include <brotli/decode.h>

#include <memory>

namespace qn::shell {

std::expected<std::string, std::string> brotli_decompress(std::string_view stream, std::size_t limit) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::unexpected(std::string("cannot create a brotli decoder"));
  std::string plain;
  auto available_in = stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::uint8_t block[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof block;
    std::uint8_t* next_out = block;
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    plain.append(reinterpret_cast<const char*>(block), sizeof block - available_out);
    if (plain.size() > limit) return std::unexpected(std::string("document larger than its limit"));
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::unexpected(std::string("bytes after the end of the stream"));
        return plain;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return std::unexpected(std::string("the stream ends early"));
      case BROTLI_DECODER_RESULT_ERROR:
        return std::unexpected(std::string(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))));
    }
  }
}

}  // namespace qn::shell
