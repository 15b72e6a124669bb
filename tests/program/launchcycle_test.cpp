// The launch cycle end to end in one process: a launcher package made by the
// package tool's library, the native registry stand-in, the test nginx, the
// test client program and the headless GUI backend.
#include <gtest/gtest.h>

#include "core/launcher.h"
#include "gui/headless/headless.h"
#include "install/installerformunit.h"
#include "packagewriter.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "programfixture.h"
#include "support/folderaccess.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

class LaunchCycleTest : public ProgramTest {
 protected:
  LaunchCycleTest() : ProgramTest("launchcycle") {}
  void SetUp() override {
    ProgramTest::SetUp();
    launcherDir = PathUtf8(root.Path() / "KIV");
    appDir = PathUtf8(root.Path() / "app");
    std::filesystem::create_directories(Utf8Path(launcherDir));
    std::filesystem::create_directories(Utf8Path(appDir));
    // The client: the test program, under the configured name, kept by an ignore pattern.
    std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(appDir) / ClientName());
  }

  static std::string ClientName() {
    return testsupport::ClientHelperPath().ends_with(".exe") ? "kiv-cliente.exe" : "kiv-cliente";
  }

  // Writes the launcher package into the launcher folder and makes it "the running executable".
  void Pack(const std::string& baseURL, const std::string& parameters, const std::string& runningPath) {
    const std::string conf = "ProgramName=KIV Teste\r\nPublisher=Talvor\r\nBaseURL=" + baseURL +
                             "\r\nLauncherExecutablePath=kiv-launcher.exe\r\nAppExecutablePath=" + ClientName() +
                             "\r\nAppParameters=" + parameters +
                             "\r\nLogFile=log/kiv-launcher.log\r\nIgnoreFiles=kiv-cliente*,log/*\r\n"
                             "CheckUpdateProgramExitCode=2\r\nUniqueInstance=false\r\n"
                             "DefaultLauncherInstallDir=" +
                             launcherDir + "\r\nDefaultAppInstallDir=app\r\n";
    const std::string package = std::string("MZ not a real program") + BuildZipArchive({{"launcher.conf", conf}});
    WriteFile(Utf8Path(InstalledPath()), package);
    // On a file system that tells letter cases apart the other spelling is another file.
    WriteFile(Utf8Path(runningPath), package);
    SetModuleFileNameForTesting(runningPath);
  }

  std::string InstalledPath() const { return launcherDir + PathDelim + "kiv-launcher.exe"; }

  std::string launcherDir, appDir;
};

TEST_F(LaunchCycleTest, InstalledLauncherUpdatesStartsTheClientAndReportsItsExitCode) {
  TRelease release("launchcycle");
  KIV_REQUIRE_SERVERS(release);
  release.Add("data/readme.txt", "published");
  release.Publish();
  Pack(release.BaseURL(), "--kiv-exit=1 \"two words\" --kiv-stderr=100", InstalledPath());
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

  TLauncher launcher;
  launcher.Run();

  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "published");
  EXPECT_TRUE(testsupport::IsOpenToAllUsers(appDir)) << "the machine's client folder is opened after the update";
  const std::string log = ReadFile(Utf8Path(appDir) / "log" / "kiv-launcher.log");
  EXPECT_NE(log.find("ARG two words"), std::string::npos) << log;
  EXPECT_NE(log.find("####"), std::string::npos) << "standard error lands in the log";
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  const auto& failure = headless::ShownDialogs()[0];
  EXPECT_EQ(failure.Title, "KIV Teste");
  EXPECT_EQ(failure.Type, TMsgDlgType::mtError);
  EXPECT_EQ(failure.Text, "Não foi possivel iniciar a aplicação. Erro: AppExitCode 1");
  ASSERT_EQ(failure.Buttons.size(), 1u);
  EXPECT_EQ(failure.Buttons[0].Caption, "OK");
  EXPECT_EQ(failure.Buttons[0].Answer, mrCancel);
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(LaunchCycleTest, ClientThatCannotStartIsReported) {
  TRelease release("launchcycle-missing");
  KIV_REQUIRE_SERVERS(release);
  release.Add("data/readme.txt", "published");
  release.Publish();
  Pack(release.BaseURL(), "", InstalledPath());
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");
  std::filesystem::remove(Utf8Path(appDir) / ClientName());

  TLauncher launcher;
  launcher.Run();

  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  EXPECT_EQ(headless::ShownDialogs()[0].Text.rfind("Não foi possivel iniciar a aplicação. Erro: ", 0), 0u);
  EXPECT_GT(headless::ShownDialogs()[0].Text.size(), std::string("Não foi possivel iniciar a aplicação. Erro: ").size())
      << "the start error's own message follows";
}

TEST_F(LaunchCycleTest, AnyOtherPathThanTheRegisteredOneShowsTheWizard) {
  // The registered launcher started by another letter case, and a copy of
  // the launcher while another folder is registered: both take the
  // installation path.
  const std::string elsewhere = PathUtf8(root.Path() / "elsewhere");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {launcherDir + PathDelim + "KIV-LAUNCHER.EXE", launcherDir},
      {InstalledPath(), elsewhere},
  };
  for (const auto& [running, registeredDir] : cases) {
    SCOPED_TRACE(running);
    headless::Reset();
    Pack("http://127.0.0.1:9/never-asked", "--kiv-exit=0", running);
    WriteInstallDirs(registeredDir, appDir, "KIV Teste", "Talvor");
    bool wizardShown = false;
    headless::QueueLoopStep([&] {
      ASSERT_NE(InstallerForm, nullptr);
      wizardShown = true;
      headless::QueuePress("Sim");  // "Deseja realmente cancelar a instalação?"
      headless::ClickCloseBox(*InstallerForm);
    });

    TLauncher launcher;
    launcher.Run();

    EXPECT_TRUE(wizardShown);
    EXPECT_EQ(InstallerForm, nullptr);
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    EXPECT_EQ(headless::ShownDialogs()[0].Text, "Deseja realmente cancelar a instalação?");
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "log")) << "the client is never started";
  }
}

// An installation for the current user: its record is found in the user's
// hive while the machine's names another folder; the update leaves the client
// folder the user's own.
TEST_F(LaunchCycleTest, TheUsersOwnInstallationUpdatesAndRunsWithoutOpeningItsFolder) {
  TRelease release("launchcycle-user");
  KIV_REQUIRE_SERVERS(release);
  release.Add("data/readme.txt", "published");
  release.Publish();
  Pack(release.BaseURL(), "--kiv-exit=0", InstalledPath());
  WriteInstallDirs(PathUtf8(root.Path() / "machine"), appDir, "KIV Teste", "Talvor", TRegistryHive::Machine);
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor", TRegistryHive::User);

  TLauncher launcher;
  launcher.Run();

  EXPECT_EQ(launcher.InstallScope, TInstallScope::User);
  EXPECT_EQ(launcher.LauncherInstallDir, launcherDir);
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "published");
  EXPECT_TRUE(headless::ShownDialogs().empty());
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(appDir) / "log" / "kiv-launcher.log")) << "the client ran";
  EXPECT_FALSE(testsupport::IsOpenToAllUsers(appDir));
  // Under Wine the records are the prefix's real registry.
  DeleteInstallRecord("KIV Teste", "Talvor", TRegistryHive::User);
}

}  // namespace
}  // namespace kiv
