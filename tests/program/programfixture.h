#pragma once
// Fixture of the tests of the whole program: a fresh headless backend, and the
// registry record, the uninstall entries and the shell's folders standing in
// below a temporary folder of the test's own (outside Windows; Windows ignores
// these seams), put back when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/headless/headless.h"
#include "platform/fspath.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/uninstallentry.h"
#include "releasefixture.h"
#include "support/testsupport.h"

namespace kiv {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(const std::string& tag) : root(tag) {}

  void SetUp() override {
    headless::Reset();
    SetInstallRecordRootForTesting(PathUtf8(root.Path() / "registry"));
    SetUninstallEntryRootsForTesting(PathUtf8(root.Path() / "hklm"), PathUtf8(root.Path() / "hkcu"));
    SetSpecialFolderRootForTesting(PathUtf8(root.Path() / "shell"));
  }
  void TearDown() override {
    SetModuleFileNameForTesting("");
    SetInstallRecordRootForTesting("");
    SetUninstallEntryRootsForTesting("/var/lib/kiv-launcher/registry/Uninstall", "");
    SetSpecialFolderRootForTesting("");
  }

  // The current user's Start menu and desktop (the shell has them on every system).
  static void CreateUserShellFolders() {
    for (const std::string& folder : {GetUserProgramsFolder(), GetUserDesktopFolder()})
      std::filesystem::create_directories(Utf8Path(folder));
  }

  // Makes a file of the root folder "the running launcher".
  void PlantRunningLauncher() {
    WriteFile(root.Path() / "running.exe", "the running launcher's bytes");
    SetModuleFileNameForTesting(PathUtf8(root.Path() / "running.exe"));
  }

  TTempFolder root;
};

}  // namespace kiv
