/*
 * Pins down two pure text functions: is_valid_version, which accepts a strict three-part version,
 * and find_release_checksum, which picks the installer's digest out of a checksum list. The list
 * is treated as a whole, so a fault in one line, a second entry for the program or a byte too many
 * yields no digest at all.
 */
#include "upkeep/release_checksum.hpp"

#include <gtest/gtest.h>

namespace qn::upkeep {
namespace {

using std::optional;
using std::string;

const string k_lower(64, 'a');
// The same digits as k_upper in the other letter case, so an upper-case list can be checked
// against the lower-case result.
const string k_digits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const string k_upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

TEST(ValidVersion, ThreePlainDecimalPartsUpTo65535) {
  for (const char* good : {"1.10.0", "0.0.1", "1.9.2", "65535.0.65535"}) EXPECT_TRUE(is_valid_version(good)) << good;
  // The near misses include a leading zero, a sign, a trailing blank, 65536 as one past the limit,
  // and a part too long for a 64-bit integer, which must be refused rather than wrap.
  for (const char* bad : {"1.9", "1.9.2.0", "01.9.2", "1.9.-2", "v1.9.2", "1.9.65536", "", "1..2", "1.9.2 ", "+1.9.2",
                          "1.9.99999999999999999999"}) {
    EXPECT_FALSE(is_valid_version(bad)) << bad;
  }
}

TEST(ReleaseChecksum, TheProgramsLineGivesItsDigestInLowerCase) {
  // The final line feed may be missing and CR LF is accepted. A well-formed list without the
  // program's name gives no digest, just as an empty one does.
  const std::pair<string, optional<string>> cases[] = {
      {k_digits + "  quillon-installer.exe\n", k_digits},
      {k_upper + "  quillon-installer.exe", k_digits},
      {k_lower + "  other.msix\r\n" + k_digits + "  quillon-installer.exe\r\n", k_digits},
      {k_lower + "  other.msix\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [list, expected] : cases) EXPECT_EQ(find_release_checksum(list), expected) << list;
}

TEST(ReleaseChecksum, OneMalformedLineOrATwiceNamedProgramSpoilsTheWholeList) {
  const string program = k_digits + "  quillon-installer.exe\n";
  // The last entry has a perfect line for the program; the 65-digit digest on the other line is
  // enough to refuse it.
  const string cases[] = {
      k_lower + "  other.msix\n\n" + program,                     // an empty line among the entries
      k_digits + " quillon-installer.exe\n",                      // one blank
      k_digits + "  Quillon-Installer.exe\n",                     // other letter case
      k_digits + "  quillon-installer.exe \n",                    // blank after the name
      k_digits + "   quillon-installer.exe\n",                    // blank before the name
      program + program,                                          // named twice
      string(63, 'a') + "g  quillon-installer.exe\n",             // not hex
      string(63, 'a') + "  quillon-installer.exe\n",              // 63 digits
      program + k_lower + "a  other.msix\n",                      // 65 digits on another line
  };
  for (const auto& list : cases) EXPECT_EQ(find_release_checksum(list), std::nullopt) << list;
}

// Other files' lines filling `size` bytes exactly, then the program's line.
string list_of_size(std::size_t size) {
  const string program = k_digits + "  quillon-installer.exe\n";
  std::size_t left = size - program.size();
  string list;
  // A filler line is 64 + 2 + 10 + 1 = 77 bytes. Stopping below two of them leaves 77 to 153
  // bytes, enough for one last line with a non-empty name.
  while (left >= 2 * 77) {
    list += k_lower + "  other.msix\n";
    left -= 77;
  }
  // The fixed parts of this line take 64 + 2 + 1 = 67 bytes and the name takes the rest. For 8192,
  // 8104 bytes precede the program's line; 104 fillers leave 96, so the name is 29 letters long.
  list += k_lower + "  " + string(left - 67, 'n') + "\n";
  return list + program;
}

TEST(ReleaseChecksum, AListLongerThan8192BytesIsRefused) {
  // The size is asserted first, since a slip in the helper's arithmetic would move the limit being
  // tested.
  ASSERT_EQ(list_of_size(8192).size(), 8192u);
  EXPECT_EQ(find_release_checksum(list_of_size(8192)), k_digits);
  ASSERT_EQ(list_of_size(8193).size(), 8193u);
  EXPECT_EQ(find_release_checksum(list_of_size(8193)), std::nullopt);
}

}  // namespace
}  // namespace qn::upkeep
