// What a user of the shared client folder can plant there for an
// administrator's uninstallation or a failed silent installation: links to
// someone else's folder (natively symbolic links; under Wine Unix symbolic
// links, which Wine shows as reparse points), paths past 260 characters, and
// a program of the client's name in another folder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "install/silentinstall.h"
#include "install/uninstaller.h"
#include "platform/childprocess.h"
#include "platform/fileops.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/installrecord.h"
#include "platform/nativepath.h"
#include "platform/processlist.h"
#include "platform/sleep.h"
#include "platform/uninstallentry.h"
#include "programfixture.h"
#include "support/folderlink.h"

namespace kiv {
namespace {

class PlantedLinkTest : public ProgramTest {
 protected:
  PlantedLinkTest() : ProgramTest("planted") {}
  void SetUp() override {
    ProgramTest::SetUp();
    configuration.ProgramName = "KIV Teste";
    configuration.Publisher = "Talvor";
    configuration.LauncherExecutablePath = "kiv-launcher.exe";
    configuration.AppExecutablePath = "kiv-cliente.exe";
    configuration.IgnoreFiles = {"conf/", "*.log"};
    PlantRunningLauncher();
    launcherDir = JoinPath(root.Utf8(), "L");
    appDir = JoinPath(root.Utf8(), "A");
    outside = JoinPath(root.Utf8(), "outside");
    WriteFile(JoinPath(outside, "secret.txt"), secret);
  }
  void TearDown() override {
    for (const std::string& link : planted) testsupport::RemovePlantedLink(link);
    ProgramTest::TearDown();
  }
  void Plant(const std::string& relative) {
    const std::string link = JoinPath(appDir, relative);
    planted.push_back(link);
    ASSERT_TRUE(testsupport::MakeFolderLink(link, outside)) << "cannot plant a link here";
  }
  void Install() {
    WriteFile(JoinPath(launcherDir, "kiv-launcher.exe"), "launcher");
    WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");
  }
  void ExpectOutsideUntouched() {
    EXPECT_EQ(ReadFile(JoinPath(outside, "secret.txt")), secret);
    // Under Wine a planted Unix link outlives the Windows calls that remove a link.
    if (testsupport::PlantedLinksOutliveRemoval()) return;
    for (const std::string& link : planted) EXPECT_EQ(PathKind(link), TPathKind::None) << "the link itself goes";
  }

