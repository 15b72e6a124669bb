/*
 * Checks that kiv::UserStateFolder gives each client folder its own existing folder under the base
 * set through SetUserStateBaseForTesting, that it returns the same folder when asked again, and
 * that it returns an empty string for an empty client folder.
 */
#include "platform/userstate.h"

#include <gtest/gtest.h>

#include "platform/filewalk.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

class UserStateTest : public ::testing::Test {
 protected:
  // Every test gets a fresh temporary base, and TearDown sets the base back to "" so later tests
  // see the default.
  void SetUp() override { SetUserStateBaseForTesting(base_.Utf8()); }
  void TearDown() override { SetUserStateBaseForTesting(""); }
  testsupport::TTempFolder base_{"userstate"};
};

TEST_F(UserStateTest, OneFolderPerClientFolderCreatedBelowTheBase) {
  const std::string a = UserStateFolder(JoinPath(base_.Utf8(), "client-a"));
  const std::string b = UserStateFolder(JoinPath(base_.Utf8(), "client-b"));
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(DirectoryExists(a));
  // rfind with position 0 is a prefix test: the state folder must lie below the base.
  EXPECT_EQ(a.rfind(base_.Utf8(), 0), 0u) << a;
  // Asked again, the same folder: what was kept there is found.
  EXPECT_EQ(UserStateFolder(JoinPath(base_.Utf8(), "client-a")), a);
}

TEST_F(UserStateTest, NoClientFolderMeansNoStateFolder) { EXPECT_EQ(UserStateFolder(""), ""); }

}  // namespace
}  // namespace kiv
