/*
 * Checks the parsers that read a response's Content-Range, Content-Length and ETag headers. Tables
 * of header texts are run through them, and a value that is malformed or contradicts another comes
 * back as nothing instead of a guess.
 */
#include "download/response_headers.hpp"

#include <gtest/gtest.h>

namespace qn::download {
namespace {

net::HttpHead head(std::vector<std::pair<std::string, std::string>> headers) {
  net::HttpHead value;
  value.status = 206;
  value.headers = std::move(headers);
  return value;
}

TEST(ResponseHeaders, ContentRange) {
  // The offset is where the caller expects the body to start; the total is the size of the whole
  // file, or nothing when the header is refused. For example, 10-99/100 spans 99 - 10 + 1 = 90
  // bytes, so a Content-Length of 90 agrees and 89 does not. The last byte must lie below the
  // total, so 10-100/100 fails.
  struct Case {
    std::string range;
    std::optional<std::string> length;
    std::uint64_t offset;
    std::optional<std::uint64_t> total;
  };
  const std::vector<Case> cases = {
      {"bytes 10-99/100", "90", 10, 100},
      {"bytes 10-99/100", std::nullopt, 10, 100},
      {"  bytes 10-99/100 ", std::nullopt, 10, 100},
      {"bytes +10-+99/+100", std::nullopt, 10, 100},
      {"bytes 10-99/100", "89", 10, std::nullopt},
      {"bytes 10-99/100", "x", 10, std::nullopt},
      {"bytes 11-99/100", std::nullopt, 10, std::nullopt},
      {"bytes 10-100/100", std::nullopt, 10, std::nullopt},
      {"bytes 10-9/100", std::nullopt, 10, std::nullopt},
      {"bytes 10-99/*", std::nullopt, 10, std::nullopt},
      {"Bytes 10-99/100", std::nullopt, 10, std::nullopt},
      {"bytes  10-99/100", std::nullopt, 10, std::nullopt},
      {"bytes 10 -99/100", std::nullopt, 10, std::nullopt},
      {"bytes 10-99/18446744073709551616", std::nullopt, 10, std::nullopt},
      {"bytes 0-0/42", "1", 0, 42},
      {"bytes 10-99/100\x01", std::nullopt, 10, std::nullopt},
      {"bytes\t10-99/100", std::nullopt, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> headers{{"content-range", c.range}};
    // A missing Content-Length is no contradiction, while one that is present has to parse and
    // agree.
    if (c.length) headers.emplace_back("content-length", *c.length);
    EXPECT_EQ(parse_content_range(head(headers), c.offset), c.total) << c.range << " / " << c.length.value_or("-");
  }
  EXPECT_EQ(parse_content_range(head({}), 0), std::nullopt);
}

TEST(ResponseHeaders, ContentLengthAndEtag) {
  // A leading plus is accepted but a leading space is not. The last two values are the largest
  // 64-bit number and one more, which must be refused and not wrap to 0.
  const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> lengths = {
      {"123", 123}, {"+123", 123}, {" 123", std::nullopt}, {"-1", std::nullopt}, {"1e3", std::nullopt},
      {"", std::nullopt}, {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt}};
  for (const auto& [text, value] : lengths) EXPECT_EQ(parse_content_length(head({{"content-length", text}})), value) << text;
  EXPECT_EQ(parse_content_length(head({})), std::nullopt);

  // Blanks around the tag are trimmed, while its quotes belong to the value and stay.
  EXPECT_EQ(response_etag(head({{"etag", " \"a\"\t"}})), "\"a\"");
  EXPECT_EQ(response_etag(head({{"etag", "\"caf\xc3\xa9\""}})), std::nullopt);
  EXPECT_EQ(response_etag(head({})), std::nullopt);
  EXPECT_TRUE(is_visible_ascii("W/\"a b\"\t"));
  // CR and LF end a header line, so a tag holding them could not be sent back as a single header
  // value.
  EXPECT_FALSE(is_visible_ascii("a\r\nInjected: 1"));
}

}  // namespace
}  // namespace qn::download
