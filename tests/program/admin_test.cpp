// What administrators use: the silent installation, the uninstallation and
// the launcher's own update log, against the test nginx with the native
// stand-ins of the registry, the shell's folders and the headless dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

#include "core/buildversion.h"
#include "core/logfile.h"
#include "core/resources.h"
#include "gui/headless/headless.h"
#include "install/installscope.h"
#include "install/silentinstall.h"
#include "install/uninstaller.h"
#include "platform/comapartment.h"
#include "platform/elevation.h"
#include "platform/filewalk.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/paths.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/systemfolders.h"
#include "platform/uninstallentry.h"
#include "platform/userstate.h"
#include "programfixture.h"
#include "support/folderaccess.h"
#include "update/backgroundupdate.h"
#include "update/staging.h"
#include "update/updatelog.h"
#include "update/updater.h"

namespace kiv {
namespace {

// Fixture for the administrators' paths: it configures a program "KIV Teste" by "Talvor" under the
// test's root folder, plants the running launcher and creates the shared shell folders that get
// shortcuts; root and PlantRunningLauncher come from ProgramTest.
class AdminTest : public ProgramTest {
 protected:
  AdminTest() : ProgramTest("admin") {}
  void SetUp() override {
    // The base fixture's SetUp runs before the configuration is filled in.
    ProgramTest::SetUp();
    configuration.ProgramName = "KIV Teste";
    configuration.Publisher = "Talvor";
    configuration.LauncherExecutablePath = "kiv-launcher.exe";
    configuration.AppExecutablePath = "kiv-cliente.exe";
    // The default folder name holds a blank and a non-ASCII letter, so paths pass through UTF-8
    // conversion and quoting.
    configuration.DefaultLauncherInstallDir = PathUtf8(root.Path() / "Programas" / "KIV Padrão");
    configuration.DefaultAppInstallDir = "app";
    // Files under these patterns count as the user's: the tests below expect conf/ to survive both
    // uninstallation and upgrade.
    configuration.IgnoreFiles = {"conf/", "*.log"};
    // The installation copies these bytes as the launcher, which is why the round trip expects
    // "the running launcher's bytes" in the launcher folder.
    PlantRunningLauncher();
    // The test profile may lack these folders; they are created so that shortcuts have somewhere
    // to go.
    std::filesystem::create_directories(Utf8Path(GetCommonProgramsFolder()));
    std::filesystem::create_directories(Utf8Path(GetCommonDesktopFolder()));
  }
  // Both hives are read because the hive that holds the entry depends on whether the process is
  // elevated; true if either one has it.
  bool EntryExists() {
    TUninstallEntry entry;
    const std::string name = UninstallEntryName("KIV Teste", "Talvor");
    return ReadUninstallEntry(TRegistryHive::Machine, name, entry) ||
           ReadUninstallEntry(TRegistryHive::User, name, entry);
  }
  // Full path of the program's shortcut inside a given folder.
  std::filesystem::path Shortcut(const std::string& folder) { return Utf8Path(folder) / ShortcutFileName("KIV Teste"); }

