#include "powershell/deployment_checks.hpp"

#include <gtest/gtest.h>

namespace winsim::powershell {
namespace {

TEST(PublisherRefusal, TheManifestMustNameTheSignersSubject) {
  const struct {
    std::string_view manifest, subject;
    bool refused;
  } cases[] = {
      {"CN=Ostrel, O=Ostrel Ltd, C=DE", "CN=Ostrel, O=Ostrel Ltd, C=DE", false},
      {"CN=Ostrel,O=Ostrel Ltd,  C=DE", "CN=Ostrel, O=Ostrel Ltd, C=DE", false},  // blanks between names
      {"CN=Ostrel", "CN=Ostrel, O=Ostrel Ltd", true},
      {"O=Ostrel Ltd, CN=Ostrel", "CN=Ostrel, O=Ostrel Ltd", true},  // order counts
      {"CN=ostrel", "CN=Ostrel", true},
      {"CN=\"Ostrel, Ltd\"", "CN=\"Ostrel, Ltd\"", false},
      {"CN=\"Ostrel, Ltd\"", "CN=\"Ostrel\", Ltd", true},  // a quoted comma is part of the value
  };
  for (const auto& c : cases) {
    EXPECT_EQ(publisher_refusal(c.manifest, c.subject).has_value(), c.refused) << c.manifest << " / " << c.subject;
  }
  const auto refusal = publisher_refusal("CN=A", "CN=B");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->hresult, "0x80073CF0");
  EXPECT_EQ(refusal->text, "Package could not be opened.");
  EXPECT_EQ(refusal->detail,
            "error 0x8007000B: The app manifest publisher name (CN=A) must match the subject name of the signing "
            "certificate (CN=B).");
}

TEST(ProcessorRefusal, FollowsWhatEachProcessorRuns) {
  const struct {
    std::string_view package;
    std::optional<std::string_view> cpu;
    std::uint64_t build;
    bool refused;
  } cases[] = {
      {"x64", "x64", 22631, false},      {"X64", "x64", 22631, false},     {"x86", "x64", 22631, false},
      {"neutral", "x64", 22631, false},  {"", "x64", 22631, false},        {"arm64", "x64", 22631, true},
      {"arm", "x64", 22631, true},       {"amd64", "x64", 22631, true},    {"arm64", "arm64", 19045, false},
      {"arm", "arm64", 19045, false},    {"x86", "arm64", 19045, false},   {"x64", "arm64", 19045, true},
      {"x64", "arm64", 21999, true},     {"x64", "arm64", 22000, false},   {"arm64", std::nullopt, 22631, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(processor_refusal(c.package, c.cpu, c.build).has_value(), c.refused)
        << c.package << " on " << c.cpu.value_or("-") << " build " << c.build;
  }
  const auto refusal = processor_refusal("arm64", "x64", 22631);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->hresult, "0x80073D10");
  EXPECT_EQ(refusal->text, "The deployment operation failed because the package targets the wrong processor architecture.");
}

TEST(SpaceRefusal, TheUnpackedPackageMustFitInTheFreeSpace) {
  EXPECT_FALSE(space_refusal(1000, 1000));
  EXPECT_FALSE(space_refusal(1000, std::nullopt)) << "an unreadable drive is not judged";
  const auto refusal = space_refusal(1001, 1000);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->hresult, "0x80070070");
  EXPECT_EQ(refusal->text, "There is not enough space on the disk.");
}

}  // namespace
}  // namespace winsim::powershell
