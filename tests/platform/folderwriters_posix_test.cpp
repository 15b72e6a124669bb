// Who else may write a folder, from its owner and mode bits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folderpermission.h"
#include "platform/folderwriters.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(OtherUsersMayWrite, FromTheFoldersModeAndOwner) {
  const testsupport::TTempFolder temp("writers");
  const std::string folder = temp.Utf8();
  const struct {
    mode_t mode;
    bool others;
  } cases[] = {{0700, false}, {0755, false}, {0500, false}, {0770, true}, {0707, true}, {01777, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(OtherUsersMayWrite(folder), c.others);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  GrantFolderPermissions(folder);
  EXPECT_TRUE(OtherUsersMayWrite(folder)) << "a folder opened to all users";
  EXPECT_TRUE(OtherUsersMayWrite(folder + "/none")) << "what cannot be examined counts as shared";
  // Another user's folder: he may change its mode at any time.
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_TRUE(OtherUsersMayWrite(folder));
    ASSERT_EQ(chown(folder.c_str(), 0, static_cast<gid_t>(-1)), 0);
  }
}

}  // namespace
}  // namespace kiv
