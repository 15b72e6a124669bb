/*
 * Checks on POSIX that GrantFolderPermissions opens a whole tree to group and others. A temporary
 * tree with owner-only modes and a symbolic link leading outside it is granted, then read back
 * through lstat. Folders come out 0777, files keep their own execute choice, and the link's target
 * is untouched. A missing or empty path must pass without an exception.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/folderpermission.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// lstat reads a link itself, not its target; masking with 07777 drops the file-type bits so a
// folder compares as plain 0777. If lstat fails, info stays zeroed and the result is 0.
mode_t Mode(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FolderPermissionPosixTest, GroupAndOthersMayReadWriteEverythingBelow) {
  const std::string root = testsupport::MakeTempFolder("grant");
  const std::string app = root + "/app";
  std::filesystem::create_directories(app + "/conf/deep");
  std::ofstream(app + "/conf/proxy.properties") << "x";
  std::ofstream(app + "/client") << "x";
  std::ofstream(root + "/outside") << "x";
  // Owner-only modes first, so each wider mode checked below can only come from the grant.
  chmod(app.c_str(), 0700);
  chmod((app + "/conf").c_str(), 0700);
  chmod((app + "/conf/deep").c_str(), 0700);
  chmod((app + "/conf/proxy.properties").c_str(), 0600);
  chmod((app + "/client").c_str(), 0700);
  chmod((root + "/outside").c_str(), 0600);
  std::filesystem::create_symlink(root + "/outside", app + "/link");

  GrantFolderPermissions(app);

  EXPECT_EQ(Mode(app), 0777u);
  EXPECT_EQ(Mode(app + "/conf"), 0777u);
  EXPECT_EQ(Mode(app + "/conf/deep"), 0777u);
  EXPECT_EQ(Mode(app + "/conf/proxy.properties"), 0666u);
  // The file that was 0700 becomes 0777 and the one that was 0600 becomes 0666, so execute bits
  // are widened only where the owner had them.
  EXPECT_EQ(Mode(app + "/client"), 0777u);
  EXPECT_EQ(Mode(root + "/outside"), 0600u) << "a link is not followed";
  std::filesystem::remove_all(root);
}

// Passing means neither call throws.
TEST(FolderPermissionPosixTest, MissingFolderIsSilent) {
  GrantFolderPermissions("/no/such/folder/kiv");
  GrantFolderPermissions("");
}

}  // namespace
}  // namespace kiv