  TComApartment com;
  TLauncherConfiguration configuration;
};

TEST_F(AdminTest, SilentInstallThenUninstallKeepingUserData) {
  TRelease release("admin-roundtrip");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Add("lib/a.dll", "library");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  // The folder name holds a blank and non-ASCII letters.
  const std::string launcherDir = PathUtf8(root.Path() / "Programas" / "KIV Ação");
  const std::string appDir = launcherDir + PathDelim + "app";
  const std::string logName = PathUtf8(root.Path() / "install.log");

  // Through the authenticating proxy: its password reaches neither the log nor the entry.
  const std::string password = testsupport::Env("KIV_PROXY_PASSWORD");
  // /D= comes last and its value holds an unquoted blank.
  const TSetupOptions options =
      ParseSetupOptions("/S /NODESKTOP /PROXY=127.0.0.1:" + testsupport::Env("KIV_PROXY_PORT") +
                        " /PROXYUSER=" + testsupport::Env("KIV_PROXY_USER") + " /PROXYPASS=" + password +
                        " /LOG=" + logName + " /D=" + launcherDir);
  // An empty Error means every option was understood.
  ASSERT_EQ(options.Error, "");
  // Other tests install the same program with a desktop shortcut into the same
  // profile (under Wine: the prefix's real desktop).
  std::error_code ignored;
  std::filesystem::remove(Shortcut(GetCommonDesktopFolder()), ignored);
  TSilentInstall install(configuration, options);
  // Exit code 0 means success; FailureReason is printed otherwise.
  ASSERT_EQ(install.Run(), 0) << install.FailureReason();
  // A silent installation must show no dialog at all.
  EXPECT_TRUE(headless::ShownDialogs().empty());

  EXPECT_EQ(ReadFile(Utf8Path(launcherDir) / "kiv-launcher.exe"), "the running launcher's bytes");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "lib" / "a.dll"), "library");
  std::string storedLauncher, storedApp;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor");
  EXPECT_EQ(storedLauncher, launcherDir);
  EXPECT_EQ(storedApp, appDir);
  TUninstallEntry entry;
  // Not root here: the user's hive, as for an installation made without administrator rights.
  const TRegistryHive hive = IsProcessElevated() ? TRegistryHive::Machine : TRegistryHive::User;
  ASSERT_TRUE(ReadUninstallEntry(hive, UninstallEntryName("KIV Teste", "Talvor"), entry));
  EXPECT_EQ(entry.DisplayName, "KIV Teste");
  EXPECT_EQ(entry.Publisher, "Talvor");
  // The build version, as the running executable carries it.
  EXPECT_EQ(entry.DisplayVersion, BuildVersionText(RunningLauncherBuild()));
  EXPECT_EQ(entry.InstallLocation, launcherDir);
  // The launcher path is quoted because the folder name holds a blank; the quiet form only adds
  // /S.
  EXPECT_EQ(entry.UninstallString, "\"" + launcherDir + PathDelim + "kiv-launcher.exe\" /uninstall");
  EXPECT_EQ(entry.QuietUninstallString, "\"" + launcherDir + PathDelim + "kiv-launcher.exe\" /uninstall /S");
  // At least 1 KB is expected because files were installed.
  EXPECT_GE(entry.EstimatedSizeKB, 1u);
  EXPECT_TRUE(std::filesystem::exists(Shortcut(GetCommonProgramsFolder())));
  EXPECT_FALSE(std::filesystem::exists(Shortcut(GetCommonDesktopFolder()))) << "/NODESKTOP";
  // The proxy settings file exists because /PROXY was given.
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(TProxyConfig::FilePath(appDir))));
  const std::string log = ReadFile(Utf8Path(logName));
  EXPECT_NE(log.find("Resultado: aplicação instalada com sucesso (código de saída 0)"), std::string::npos) << log;
  EXPECT_NE(log.find("Arquivos que serão baixados: "), std::string::npos) << log;
  // Guarded because find of an empty string returns 0, which would fail the check whenever no
  // password is configured.
  if (!password.empty()) {
    EXPECT_EQ(log.find(password), std::string::npos);
  }

  // The user's data (an ignored pattern) and a client log exist when the uninstallation runs.
  WriteFile(Utf8Path(appDir) / "conf" / "user.properties", "dados do usuário");
  // The patterns name files as Windows does, whatever the letter case
  // ("conf/" is "CONF\" there; under Wine this is the same folder as above).
  WriteFile(Utf8Path(appDir) / "CONF" / "janela.properties", "posição da janela");
  headless::QueuePress("Sim");  // remove?
  headless::QueuePress("Sim");  // keep the user's data?
  TUninstaller uninstaller(configuration, false);
  uninstaller.WaitMs = 500;
  // urRemoved even though the user's data stays behind.
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  const auto& shown = headless::ShownDialogs();
  // Exactly the two questions that were answered plus the completion message; a fourth would be a
  // question nobody expected.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Text, FormatStr(suninstallconfirm, "KIV Teste"));
  EXPECT_EQ(shown[1].Text, suninstallkeepuserdata);
  EXPECT_EQ(shown[2].Text, FormatStr(suninstallcomplete, "KIV Teste"));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(launcherDir) / "kiv-launcher.exe"));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "lib"));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "kiv-cliente.exe"));
  // The user's data under "conf/" survives in both letter cases.
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "conf" / "user.properties"), "dados do usuário");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "CONF" / "janela.properties"), "posição da janela");
  EXPECT_FALSE(std::filesystem::exists(Shortcut(GetCommonProgramsFolder())));
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor");
  // Concatenated so that one check covers both stored folders being empty.
  EXPECT_EQ(storedLauncher + storedApp, "");
  EXPECT_FALSE(EntryExists());

  // A second uninstallation has nothing to remove.
  headless::Reset();
  TUninstaller again(configuration, false);
  // Still urRemoved, but with a single "nothing to remove" message and no confirmation question.
  EXPECT_EQ(again.Run(), urRemoved);
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  EXPECT_EQ(headless::ShownDialogs()[0].Text, FormatStr(suninstallnothing, "KIV Teste"));
}

