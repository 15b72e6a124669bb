// Who else may write a folder, from its owner and access list. Wine derives
// both from the Unix owner and mode (other users' write bit: an entry for
// Everyone), so what this shows under Wine is the reading of the list; the
// accounts Windows itself puts there (Users, Authenticated Users, CREATOR
// OWNER, TrustedInstaller) are checked on Windows only.
#include <gtest/gtest.h>

#include "platform/filewalk.h"
#include "platform/folderpermission.h"
#include "platform/folderwriters.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(OtherUsersMayWriteWindows, ANewFolderIsTheUsersAndAGrantedOneIsNot) {
  const testsupport::TTempFolder temp("writers");
  const std::string folder = JoinPath(temp.Utf8(), "pasta");
  ASSERT_TRUE(CreateFolder(folder));
  EXPECT_FALSE(OtherUsersMayWrite(folder));
  GrantFolderPermissions(folder);
  EXPECT_TRUE(OtherUsersMayWrite(folder)) << "a folder opened to all users";
  EXPECT_TRUE(OtherUsersMayWrite(JoinPath(folder, "none"))) << "what cannot be examined counts as shared";
}

}  // namespace
}  // namespace kiv
