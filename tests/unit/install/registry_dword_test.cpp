#include "install/registry_dword.hpp"

#include "install_fixture.hpp"

namespace qn {
namespace {

using platform::Hive;

class RegistryDword : public test::InstallTest {};

TEST_F(RegistryDword, OnlyFourByteDwordsInEitherByteOrderArePresent) {
  struct Case {
    std::vector<std::string> set;  // winsim command
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {{"reg-set", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD", "1"}, 1u},
      {{"reg-set", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD", "4294967295"}, 4294967295u},
      {{"reg-set", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD_BIG_ENDIAN", "4"}, 4u},
      {{"reg-set-hex", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD", "02010000"}, 258u},
      {{"reg-set-hex", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD_BIG_ENDIAN", "00000102"}, 258u},
      {{"reg-set-hex", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD", "0100"}, std::nullopt},
      {{"reg-set-hex", "HKLM\\SOFTWARE\\T", "V", "REG_DWORD", "0100000000"}, std::nullopt},
      {{"reg-set", "HKLM\\SOFTWARE\\T", "V", "REG_QWORD", "0"}, std::nullopt},
      {{"reg-set-hex", "HKLM\\SOFTWARE\\T", "V", "REG_BINARY", "01000000"}, std::nullopt},
      {{"reg-set", "HKLM\\SOFTWARE\\T", "V", "REG_SZ", "1"}, std::nullopt},
  };
  for (const auto& c : cases) {
    m_.winsim(c.set);
    EXPECT_EQ(install::read_optional_dword(Hive::local_machine, "SOFTWARE\\T", "V"), c.value) << c.set[3] << " " << c.set[4];
  }
  EXPECT_EQ(install::read_optional_dword(Hive::local_machine, "SOFTWARE\\T", "Other"), std::nullopt);
  EXPECT_EQ(install::read_optional_dword(Hive::local_machine, "SOFTWARE\\Absent", "V"), std::nullopt);
}

}  // namespace
}  // namespace qn