// /S /CURRENTUSER, then the quiet uninstallation of that installation: the
// machine's installation of the same program is never touched.
TEST_F(AdminTest, SilentInstallForTheCurrentUserAndItsUninstallation) {
  TRelease release("admin-user");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  // Ask lets the setup options choose the scope; with a fixed scope the other option is refused,
  // as a later test shows.
  configuration.InstallScope = TInstallScope::Ask;
  for (const std::string& folder : {GetUserProgramsFolder(), GetUserDesktopFolder()})
    std::filesystem::create_directories(Utf8Path(folder));
  const std::string entryName = UninstallEntryName("KIV Teste", "Talvor");
  // The machine's installation, with its entry and its shortcuts.
  const std::string machineDir = PathUtf8(root.Path() / "Programas" / "KIV Máquina");
  WriteFile(Utf8Path(machineDir) / "kiv-launcher.exe", "machine launcher");
  WriteInstallDirs(machineDir, machineDir + PathDelim + "app", "KIV Teste", "Talvor", TRegistryHive::Machine);
  TUninstallEntry machineEntry;
  machineEntry.DisplayName = "KIV Teste (máquina)";
  WriteUninstallEntry(TRegistryHive::Machine, entryName, machineEntry);
  WriteFile(Shortcut(GetCommonProgramsFolder()), "machine shortcut");

  const std::string launcherDir = PathUtf8(root.Path() / "Local" / "Programs" / "KIV Teste");
  const std::string logName = PathUtf8(root.Path() / "install.log");
  // No /NODESKTOP, so a desktop shortcut is expected in the user's own desktop folder.
  const TSetupOptions options = ParseSetupOptions("/S /CURRENTUSER /LOG=" + logName + " /D=" + launcherDir);
  ASSERT_EQ(options.Error, "");
  TSilentInstall install(configuration, options);
  ASSERT_EQ(install.Run(), 0) << install.FailureReason();
  const std::string appDir = launcherDir + PathDelim + "app";
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client");
  std::string storedLauncher, storedApp;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::User);
  EXPECT_EQ(storedLauncher, launcherDir);
  TUninstallEntry entry;
  ASSERT_TRUE(ReadUninstallEntry(TRegistryHive::User, entryName, entry));
  EXPECT_EQ(entry.QuietUninstallString, "\"" + launcherDir + PathDelim + "kiv-launcher.exe\" /uninstall /S");
  EXPECT_TRUE(std::filesystem::exists(Shortcut(GetUserProgramsFolder())));
  EXPECT_TRUE(std::filesystem::exists(Shortcut(GetUserDesktopFolder())));
  // A per-user installation must not open its client folder to every user.
  EXPECT_FALSE(testsupport::IsOpenToAllUsers(appDir));
  EXPECT_NE(ReadFile(Utf8Path(logName)).find("Instalação somente para o usuário atual"), std::string::npos);

  // The quiet uninstallation from the package: with both installed, the user's own goes.
  TUninstaller uninstaller(configuration, true);
  uninstaller.WaitMs = 500;
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::User);
  EXPECT_EQ(storedLauncher + storedApp, "");
  // The user's entry is gone, while the machine entry with the same name is checked separately
  // below.
  EXPECT_FALSE(ReadUninstallEntry(TRegistryHive::User, entryName, entry));
  EXPECT_FALSE(std::filesystem::exists(Shortcut(GetUserProgramsFolder())));
  EXPECT_FALSE(std::filesystem::exists(Shortcut(GetUserDesktopFolder())));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir)));
  // The machine's installation as it was.
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::Machine);
  EXPECT_EQ(storedLauncher, machineDir);
  ASSERT_TRUE(ReadUninstallEntry(TRegistryHive::Machine, entryName, entry));
  EXPECT_EQ(entry.DisplayName, "KIV Teste (máquina)");
  EXPECT_EQ(ReadFile(Shortcut(GetCommonProgramsFolder())), "machine shortcut");
  EXPECT_EQ(ReadFile(Utf8Path(machineDir) / "kiv-launcher.exe"), "machine launcher");

  // Under Wine these are the prefix's real registry and folders.
  DeleteInstallRecord("KIV Teste", "Talvor", TRegistryHive::Machine);
  DeleteUninstallEntry(TRegistryHive::Machine, entryName);
  std::filesystem::remove(Shortcut(GetCommonProgramsFolder()));
}

