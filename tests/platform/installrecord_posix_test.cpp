/*
 * Tests the file-backed install record store outside Windows. Each test gets a fresh temporary
 * root through SetInstallRecordRootForTesting. TearDown points the store back at the run's shared
 * root before deleting that folder. The cases check that key levels such as ".." stay inside the
 * root, and that a key or value which cannot be created raises ERegistryException with the
 * matching message text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/installrecord.h"
#include "platform/installrecordstore.h"
#include "platform/messagetext.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// The file-backed store: its own root per test, restored afterwards.
class InstallRecordStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testsupport::MakeTempFolder("store"); }
  void TearDown() override {
    // The reset comes before the folder is removed, so the store never points at a root that no
    // longer exists when the next test starts.
    testsupport::ResetInstallRecordRoot();
    std::filesystem::remove_all(root_);
  }
  std::string root_;
};

TEST_F(InstallRecordStoreTest, KeyLevelsCannotLeaveTheRoot) {
  SetInstallRecordRootForTesting(root_ + "/hklm");
  // "../../escape" as the program and ".." as the publisher would climb two levels above
  // root_/hklm if they were used as plain path parts.
  WriteInstallDirs("/a", "/b", "../../escape", "..");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/escape"));
  std::string launcher, app;
  // Reading with the same odd levels returns what was written, so writing and reading map them to
  // one and the same key.
  ReadInstallDirs(launcher, app, "../../escape", "..");
  EXPECT_EQ(launcher, "/a");
  EXPECT_EQ(app, "/b");
  // rfind(prefix, 0) == 0 is a prefix test: every file or folder created anywhere under root_ must
  // lie below root_/hklm.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
    EXPECT_EQ(entry.path().string().rfind(root_ + "/hklm", 0), 0u) << entry.path();
  }
}

TEST_F(InstallRecordStoreTest, KeyThatCannotBeCreatedRaises) {
  // A regular file as the root means the key's folder cannot be made, and the message names the
  // key as InstallRecordKey builds it with no publisher.
  std::ofstream(root_ + "/file") << "not a folder";
  SetInstallRecordRootForTesting(root_ + "/file");
  try {
    WriteInstallDirs("/a", "/b", "Prog", "");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), MessageText("sregistrykeynotcreated", {"\\SOFTWARE\\Prog"}).Text());
  }
}

TEST_F(InstallRecordStoreTest, ValueThatCannotBeWrittenRaises) {
  SetInstallRecordRootForTesting(root_);
  // A folder where the value's file should go.
  std::filesystem::create_directories(root_ + "/SOFTWARE/Prog/AppInstallDir/x");
  try {
    WriteInstallDirs("/a", "/b", "Prog", "");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    // A folder already sits where the AppInstallDir value's file belongs, so the key is created
    // but the value write fails, and the message names the value.
    EXPECT_EQ(e.Message(), MessageText("sregistryvaluenotset", {"AppInstallDir"}).Text());
  }
}

}  // namespace
}  // namespace kiv