  TLauncherConfiguration configuration;
  std::string launcherDir, appDir, outside;
  const std::string secret = std::string(300 * 1024, 's');
  std::vector<std::string> planted;
};

TEST_F(PlantedLinkTest, QuietUninstallRemovesTheLinksNeverWhatTheyLeadTo) {
  WriteFile(JoinPath(appDir, "kiv-cliente.exe"), "client");
  WriteFile(JoinPath(appDir, "bin/x.dll"), "x");
  WriteFile(JoinPath(appDir, "conf/user.properties"), "dados");
  Plant("cache");
  Plant("bin/deeper");
  Install();
  // Nor is what lies behind a link counted as the installation's size.
  RegisterUninstallEntry(configuration, launcherDir, appDir, "");
  TUninstallEntry entry;
  const std::string name = UninstallEntryName("KIV Teste", "Talvor");
  ASSERT_TRUE(ReadUninstallEntry(TRegistryHive::Machine, name, entry) ||
              ReadUninstallEntry(TRegistryHive::User, name, entry));
  EXPECT_LT(entry.EstimatedSizeKB, 100u);

  TUninstaller uninstaller(configuration, true);
  uninstaller.WaitMs = 500;
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  ExpectOutsideUntouched();
  EXPECT_EQ(PathKind(JoinPath(appDir, "bin/x.dll")), TPathKind::None);
  EXPECT_EQ(PathKind(JoinPath(appDir, "kiv-cliente.exe")), TPathKind::None);
  EXPECT_EQ(ReadFile(JoinPath(appDir, "conf/user.properties")), "dados") << "the user's data stays";
  EXPECT_EQ(PathKind(launcherDir), TPathKind::None);
}

// A link named like the user's data is not the user's data: no question, and
// only the link goes.
TEST_F(PlantedLinkTest, ALinkIsNeverTakenForTheUsersData) {
  WriteFile(JoinPath(outside, "conf/other.properties"), "someone else's");
  WriteFile(JoinPath(appDir, "kiv-cliente.exe"), "client");
  Plant("conf");
  Install();
  headless::QueuePress("Sim");  // remove?
  TUninstaller uninstaller(configuration, false);
  uninstaller.WaitMs = 500;
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  ASSERT_EQ(headless::ShownDialogs().size(), 2u) << "asked whether to keep data that is not there";
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadFile(JoinPath(outside, "conf/other.properties")), "someone else's");
  EXPECT_EQ(PathKind(JoinPath(appDir, "kiv-cliente.exe")), TPathKind::None);
  if (!testsupport::PlantedLinksOutliveRemoval()) {
    EXPECT_EQ(PathKind(appDir), TPathKind::None);
  }
}

// The client folder itself replaced by a link: only the link goes.
TEST_F(PlantedLinkTest, AClientFolderThatIsALinkGoesAsALink) {
  planted.push_back(appDir);
  ASSERT_TRUE(testsupport::MakeFolderLink(appDir, outside)) << "cannot plant a link here";
  Install();
  TUninstaller uninstaller(configuration, true);
  uninstaller.WaitMs = 500;
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  ExpectOutsideUntouched();
}

TEST_F(PlantedLinkTest, UninstallRemovesPathsPastMaxPath) {
  std::string folder = appDir;
  while (folder.size() < 300) folder = JoinPath(folder, "pasta-com-nome-comprido-" + std::to_string(folder.size()));
  ASSERT_TRUE(ForceDirectories(folder));
  {
    TFileStream stream(JoinPath(folder, "dados.bin"), TFileStream::fmCreate);
    stream.Write("conteudo", 8);
  }
  WriteFile(JoinPath(appDir, "kiv-cliente.exe"), "client");
  Install();
  RegisterUninstallEntry(configuration, launcherDir, appDir, "");
  TUninstaller uninstaller(configuration, true);
  uninstaller.WaitMs = 500;
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  EXPECT_EQ(PathKind(appDir), TPathKind::None);
  EXPECT_EQ(PathKind(launcherDir), TPathKind::None);
}

// The client is recognised by its full path, also with a folder in
// AppExecutablePath; a program of the same name elsewhere is left running.
TEST_F(PlantedLinkTest, UninstallEndsOnlyTheClientOfItsFolder) {
  configuration.AppExecutablePath = std::string("bin") + PathDelim + "kiv-cliente.exe";
  const std::string client = JoinPath(appDir, "bin/kiv-cliente.exe");
  const std::string namesake = JoinPath(outside, "kiv-cliente.exe");
  ASSERT_TRUE(ForceDirectories(JoinPath(appDir, "bin")));
  ASSERT_TRUE(TryCopyFile(testsupport::ClientHelperPath(), client));
  ASSERT_TRUE(TryCopyFile(testsupport::ClientHelperPath(), namesake));
  Install();
  auto running = TChildProcess::Start(client, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  auto other = TChildProcess::Start(namesake, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  TUninstaller uninstaller(configuration, true);
  uninstaller.WaitMs = 2000;  // natively the ended child stays a zombie until reaped below
  EXPECT_EQ(uninstaller.Run(), urRemoved) << uninstaller.LastMessage;
  running->Wait();  // returns only because the uninstallation ended it
  EXPECT_EQ(PathKind(appDir), TPathKind::None);
  EXPECT_EQ(FindProcessByName(namesake), other->Id()) << "the namesake elsewhere still runs";
  KillProcess(other->Id());
  other->Wait();
}

// A silent installation that fails removes the folders it made; a link planted
// in them meanwhile goes as a link. The list is sent slowly (the fault
// server's trickle), so the link is planted while the installation waits for
// it, and the list then fails to parse.
TEST_F(PlantedLinkTest, FailedSilentInstallRemovesALinkPlantedMeanwhile) {
  const std::string port = testsupport::Env("KIV_FAULT_PORT");
  if (port.empty()) {
    if (testsupport::Env("CI") == "true") FAIL() << "test servers are not running";
    GTEST_SKIP() << "test servers are not running (scripts/servers.sh start)";
  }
  configuration.BaseURL = "http://127.0.0.1:" + port + "/trickle/12/4";
  configuration.DefaultAppInstallDir = "app";
  appDir = JoinPath(launcherDir, "app");
  const TSetupOptions options = ParseSetupOptions("/S /NODESKTOP /D=" + launcherDir);
  ASSERT_EQ(options.Error, "");
  bool plantedInTime = false;
  std::thread planter([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (PathKind(appDir) != TPathKind::Folder && std::chrono::steady_clock::now() < deadline) SleepMs(5);
    const std::string link = JoinPath(appDir, "cache");
    plantedInTime = testsupport::MakeFolderLink(link, outside);
    planted.push_back(link);
  });
  TSilentInstall install(configuration, options);
  EXPECT_EQ(install.Run(), 1) << "the list is no list";
  planter.join();
  ASSERT_TRUE(plantedInTime) << "the link was not planted before the attempt ended";
  ExpectOutsideUntouched();
  EXPECT_EQ(PathKind(JoinPath(launcherDir, "kiv-launcher.exe")), TPathKind::None);
  if (!testsupport::PlantedLinksOutliveRemoval()) {
    EXPECT_EQ(PathKind(launcherDir), TPathKind::None);
  }
}

}  // namespace
}  // namespace kiv