// /S over an installation made by an older launcher, for either scope, with
// no folder, scope or proxy named: the launcher is replaced where it is, the
// client brought to the new release, and every file of the user's is left
// as it was (the proxy settings with them); the entry is written again.
TEST_F(AdminTest, SilentInstallOverAnInstallationUpgradesItInPlace) {
  TRelease release("admin-upgrade");
  KIV_REQUIRE_SERVERS(release);
  configuration.InstallScope = TInstallScope::Ask;
  CreateUserShellFolders();
  const std::string entryName = UninstallEntryName("KIV Teste", "Talvor");
  const struct {
    const char* option;
    TInstallScope scope;
  } cases[] = {{"/ALLUSERS", TInstallScope::Machine}, {"/CURRENTUSER", TInstallScope::User}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // Published again for each case, since the previous case ended with client 2 on the server.
    release.Add("kiv-cliente.exe", "client 1");
    release.Add("lib/a.dll", "library 1");
    release.Publish();
    configuration.BaseURL = release.BaseURL();
    const std::string launcherDir = PathUtf8(root.Path() / "Escolhida" / c.option);
    // What the setup copies as its launcher: rewriting this file later lets the upgrade be told
    // apart by its "newer launcher" contents.
    WriteFile(root.Path() / "running.exe", "older launcher");
    // The proxy options make the first installation write proxy settings, which the upgrade must
    // leave alone.
    const std::string proxyOption = "/PROXY=127.0.0.1:" + testsupport::Env("KIV_PROXY_PORT") + " /PROXYUSER=" +
                                    testsupport::Env("KIV_PROXY_USER") + " /PROXYPASS=" +
                                    testsupport::Env("KIV_PROXY_PASSWORD");
    {
      const TSetupOptions options = ParseSetupOptions(std::string("/S ") + c.option + " " + proxyOption + " /D=" + launcherDir);
      TSilentInstall install(configuration, options);
      ASSERT_EQ(install.Run(), 0) << install.FailureReason();
    }
    std::string recordedLauncher, appDir;
    // The client folder is taken from the record written by the installation rather than worked
    // out here.
    ReadInstallDirs(recordedLauncher, appDir, "KIV Teste", "Talvor", ScopeHive(c.scope));
    ASSERT_EQ(recordedLauncher, launcherDir);
    // The user's files: data under the ignored patterns, a client log, the proxy settings.
    WriteFile(Utf8Path(appDir) / "conf" / "user.properties", "dados do usuário");
    WriteFile(Utf8Path(appDir) / "cliente.log", "registro do cliente");
    std::map<std::string, std::string> users;
    // The snapshot holds every file that is not the release's; forward slashes make the "lib/"
    // prefix test work on both platforms.
    for (std::string file : ListFilesRecursive(appDir)) {
      file = ToForwardSlashes(file);
      // Not the release's files, nor the copy of its list.
      if (file != "kiv-cliente.exe" && file != "SHA1SUMS" && file.rfind("lib/", 0) != 0)
        users[file] = ReadFile(Utf8Path(appDir) / Utf8Path(file));
    }
    // The proxy settings must be among the snapshot, or the check that the upgrade keeps them
    // would prove nothing.
    ASSERT_EQ(users.count("app/conf/proxy.properties"), 1u);
    const std::filesystem::path desktop = Shortcut(DesktopFolderFor(c.scope));
    const std::filesystem::path programs = Shortcut(ProgramsFolderFor(c.scope));
    ASSERT_TRUE(std::filesystem::exists(desktop));
    TUninstallEntry entry;
    // The user hive is looked at first; otherwise the machine hive is taken, and the next line
    // asserts that it holds the entry.
    const TRegistryHive entryHive = ReadUninstallEntry(TRegistryHive::User, entryName, entry) ? TRegistryHive::User
                                                                                              : TRegistryHive::Machine;
    ASSERT_TRUE(ReadUninstallEntry(entryHive, entryName, entry));
    // The entry is saved as freshly written, then aged to version "0.9", so the upgrade must write
    // it again with the current version.
    const TUninstallEntry fresh = entry;
    entry.DisplayVersion = "0.9";
    WriteUninstallEntry(entryHive, entryName, entry);

    // Only the client changes; lib/a.dll stays at "library 1" and is left out of the snapshot.
    release.Add("kiv-cliente.exe", "client 2");
    release.Publish();
    WriteFile(root.Path() / "running.exe", "newer launcher");
    const std::string logName = PathUtf8(root.Path() / "upgrade.log");
    // No scope, folder or proxy is named: the upgrade has to find the existing installation and
    // its scope by itself.
    const TSetupOptions options = ParseSetupOptions("/S /LOG=" + logName);
    TSilentInstall upgrade(configuration, options);
    ASSERT_EQ(upgrade.Run(), 0) << upgrade.FailureReason();

    EXPECT_EQ(ReadFile(Utf8Path(launcherDir) / "kiv-launcher.exe"), "newer launcher");
    EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client 2");
    for (const auto& [file, content] : users)
      EXPECT_EQ(ReadFile(Utf8Path(appDir) / Utf8Path(file)), content) << file;
    std::string storedLauncher, storedApp;
    ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", ScopeHive(c.scope));
    EXPECT_EQ(storedLauncher, launcherDir);
    EXPECT_EQ(storedApp, appDir);
    // The other scope's record must stay empty, proving the upgrade did not make a second
    // installation.
    const TInstallScope other = c.scope == TInstallScope::User ? TInstallScope::Machine : TInstallScope::User;
    ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", ScopeHive(other));
    EXPECT_EQ(storedLauncher + storedApp, "") << "a second installation was made";
    EXPECT_TRUE(std::filesystem::exists(desktop));
    EXPECT_TRUE(std::filesystem::exists(programs));
    ASSERT_TRUE(ReadUninstallEntry(entryHive, entryName, entry));
    EXPECT_EQ(entry.DisplayVersion, fresh.DisplayVersion);
    EXPECT_EQ(entry.InstallLocation, launcherDir);
    const std::string log = ReadFile(Utf8Path(logName));
    EXPECT_NE(log.find("Atualização da instalação existente"), std::string::npos) << log;

    TUninstaller uninstaller(configuration, true);
    uninstaller.WaitMs = 500;
    EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
    // Clears whatever the uninstallation left in the client folder before the next case.
    std::filesystem::remove_all(Utf8Path(appDir));
  }
}

