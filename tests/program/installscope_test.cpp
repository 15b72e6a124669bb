// Whom an installation is for: its folders, which record a start of the
// launcher belongs to and which installation an uninstallation removes, with
// the native stand-ins of both registry hives and the shell's folders.
#include "install/installscope.h"

#include <gtest/gtest.h>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/elevation.h"
#include "platform/nativepath.h"
#include "platform/shortcut.h"
#include "platform/uninstallentry.h"
#include "programfixture.h"

namespace kiv {
namespace {

class InstallScopeTest : public ProgramTest {
 protected:
  InstallScopeTest() : ProgramTest("installscope") {}
  void SetUp() override {
    ProgramTest::SetUp();
    configuration.ProgramName = "KIV Escopo";
    configuration.Publisher = "Talvor";
    configuration.LauncherExecutablePath = "kiv-launcher.exe";
    configuration.DefaultLauncherInstallDir = "C:\\Program Files\\KIV Escopo";
  }
  // Records are deleted from both hives, plus the user uninstall entry, because under Wine they
  // persist between tests.
  void TearDown() override {
    // Under Wine the records are the prefix's real registry.
    for (const TRegistryHive hive : {TRegistryHive::Machine, TRegistryHive::User})
      DeleteInstallRecord("KIV Escopo", "Talvor", hive);
    DeleteUninstallEntry(TRegistryHive::User, UninstallEntryName("KIV Escopo", "Talvor"));
    ProgramTest::TearDown();
  }
  TLauncherConfiguration configuration;
};

TEST_F(InstallScopeTest, FoldersOfEachScope) {
  EXPECT_EQ(DefaultLauncherFolder(configuration, TInstallScope::Machine), "C:\\Program Files\\KIV Escopo");
  const std::string own = GetUserProgramFilesFolder();
  ASSERT_FALSE(own.empty());
  // The user scope's default launcher folder is the user's own program files folder joined to the
  // program name.
  EXPECT_EQ(DefaultLauncherFolder(configuration, TInstallScope::User), own + PathDelim + "KIV Escopo");
  const std::string l = "D:\\L";
  // Each case gives the app folder setting, the scope and the app folder expected for launcher
  // folder D:\L.
  const struct {
    const char* setting;
    TInstallScope scope;
    std::string app;
  } cases[] = {
      {"C:\\ProgramData\\KIV", TInstallScope::Machine, "C:\\ProgramData\\KIV"},
      {"app", TInstallScope::Machine, l + PathDelim + "app"},
      {"\\rooted", TInstallScope::Machine, l + PathDelim + "\\rooted"},
      // The current user's client folder never leaves the user's own folders.
      {"C:\\ProgramData\\KIV", TInstallScope::User, l + PathDelim + "app"},
      {"\\\\server\\share\\KIV", TInstallScope::User, l + PathDelim + "app"},
      {"cliente", TInstallScope::User, l + PathDelim + "cliente"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    configuration.DefaultAppInstallDir = c.setting;
    EXPECT_EQ(AppFolderFor(configuration, c.scope, l), c.app);
  }
  // Each scope maps to its own shell folders, and the user and common folders must differ for this
  // mapping to be checked.
  EXPECT_EQ(ProgramsFolderFor(TInstallScope::Machine), GetCommonProgramsFolder());
  EXPECT_EQ(DesktopFolderFor(TInstallScope::Machine), GetCommonDesktopFolder());
  EXPECT_EQ(ProgramsFolderFor(TInstallScope::User), GetUserProgramsFolder());
  EXPECT_EQ(DesktopFolderFor(TInstallScope::User), GetUserDesktopFolder());
  EXPECT_NE(GetUserProgramsFolder(), GetCommonProgramsFolder());
  EXPECT_NE(GetUserDesktopFolder(), GetCommonDesktopFolder());
}

TEST_F(InstallScopeTest, CommandLineChoiceAgainstThePackage) {
  // With both the package and the command line leaving the choice open, the scope follows whether
  // the process runs elevated.
  const TInstallScope asAdministrator = IsProcessElevated() ? TInstallScope::Machine : TInstallScope::User;
  const struct {
    TInstallScope allowed;
    TInstallScope requested;
    std::string error;
    TInstallScope scope;
  } cases[] = {
      {TInstallScope::Machine, TInstallScope::Ask, "", TInstallScope::Machine},
      {TInstallScope::Machine, TInstallScope::Machine, "", TInstallScope::Machine},
      {TInstallScope::Machine, TInstallScope::User, ssetupscopemachineonly, TInstallScope::Machine},
      {TInstallScope::User, TInstallScope::Ask, "", TInstallScope::User},
      {TInstallScope::User, TInstallScope::Machine, ssetupscopeuseronly, TInstallScope::Machine},
      {TInstallScope::Ask, TInstallScope::User, "", TInstallScope::User},
      {TInstallScope::Ask, TInstallScope::Machine, "", TInstallScope::Machine},
      {TInstallScope::Ask, TInstallScope::Ask, "", asAdministrator},
  };
  for (const auto& c : cases) {
    // The trace combines both enum values into one number so a failing case can be told apart.
    SCOPED_TRACE(static_cast<int>(c.allowed) * 10 + static_cast<int>(c.requested));
    configuration.InstallScope = c.allowed;
    // Starting from Machine; the scope is checked only when the call returns no error text, an
    // empty string meaning success.
    TInstallScope scope = TInstallScope::Machine;
    EXPECT_EQ(ResolveInstallScope(configuration, c.requested, scope), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(scope, c.scope);
    }
  }
}

TEST_F(InstallScopeTest, EachLauncherRunsItsOwnInstallationAndTheUsersComesFirst) {
  const std::string user = "C:\\Users\\maria\\AppData\\Local\\Programs\\KIV Escopo";
  const std::string machine = "C:\\Program Files\\KIV Escopo";
  const std::string exe = std::string(1, PathDelim) + "kiv-launcher.exe";
  // With only the machine record, a launcher running from the machine folder finds the machine
  // installation and its app folder.
  WriteInstallDirs(machine, machine + "\\app", "KIV Escopo", "Talvor", TRegistryHive::Machine);
  TInstallation found;
  ASSERT_TRUE(FindRunningInstallation(configuration, machine + exe, found));
  EXPECT_EQ(found.Scope, TInstallScope::Machine);
  EXPECT_EQ(found.AppInstallDir, machine + "\\app");

  WriteInstallDirs(user, user + "\\app", "KIV Escopo", "Talvor", TRegistryHive::User);
  ASSERT_TRUE(FindRunningInstallation(configuration, user + exe, found));
  EXPECT_EQ(found.Scope, TInstallScope::User);
  EXPECT_EQ(found.LauncherInstallDir, user);
  EXPECT_EQ(found.AppInstallDir, user + "\\app");
  // The machine's launcher still runs the machine's installation for this user.
  ASSERT_TRUE(FindRunningInstallation(configuration, machine + exe, found));
  EXPECT_EQ(found.Scope, TInstallScope::Machine);
  // Neither: the installer runs; the machine's record is what was found.
  EXPECT_FALSE(FindRunningInstallation(configuration, "C:\\Downloads\\kiv-setup.exe", found));
  EXPECT_EQ(found.LauncherInstallDir, machine);
  // A path that differs from the user's record only in letter case does not match it.
  EXPECT_FALSE(FindRunningInstallation(configuration, AsciiLower(user) + exe, found));
}

TEST_F(InstallScopeTest, WhichInstallationAnUninstallationRemoves) {
  const std::string package = "C:\\Downloads\\kiv-setup.exe";
  const std::string user = "C:\\Users\\maria\\Programs\\KIV";
  const std::string machine = "C:\\Program Files\\KIV";
  const std::string exe = std::string(1, PathDelim) + "kiv-launcher.exe";
  // Nothing installed: the machine's (it then says there is nothing to remove).
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::Ask), TInstallScope::Machine);
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::User), TInstallScope::User);
  // Only an entry left in the user's hive.
  WriteUninstallEntry(TRegistryHive::User, UninstallEntryName("KIV Escopo", "Talvor"), TUninstallEntry());
  // A lone uninstall entry in the user hive is enough to turn Ask toward the user.
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::Ask), TInstallScope::User);
  // A record wins over a lone entry; the user's record over the machine's.
  WriteInstallDirs(machine, machine, "KIV Escopo", "Talvor", TRegistryHive::Machine);
  // Writing the machine record makes it win over the user's lone entry, and writing the user's
  // record then makes the user win; an explicit Machine request is still honoured.
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::Ask), TInstallScope::Machine);
  WriteInstallDirs(user, user, "KIV Escopo", "Talvor", TRegistryHive::User);
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::Ask), TInstallScope::User);
  EXPECT_EQ(UninstallScope(configuration, package, TInstallScope::Machine), TInstallScope::Machine);
  // An installed launcher removes its own installation, whatever was asked.
  EXPECT_EQ(UninstallScope(configuration, machine + exe, TInstallScope::Ask), TInstallScope::Machine);
  EXPECT_EQ(UninstallScope(configuration, machine + exe, TInstallScope::User), TInstallScope::Machine);
  EXPECT_EQ(UninstallScope(configuration, user + exe, TInstallScope::Machine), TInstallScope::User);
}

}  // namespace
}  // namespace kiv
