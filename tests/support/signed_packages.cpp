#include "support/signed_packages.hpp"

#include <zip.h>

#include <map>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "trusted_roots.hpp"

namespace qn::test {

const world::SigningIdentity& store_signer() { return signer_with(world::SignerProfile{}); }

const world::SigningIdentity& signer_with(const world::SignerProfile& profile) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<world::SigningIdentity>> made;
  std::lock_guard lock(mutex);
  auto& slot = made[{profile.root_subject, profile.publisher_subject}];
  if (!slot) {
    auto identity = world::create_signing_identity(profile);
    if (!identity) throw std::runtime_error("cannot make a signing identity: " + identity.error());
    slot = std::make_unique<world::SigningIdentity>(std::move(*identity));
  }
  return *slot;
}

void trust_signer(const std::filesystem::path& machine, const world::SigningIdentity& signer) {
  auto registered = world::register_trusted_root(machine, signer.root.get());
  ASSERT_TRUE(registered.has_value()) << registered.error();
}

world::MsixRecipe package_recipe(std::string version, std::string arch) {
  world::MsixRecipe recipe;
  recipe.version = std::move(version);
  recipe.arch = std::move(arch);
  recipe.size = k_package_bytes;
  return recipe;
}

std::filesystem::path build_package(const std::filesystem::path& path, const world::MsixRecipe& recipe,
                                    const world::SigningIdentity* signer) {
  std::filesystem::create_directories(path.parent_path());
  auto built = world::build_msix(path, recipe, signer);
  EXPECT_TRUE(built.has_value()) << built.error();
  return path;
}

void tamper_entry(const std::filesystem::path& package, const std::string& entry) {
  std::string bytes;  // read by libzip until the archive is closed
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  zip_stat_t stat;
  zip_stat_init(&stat);
  ASSERT_EQ(zip_stat(archive, entry.c_str(), 0, &stat), 0) << entry;
  bytes.assign(stat.size, 'X');
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(zip_file_replace(archive, stat.index, source, 0), 0);
  zip_set_file_compression(archive, stat.index, ZIP_CM_STORE, 0);
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

}  // namespace qn::test