TEST_F(AdminTest, SilentInstallRefusesTheScopeThePackageDoesNotAllow) {
  const std::string launcherDir = PathUtf8(root.Path() / "KIV");
  const struct {
    TInstallScope allowed;
    const char* option;
    const char* reason;
  } cases[] = {{TInstallScope::Machine, "/CURRENTUSER", ssetupscopemachineonly},
               {TInstallScope::User, "/ALLUSERS", ssetupscopeuseronly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    configuration.InstallScope = c.allowed;
    const TSetupOptions options = ParseSetupOptions(std::string("/S ") + c.option + " /D=" + launcherDir);
    TSilentInstall install(configuration, options);
    // Exit code 2 for a refused scope, distinct from the 1 given by a failed download.
    EXPECT_EQ(install.Run(), 2);
    EXPECT_EQ(install.FailureReason(), c.reason);
    // The check is made before anything is created, so the launcher folder never appears.
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(launcherDir)));
  }
}

TEST_F(AdminTest, UninstallSaidNoOrEverythingRemoved) {
  const std::string launcherDir = PathUtf8(root.Path() / "L");
  const std::string appDir = PathUtf8(root.Path() / "A");
  WriteFile(Utf8Path(launcherDir) / "kiv-launcher.exe", "launcher");
  WriteFile(Utf8Path(appDir) / "bin" / "x.dll", "x");
  WriteFile(Utf8Path(appDir) / "conf" / "user.properties", "dados");
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

  // Answering "Não" to the first question cancels, and every file stays.
  headless::QueuePress("Não");
  TUninstaller refused(configuration, false);
  EXPECT_EQ(refused.Run(), urCancelled);
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(appDir) / "bin" / "x.dll"));

  headless::Reset();
  headless::QueuePress("Sim");
  // Declining to keep the user's data removes conf/ too, so the whole client folder goes.
  headless::QueuePress("Não");  // do not keep the user's data
  TUninstaller uninstaller(configuration, false);
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir)));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(launcherDir)));
}

