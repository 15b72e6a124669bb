/*
 * Checks the shortcut API on every system. ShortcutWorkingFolder gives the target's folder with
 * its trailing delimiter. An empty destination folder raises EShortcutError naming the shortcut. A
 * second CreateShortcut with the same name replaces the file. The shell's common Programs and
 * Desktop folders are non-empty and distinct. Tests that create shortcuts hold a TComApartment for
 * their duration.
 */
#include "platform/shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(ShortcutTest, WorkingFolderIsTheTargetsFolderWithItsDelimiter) {
  EXPECT_EQ(ShortcutWorkingFolder("C:\\KIV\\kiv-launcher.exe"), "C:\\KIV\\");
  EXPECT_EQ(ShortcutWorkingFolder("C:\\KIV\\bin\\kiv-launcher.exe"), "C:\\KIV\\bin\\");
  EXPECT_EQ(ShortcutWorkingFolder("/opt/kiv/launcher"), "/opt/kiv/");
  EXPECT_EQ(ShortcutWorkingFolder("launcher.exe"), "");
}

TEST(ShortcutTest, UnknownFolderRaisesInsteadOfWritingToTheRoot) {
  TComApartment com;
  try {
    // The empty folder argument must raise rather than put the shortcut at a root.
    CreateShortcut("C:\\KIV\\kiv-launcher.exe", "", "", "KIV", "");
    FAIL() << "no exception";
  } catch (const EShortcutError& e) {
    EXPECT_NE(e.Message().find("KIV"), std::string::npos);
  }
}

TEST(ShortcutTest, WritesAndReplacesTheShortcutFile) {
  TComApartment com;
  const std::string folder = testsupport::MakeTempFolder("shortcut");
  const std::string target = folder + PathDelim + "Lançador" + PathDelim + "kiv-launcher.exe";
  CreateShortcut(target, "", folder, "KIV Treinamento", "");
  const std::string path = folder + PathDelim + ShortcutFileName("KIV Treinamento");
  ASSERT_TRUE(std::filesystem::exists(Utf8Path(path)));
  const auto firstSize = std::filesystem::file_size(Utf8Path(path));
  // Adding an icon changes the file's size, which shows the second write replaced the first.
  CreateShortcut(target, "", folder, "KIV Treinamento", folder + PathDelim + "KIV Treinamento.ico");
  EXPECT_NE(std::filesystem::file_size(Utf8Path(path)), firstSize) << "the second shortcut replaced the first";
  // Exactly one entry means the replacement wrote no second file beside the first.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Utf8Path(folder)), {}), 1);
}

TEST(ShortcutTest, CommonFoldersComeFromTheShell) {
  EXPECT_FALSE(GetCommonProgramsFolder().empty());
  EXPECT_FALSE(GetCommonDesktopFolder().empty());
  EXPECT_NE(GetCommonProgramsFolder(), GetCommonDesktopFolder());
}

}  // namespace
}  // namespace kiv
