#include "platform/registry.hpp"

#include <stdlib.h>

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sim_machine.hpp"

namespace qn::platform {
namespace {

using test::read_file;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { m_.enter(); }
  nlohmann::json registry_file() const { return nlohmann::json::parse(read_file(m_.root() / "registry.json")); }
  test::SimMachine m_;
};

TEST_F(Registry, DwordValuesCarryTheirBytesInEitherByteOrder) {
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\T", "le", "REG_DWORD", "4"});
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\T", "be", "REG_DWORD_BIG_ENDIAN", "4"});
  m_.winsim({"reg-set", "HKLM\\SOFTWARE\\T", "q", "REG_QWORD", "1"});
  m_.winsim({"reg-set-hex", "HKLM\\SOFTWARE\\T", "short", "REG_DWORD", "0400"});

  auto le = read_registry_value(Hive::local_machine, "SOFTWARE\\T", "LE");
  ASSERT_TRUE(le);
  EXPECT_EQ(le->type, RegType::dword);
  EXPECT_EQ(le->bytes, std::string("\x04\0\0\0", 4));
  auto be = read_registry_value(Hive::local_machine, "software\\t", "be");
  ASSERT_TRUE(be);
  EXPECT_EQ(be->type, RegType::dword_big_endian);
  EXPECT_EQ(be->bytes, std::string("\0\0\0\x04", 4));
  auto q = read_registry_value(Hive::local_machine, "SOFTWARE\\T", "q");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->bytes.size(), 8u);
  auto shortened = read_registry_value(Hive::local_machine, "SOFTWARE\\T", "short");
  ASSERT_TRUE(shortened);
  EXPECT_EQ(shortened->bytes, std::string("\x04\0", 2));
}

TEST_F(Registry, OpeningTellsAMissingKeyFromARefusedOne) {
  EXPECT_TRUE(open_registry_key(Hive::local_machine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"));
  // A key that only has subkeys exists too.
  EXPECT_TRUE(open_registry_key(Hive::local_machine, "SOFTWARE\\Microsoft"));

  auto missing = open_registry_key(Hive::local_machine, "SOFTWARE\\Nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, k_error_file_not_found);
  EXPECT_EQ(missing.error().text, "The system cannot find the file specified. (os error 2)");

  m_.winsim({"put", "registry.json", "/HKLM\\SOFTWARE\\Locked/@access", "\"denied\""});
  auto denied = open_registry_key(Hive::local_machine, "SOFTWARE\\Locked");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().code, k_error_access_denied);
  EXPECT_EQ(denied.error().text, "Access is denied. (os error 5)");
  EXPECT_FALSE(enumerate_registry_subkeys(Hive::local_machine, "SOFTWARE\\Locked"));
}

TEST_F(Registry, SubkeysAreTheDirectChildrenInCaseInsensitiveOrder) {
  m_.winsim({"reg-set", "HKCU\\Software\\P\\beta\\deep", "v", "REG_SZ", "x"});
  m_.winsim({"reg-set", "HKCU\\Software\\P\\Alpha", "v", "REG_SZ", "x"});
  m_.winsim({"reg-set", "HKCU\\Software\\P\\BETA", "w", "REG_SZ", "x"});
  m_.winsim({"reg-set", "HKCU\\Software\\Pq", "v", "REG_SZ", "x"});
  auto names = enumerate_registry_subkeys(Hive::current_user, "software\\p");
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Alpha", "BETA"}));

  m_.winsim({"reg-set", "HKCU\\Software\\Empty", "v", "REG_SZ", "x"});
  auto none = enumerate_registry_subkeys(Hive::current_user, "Software\\Empty");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(enumerate_registry_subkeys(Hive::current_user, "Software\\Absent").error().code, k_error_file_not_found);
}

TEST_F(Registry, MachineWritesByANonAdministratorAreRefusedWithAccessDenied) {
  const auto before = registry_file();
  auto created = create_registry_key(Hive::local_machine, "SOFTWARE\\New");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().code, 5);
  EXPECT_EQ(created.error().text, "Access is denied. (os error 5)");
  auto set = set_registry_dword(Hive::local_machine, "SYSTEM\\CurrentControlSet\\Services\\AppXSvc", "Start", 4);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().code, 5);
  EXPECT_EQ(registry_file(), before) << "a refused write changes nothing";

  // The user's own hive is the user's to write.
  ASSERT_TRUE(create_registry_key(Hive::current_user, "Software\\Mine"));
  ASSERT_TRUE(set_registry_dword(Hive::current_user, "Software\\Mine", "Flag", 7));
  EXPECT_EQ(read_registry_value(Hive::current_user, "Software\\Mine", "Flag")->number, 7u);
}