TEST_F(AdminTest, RemovableFolders) {
  // Refused: roots, the empty path, relative paths, paths that climb to or above the root (e.g.
  // "/a/../.." resolves above "/"), bare drives and a bare share.
  for (const char* folder : {"/", "", "relative/x", "/..", "/a/../..", "C:\\", "C:", "\\\\server\\share"})
    EXPECT_FALSE(IsRemovableInstallFolder(folder)) << folder;
  EXPECT_FALSE(IsRemovableInstallFolder(GetSpecialFolder(CSIDL_COMMON_APPDATA_ID)));
  // A trailing separator still names the same refused folder.
  EXPECT_FALSE(IsRemovableInstallFolder(GetSpecialFolder(CSIDL_PROGRAM_FILES_ID) + "/"));
  // Accepted: folders one level or more below a root, including one under ProgramData and one
  // inside a share.
  for (const char* folder : {"/opt/kiv", "C:\\KIV", "C:\\ProgramData\\KIV-E2E", "\\\\server\\share\\kiv"})
    EXPECT_TRUE(IsRemovableInstallFolder(folder)) << folder;
  // The system's folders, their own and the users': whatever was recorded, never emptied.
  const TSystemFolders system = GetSystemFolders();
  // These must be known, or the refused list built from them would test nothing.
  ASSERT_FALSE(system.Windows.empty());
  ASSERT_FALSE(system.Profiles.empty());
  std::vector<std::string> refused = system.Shared;
  refused.insert(refused.end(), system.ProfileRoots.begin(), system.ProfileRoots.end());
  for (const std::string& folder :
       {system.Windows, system.Windows + PathDelim + "System32",
        system.Windows + PathDelim + "Temp" + PathDelim + "kiv", system.Profiles, system.Profiles + PathDelim,
        system.Profiles + PathDelim + "Fulano", system.Profiles + PathDelim + "Public"})
    refused.push_back(folder);
  // Another name for a refused folder is refused as well.
  const std::string programs = GetSpecialFolder(CSIDL_PROGRAM_FILES_ID);
  // ".", a trailing ".", "KIV\.." and a doubled separator all name the program files folder
  // itself.
  for (const std::string& folder : {programs + PathDelim + ".", programs + PathDelim + "." + PathDelim,
                                    programs + PathDelim + "KIV" + PathDelim + "..", programs + PathDelim + PathDelim})
    refused.push_back(folder);
  // Literal Windows folders in other letter cases, since names there match whatever the case.
  if (PathDelim == '\\') {
    for (const char* folder : {"C:\\Program Files (x86)", "c:\\program files\\", "C:\\Windows", "C:\\users",
                               "C:\\users\\Public", "C:\\PROGRAMDATA"})
      refused.push_back(folder);
  }
  for (const std::string& folder : refused) {
    // Empty entries are skipped; the empty path was already checked at the top.
    if (!folder.empty()) {
      EXPECT_FALSE(IsRemovableInstallFolder(folder)) << folder;
    }
  }
  // Folders below these are removable, including a name that only begins with a dot.
  for (const std::string& folder : {system.Profiles + PathDelim + "Fulano" + PathDelim + "KIV",
                                    programs + PathDelim + "KIV", programs + PathDelim + ".kiv"})
    EXPECT_TRUE(IsRemovableInstallFolder(folder)) << folder;
}

