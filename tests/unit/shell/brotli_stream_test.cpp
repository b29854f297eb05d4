#include "shell/brotli_stream.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace qn::shell {
namespace {

std::string compressed(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(BrotliStream, RoundTripsAcrossManyOutputBlocks) {
  std::string plain;
  for (int i = 0; i < 50000; ++i) plain += std::to_string(i * 7919) + ",";
  auto back = brotli_decompress(compressed(plain));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, plain);
  EXPECT_EQ(*brotli_decompress(compressed("")), "");
}

TEST(BrotliStream, BrokenStreamsAreRefused) {
  const std::string good = compressed(std::string(10000, 'x') + "end");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"trailing bytes", good + "junk"},
      {"not brotli", "\xff\xff\xff\xff not a stream"},
  };
  for (const auto& [name, stream] : cases) EXPECT_FALSE(brotli_decompress(stream)) << name;
  EXPECT_FALSE(brotli_decompress(good, 100)) << "past the limit";
}

}  // namespace
}  // namespace qn::shell