TEST_F(Registry, AnAdministratorWritesDwordsIntoExistingKeysKeepingTheirSpelling) {
  ::setenv("QNSIM_ELEVATED", "1", 1);
  ASSERT_TRUE(create_registry_key(Hive::local_machine, "SOFTWARE\\New\\Key"));
  ASSERT_TRUE(create_registry_key(Hive::local_machine, "software\\new\\key")) << "an existing key opens";
  ASSERT_TRUE(set_registry_dword(Hive::local_machine, "software\\new\\KEY", "Value", 1));
  ASSERT_TRUE(set_registry_dword(Hive::local_machine, "SOFTWARE\\New\\Key", "VALUE", 2));
  const auto file = registry_file();
  ASSERT_TRUE(file.contains("HKLM\\SOFTWARE\\New\\Key"));
  EXPECT_EQ(file["HKLM\\SOFTWARE\\New\\Key"], (nlohmann::json{{"Value", {{"type", "REG_DWORD"}, {"data", 2}}}}));

  auto missing = set_registry_dword(Hive::local_machine, "SOFTWARE\\Absent", "Value", 1);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, k_error_file_not_found);
}

TEST_F(Registry, EachUserHasAnOwnCurrentUserHiveAndAllShareTheMachineHive) {
  // ann writes through the product, bob through the machine's tool, each as himself.
  ::setenv("QNSIM_USER", "ann", 1);
  ASSERT_TRUE(create_registry_key(Hive::current_user, "Software\\Mine"));
  ASSERT_TRUE(set_registry_dword(Hive::current_user, "Software\\Mine", "Who", 1));
  ::setenv("QNSIM_USER", "bob", 1);
  EXPECT_FALSE(registry_key_exists(Hive::current_user, "Software\\Mine")) << "ann's key is not in bob's hive";
  m_.winsim({"reg-set", "HKCU\\Software\\Mine", "Who", "REG_DWORD", "2"});
  ::setenv("QNSIM_ELEVATED", "1", 1);
  ASSERT_TRUE(create_registry_key(Hive::local_machine, "SOFTWARE\\Shared"));
  ::unsetenv("QNSIM_ELEVATED");

  const std::pair<const char*, std::optional<std::uint64_t>> seen[] = {{"ann", 1}, {"bob", 2}, {"", std::nullopt}};
  for (const auto& [user, who] : seen) {
    ::setenv("QNSIM_USER", user, 1);  // empty: the machine's own user
    const auto value = read_registry_value(Hive::current_user, "software\\mine", "who");
    EXPECT_EQ(value ? std::optional(value->number) : std::nullopt, who) << user;
    EXPECT_TRUE(registry_key_exists(Hive::local_machine, "SOFTWARE\\Shared")) << user;
  }
  ::unsetenv("QNSIM_USER");
  const auto file = registry_file();
  EXPECT_TRUE(file.contains("HKU\\ann\\Software\\Mine"));
  EXPECT_TRUE(file.contains("HKU\\bob\\Software\\Mine"));
}

TEST(RegistryWithoutMachine, ReadsFindNothingAndWritesFail) {
  ::unsetenv("QNSIM_ROOT");
  EXPECT_FALSE(registry_key_exists(Hive::local_machine, "SOFTWARE"));
  EXPECT_EQ(open_registry_key(Hive::local_machine, "SOFTWARE").error().code, k_error_file_not_found);
  EXPECT_FALSE(create_registry_key(Hive::current_user, "Software\\X"));
}

}  // namespace
}  // namespace qn::platform