TEST_F(AdminTest, SilentInstallAgainstAServerThatIsDownLeavesNothing) {
  configuration.BaseURL = "http://127.0.0.1:9/nada";  // the discard port: nothing listens
  const std::string launcherDir = PathUtf8(root.Path() / "Programas" / "KIV Ação");
  const std::string logName = PathUtf8(root.Path() / "install.log");
  const TSetupOptions options = ParseSetupOptions("/S /LOG=" + logName + " /D=" + launcherDir);
  TSilentInstall install(configuration, options);
  // Exit code 1 for a failed download, whose reason names the EDownloadFailed class.
  EXPECT_EQ(install.Run(), 1);
  EXPECT_NE(install.FailureReason().find("EDownloadFailed"), std::string::npos) << install.FailureReason();
  // A failed installation leaves no launcher folder, no record and no entry.
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(launcherDir)));
  std::string storedLauncher, storedApp;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor");
  EXPECT_EQ(storedLauncher + storedApp, "");
  EXPECT_FALSE(EntryExists());
  const std::string log = ReadFile(Utf8Path(logName));
  // The log repeats the failure reason after "ERRO: " and gives the exit code.
  EXPECT_NE(log.find("ERRO: " + install.FailureReason()), std::string::npos) << log;
  EXPECT_NE(log.find("código de saída 1"), std::string::npos) << log;
}

// The launcher's own log after a successful and after a failed update.
TEST_F(AdminTest, UpdateLogTellsWhatHappened) {
  TRelease release("admin-updatelog");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Add("data/big.bin", std::string(5000, 'k'));
  release.Publish();
  TTempFolder local("admin-updatelog");
  configuration.LogFile = "log/kiv-launcher.log";
  // Worked example: LogFile "log/kiv-launcher.log" under the local folder gives
  // <local>/log/kiv-launcher-updates.log, with "-updates" put before the extension and native
  // separators.
  const std::string logName = UpdateLogFileName(local.Utf8(), "kiv-cliente.exe", configuration.LogFile);
  EXPECT_EQ(logName, local.Utf8() + PathDelim + "log" + PathDelim + "kiv-launcher-updates.log");
  configuration.IgnoreFiles = {};  // the log must survive the deletion of unlisted files all the same

  TLogFile log(logName);
  TUpdater updater(configuration, "", local.Utf8());
  // Both pause hooks become no-ops, so retries and waits take no time in the test.
  updater.Pause = [](unsigned) {};
  updater.Synchronizer().Downloader().Pause = [](unsigned) {};
  updater.Log = &log;
  configuration.BaseURL = release.BaseURL();
  updater.Run();
  ASSERT_FALSE(updater.Aborted());
  std::string text = ReadFile(Utf8Path(logName));
  EXPECT_NE(text.find("Atualizando de " + release.BaseURL() + " sem proxy"), std::string::npos) << text;
  // Two files are listed because the local folder starts empty.
  EXPECT_NE(text.find("Arquivos que serão baixados: 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Baixado: data/big.bin (5000 bytes, "), std::string::npos) << text;
  EXPECT_NE(text.find("Atualização concluída"), std::string::npos) << text;

  // A server that is gone: the list is not fetched, the user gives up.
  configuration.BaseURL = "http://127.0.0.1:9/nada";
  // "Não" answers the question raised when the list cannot be fetched, logged as going on without
  // updating.
  headless::QueuePress("Não");
  updater.Run();
  text = ReadFile(Utf8Path(logName));
  EXPECT_NE(text.find("Lista de arquivos não obtida: EDescriptorDownloadFailed "), std::string::npos) << text;
  EXPECT_NE(text.find("Decisão: seguir sem atualizar"), std::string::npos) << text;

  // A file that fails its digest: the error with its class, then "Desistir".
  // (Of the published length: one of another length fails as such.)
  configuration.BaseURL = release.BaseURL();
  // 4990 bytes plus the 10 of "tampered!!" keep the published length of 5000, so the file passes
  // the length check and fails its digest.
  WriteFile(release.Folder() / "data/big.bin", std::string(4990, 'k') + "tampered!!");
  // The local copy differs, so the file is fetched again rather than kept.
  WriteFile(local.Path() / "data/big.bin", "changed locally: fetched again");
  // "Desistir" ends the run, which Aborted then reports.
  headless::QueuePress("Desistir");
  updater.Run();
  EXPECT_TRUE(updater.Aborted());
  text = ReadFile(Utf8Path(logName));
  EXPECT_NE(text.find("Erro: EFileVerificationFailed "), std::string::npos) << text;
  EXPECT_NE(text.find("Decisão: desistir"), std::string::npos) << text;
}

