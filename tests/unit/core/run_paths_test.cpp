#include "core/run_paths.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "settings_fixture.hpp"

namespace qn::test {
namespace {

class CrossAccountTest : public SettingsFixture {
 protected:
  void become_admin() { ::setenv("QNSIM_ELEVATED", "1", 1); }
  std::string own_local_app_data() const { return machine.env().at("LOCALAPPDATA"); }
};

TEST_F(CrossAccountTest, AnotherUsersFolderMakesAnAdministratorCrossAccount) {
  ctx->data_dir.set(std::filesystem::path("/machine/Users/other/AppData/Local"));
  EXPECT_FALSE(is_cross_account_admin(app)) << "not an administrator";
  become_admin();
  EXPECT_TRUE(is_cross_account_admin(app));
}

TEST_F(CrossAccountTest, TheSameFolderWrittenDifferentlyIsNotCrossAccount) {
  become_admin();
  std::string same = own_local_app_data();
  for (char& c : same) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ctx->data_dir.set(std::filesystem::path(same + "/"));
  EXPECT_FALSE(is_cross_account_admin(app));
  ctx->data_dir.set(std::filesystem::path("  " + own_local_app_data() + "//"));
  EXPECT_FALSE(is_cross_account_admin(app));
}

TEST_F(CrossAccountTest, MissingOrEmptyFactsAreNotCrossAccount) {
  become_admin();
  EXPECT_FALSE(is_cross_account_admin(app)) << "no --data-dir";

  ctx->data_dir.set(std::filesystem::path(" \\\\?\\ "));
  EXPECT_FALSE(is_cross_account_admin(app)) << "the slot's key is empty";

  ctx->data_dir.set(std::filesystem::path("/machine/Users/other/AppData/Local"));
  ::setenv("LOCALAPPDATA", "/", 1);
  EXPECT_FALSE(is_cross_account_admin(app)) << "the variable's key is empty";
  ::unsetenv("LOCALAPPDATA");
  EXPECT_FALSE(is_cross_account_admin(app)) << "the variable is not set";
}

TEST(CrossAccountWithoutContext, IsFalse) {
  SimMachine machine;
  machine.enter();
  ::setenv("QNSIM_ELEVATED", "1", 1);
  App app;
  EXPECT_FALSE(is_cross_account_admin(app));
  EXPECT_FALSE(read_data_dir_override(app));
  store_local_msix(app, std::filesystem::path("/x.msix"));
  EXPECT_FALSE(read_local_msix(app));
}

}  // namespace
}  // namespace qn::test
