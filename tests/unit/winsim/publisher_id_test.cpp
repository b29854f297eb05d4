#include "state/publisher_id.hpp"

#include <gtest/gtest.h>

namespace winsim {
namespace {

TEST(PublisherId, IsWindowsHashOfThePublisherName) {
  EXPECT_EQ(publisher_id_of("CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"),
            "8wekyb3d8bbwe");
  EXPECT_EQ(publisher_id_of("CN=Microsoft Windows, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"),
            "cw5n1h2txyewy");
}

TEST(PublisherId, TheServedAppKeepsItsFamily) {
  EXPECT_EQ(publisher_id_of("CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8"), "7h3mwtk5r9fe1");
  EXPECT_NE(publisher_id_of("CN=7C2E9A41-D5B8-4F63-A0E2-19B4C7F3D6A8, O=Other"), "7h3mwtk5r9fe1");
  EXPECT_EQ(publisher_id_of("CN=\u00C9diteur").size(), 13u);
}

}  // namespace
}  // namespace winsim