// /S over an installation whose client runs and whose launcher is fetching
// the next release in the background, slowly (a staging ahead holds the
// client folder's lock for as long as its download takes): the setup's
// update claims the folder while it waits, the staging gives it up before
// its download ends, keeping what it has, and only then does the setup
// place the release; it neither waits for the download's end nor fails
// with the folder busy.
TEST_F(AdminTest, SilentInstallOverABackgroundStagingGetsTheFolderFromIt) {
  TRelease release("admin-staging");
  KIV_REQUIRE_SERVERS(release);
  // State folders go under the test's root; the base is set back to "" once the setup has run.
  SetUserStateBaseForTesting(PathUtf8(root.Path() / "userstate"));
  configuration.InstallScope = TInstallScope::Ask;
  for (const std::string& folder : {GetUserProgramsFolder(), GetUserDesktopFolder()})
    std::filesystem::create_directories(Utf8Path(folder));
  release.Add("kiv-cliente.exe", "client 1");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  const std::string launcherDir = PathUtf8(root.Path() / "Local" / "Programs" / "KIV Teste");
  {
    const TSetupOptions options = ParseSetupOptions("/S /CURRENTUSER /D=" + launcherDir);
    TSilentInstall install(configuration, options);
    ASSERT_EQ(install.Run(), 0) << install.FailureReason();
  }
  const std::string appDir = launcherDir + PathDelim + "app";
  // Two MiB that no compression shrinks: a minute at the staging's rate.
  std::string large(std::size_t{2} << 20, '\0');
  std::uint64_t x = 7;
  for (char& c : large) {
    // A 64-bit linear congruential step whose top byte fills each character, so the data does not
    // compress.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(x >> 56);
  }
  release.Add("kiv-cliente.exe", "client 2");
  release.Add("data/large.bin", large);
  release.Publish();

  const std::string backgroundLog = PathUtf8(root.Path() / "background.log");
  TLogFile log(backgroundLog);
  TBackgroundSettings settings;
  settings.BaseURL = release.BaseURL();
  settings.LocalDir = appDir;
  // An interval of an hour means only one background run starts during the test.
  settings.Interval = std::chrono::hours(1);
  settings.MaxBytesPerSecond = 32 * 1024;
  TBackgroundUpdate background(settings, &log);
  // The connection is reported as unmetered.
  background.Metered = [] { return false; };
  bool stagedWhole = false;
  // Set only if the whole release was staged; it must stay false.
  background.OnStaged = [&] { stagedWhole = true; };
  background.Start();
  // Under way once its download is in the staging folder.
  const std::string staging = appDir + PathDelim + TStaging::kFolderName;
  // Waits at most 3000 × 20 ms, one minute, for the staging folder to exist and hold a file.
  for (int i = 0; i < 3000 && (!std::filesystem::exists(Utf8Path(staging)) || ListFilesRecursive(staging).empty()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(ListFilesRecursive(staging).empty()) << "the staging never began";

  const std::string logName = PathUtf8(root.Path() / "upgrade.log");
  const TSetupOptions options = ParseSetupOptions("/S /LOG=" + logName);
  TSilentInstall upgrade(configuration, options);
  // The status is kept so that Stop and the base reset run before any ASSERT can return from the
  // test.
  const std::int32_t status = upgrade.Run();
  background.Stop();
  SetUserStateBaseForTesting("");

  ASSERT_EQ(status, 0) << upgrade.FailureReason();
  EXPECT_FALSE(stagedWhole) << "the setup waited for the whole download";
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client 2");
  // EXPECT_TRUE on == keeps a failure from printing two MiB of bytes.
  EXPECT_TRUE(ReadFile(Utf8Path(appDir) / "data" / "large.bin") == large);
  const std::string logged = ReadFile(Utf8Path(backgroundLog));
  // The background log records that the staging gave up the folder to another start of the
  // launcher.
  EXPECT_NE(logged.find("outro início do lançador precisa da pasta"), std::string::npos) << logged;
}

}  // namespace
}  // namespace kiv
