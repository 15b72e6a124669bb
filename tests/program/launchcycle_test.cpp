// The launch cycle end to end in one process: a launcher package made by the
// package tool's library, the native registry stand-in, the test nginx, the
// test client program and the headless GUI backend.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>

#include "app/launcher.h"
#include "gui/headless/headless.h"
#include "install/installerformunit.h"
#include "packagewriter.h"
#include "platform/childprocess.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/processlist.h"
#include "programfixture.h"
#include "support/folderaccess.h"
#include "support/testsupport.h"
#include "platform/filewalk.h"
#include "platform/userstate.h"
#include "update/stagedrelease.h"
#include "update/placementjournal.h"
#include "update/staging.h"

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
  void Pack(const std::string& baseURL, const std::string& parameters, const std::string& runningPath,
            const std::string& logFile = "log/kiv-launcher.log", bool uniqueInstance = false,
            const std::string& moreConf = "") {
    const std::string conf = "ProgramName=KIV Teste\r\nPublisher=Talvor\r\nBaseURL=" + baseURL +
                             "\r\nLauncherExecutablePath=kiv-launcher.exe\r\nAppExecutablePath=" + ClientName() +
                             "\r\nAppParameters=" + parameters +
                             "\r\nLogFile=" + logFile + "\r\nIgnoreFiles=kiv-cliente*,log/*\r\n"
                             "CheckUpdateProgramExitCode=2\r\nUniqueInstance=" + (uniqueInstance ? "true" : "false") +
                             "\r\n"
                             "DefaultLauncherInstallDir=" +
                             launcherDir + "\r\nDefaultAppInstallDir=app\r\n" + moreConf;
    const std::string package = std::string("MZ not a real program") + BuildZipArchive({{"launcher.conf", conf}});
    WriteFile(Utf8Path(InstalledPath()), package);
    // On a file system that tells letter cases apart the other spelling is another file.
    WriteFile(Utf8Path(runningPath), package);
    SetModuleFileNameForTesting(runningPath);
  }

  std::string InstalledPath() const { return launcherDir + PathDelim + "kiv-launcher.exe"; }
  // The client folder's files, the logs and the staging folder aside.
  std::map<std::string, std::string> ClientFiles() const {
    std::map<std::string, std::string> files;
    // The update's own bookkeeping aside: the journal of a placement is
    // removed once the client has started.
    for (const TFolderEntry& entry : ListEntriesRecursive(appDir))
      if (entry.Kind == TPathKind::File && entry.Name.rfind("log/", 0) != 0 &&
          entry.Name.rfind(TStaging::kFolderName, 0) != 0 && entry.Name != TPlacementJournal::kFileName)
        files[entry.Name] = ReadFile(Utf8Path(appDir) / Utf8Path(entry.Name));
    return files;
  }
  std::string UpdateLog() const { return ReadFile(Utf8Path(appDir) / "log" / "kiv-launcher-updates.log"); }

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

TEST_F(LaunchCycleTest, StartFailureOfTheLibraryIsTheStartFailureMessage) {
  // A log name in the Windows code page (a launcher.conf saved by an old
  // editor) is no path MinGW's library can convert: it raises a standard
  // exception, not one of the launcher's own, while the client is started.
  if (PathDelim != '\\') GTEST_SKIP() << "this file system takes any bytes as a name";
  TRelease release("launchcycle-stdexception");
  KIV_REQUIRE_SERVERS(release);
  release.Add("data/readme.txt", "published");
  release.Publish();
  Pack(release.BaseURL(), "--kiv-exit=0", InstalledPath(), "log/execu\xE7\xE3o.log");
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

  TLauncher launcher;
  EXPECT_NO_THROW(launcher.Run());

  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  EXPECT_EQ(headless::ShownDialogs()[0].Text.rfind("Não foi possivel iniciar a aplicação. Erro: ", 0), 0u)
      << headless::ShownDialogs()[0].Text;
  EXPECT_EQ(headless::ShownDialogs()[0].Type, TMsgDlgType::mtError);
  EXPECT_NE(UpdateLog().find("Erro ao iniciar a aplicação: Exception "), std::string::npos) << UpdateLog();
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "published");
}

TEST_F(LaunchCycleTest, RunningClientThatCannotBeEndedStopsTheUpdate) {
  TRelease release("launchcycle-unending");
  KIV_REQUIRE_SERVERS(release);
  release.Add("data/readme.txt", "published");
  release.Publish();
  Pack(release.BaseURL(), "--kiv-exit=0", InstalledPath(), "log/kiv-launcher.log", true);
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");
  // The client already runs, started by someone this user may not end (an
  // elevated copy: access denied).
  const std::string client = appDir + PathDelim + ClientName();
  const std::unique_ptr<TChildProcess> running =
      TChildProcess::Start(client, {"--kiv-sleep=60000"}, TChildOutput::Discard);
  int attempts = 0;
  TLauncher launcher;
  launcher.EndProcess = [&](TProcessId id) {
    EXPECT_EQ(id, running->Id());
    ++attempts;
    RaiseOSError("Cannot end process " + std::to_string(id), 5);
  };
  headless::QueuePress("Sim");               // end the running copy?
  headless::QueuePress("Tentar novamente");  // it could not be ended
  headless::QueuePress("Desistir");

  launcher.Run();
  KillProcess(running->Id());
  running->Wait();

  EXPECT_EQ(attempts, 2);
  const auto& shown = headless::ShownDialogs();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].Text, "Já existe uma instância do KIV Teste sendo executada. Deseja encerrá-la?");
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(shown[i].Title, "KIV Teste");
    EXPECT_EQ(shown[i].Type, TMsgDlgType::mtError);
    EXPECT_EQ(shown[i].Text.rfind("Não foi possível encerrar a instância do KIV Teste que está em execução, por isso a "
                                  "atualização não pode ser feita agora. Erro: EOSError Cannot end process",
                                  0),
              0u)
        << shown[i].Text;
    ASSERT_EQ(shown[i].Buttons.size(), 2u);
    EXPECT_EQ(shown[i].Buttons[0].Caption, "Tentar novamente");
    EXPECT_EQ(shown[i].Buttons[0].Answer, mrRetry);
    EXPECT_TRUE(shown[i].Buttons[0].IsDefault);
    EXPECT_EQ(shown[i].Buttons[1].Caption, "Desistir");
    EXPECT_EQ(shown[i].Buttons[1].Answer, mrAbort);
  }
  // Nothing updated under the running client, and no second copy started.
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "data"));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "log" / "kiv-launcher.log"));
  EXPECT_NE(UpdateLog().find("Decisão: a instância em execução não pôde ser encerrada (EOSError Cannot end process"),
            std::string::npos)
      << UpdateLog();
  EXPECT_TRUE(Application().Terminated());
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

TEST_F(LaunchCycleTest, AReleasePublishedWhileTheClientRunsIsFetchedThenPlacedWhenItEnds) {
  TRelease release("launchcycle-background");
  KIV_REQUIRE_SERVERS(release);
  SetUserStateBaseForTesting(PathUtf8(root.Path() / "userstate"));
  release.Add("data/readme.txt", "first");
  release.Add("data/gone.txt", "listed at first");
  release.Publish();
  const std::string signal = PathUtf8(root.Path() / "staged.signal");
  Pack(release.BaseURL(), "\"--kiv-wait-for=" + signal + "\"", InstalledPath());
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

  TLauncher launcher;
  std::map<std::string, std::string> beforeClient, whileClientRuns;
  // After the update before the client: the next release is published.
  launcher.UpdatePause = [&](unsigned) {
    if (!beforeClient.empty()) return;
    beforeClient = ClientFiles();
    release.Add("data/readme.txt", "second");
    release.Add("data/new.txt", "new");
    std::filesystem::remove(release.Folder() / "data" / "gone.txt");
    release.Publish();
  };
  launcher.BackgroundTiming = [] { return std::pair{std::chrono::milliseconds(0), std::chrono::milliseconds(3600000)}; };
  launcher.BackgroundMetered = [] { return false; };
  // The client still waits for the signal: what it sees is what it runs on.
  launcher.OnBackgroundStaged = [&] {
    whileClientRuns = ClientFiles();
    WriteFile(signal, "staged");
  };
  launcher.Run();
  SetUserStateBaseForTesting("");

  ASSERT_FALSE(beforeClient.empty());
  EXPECT_EQ(whileClientRuns, beforeClient) << "no client file changed while the client ran";
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "second");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "new.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / "data" / "gone.txt"));
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / TStaging::kFolderName));
  EXPECT_TRUE(headless::ShownDialogs().empty());
  const std::string log = UpdateLog();
  EXPECT_NE(log.find("Nova versão baixada em segundo plano"), std::string::npos) << log;
  EXPECT_NE(log.find("Decisão: instalar a versão baixada"), std::string::npos) << log;
}

TEST_F(LaunchCycleTest, AClientAskingForAnUpdateGetsTheReleaseStagedWhileItRanAndIsStartedAgain) {
  TRelease release("launchcycle-background-again");
  KIV_REQUIRE_SERVERS(release);
  SetUserStateBaseForTesting(PathUtf8(root.Path() / "userstate"));
  release.Add("data/readme.txt", "first");
  release.Publish();
  const std::string signal = PathUtf8(root.Path() / "staged.signal");
  const std::string ran = PathUtf8(root.Path() / "client.ran");
  // The first run waits for the staging, then asks for an update (the
  // configured code 2); the run after it ends at once.
  Pack(release.BaseURL(), "\"--kiv-once=" + ran + "\" \"--kiv-wait-for=" + signal + "\" --kiv-exit=2", InstalledPath());
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

  TLauncher launcher;
  bool published = false;
  launcher.UpdatePause = [&](unsigned) {
    if (published) return;
    published = true;
    release.Add("data/readme.txt", "second");
    release.Add("data/new.txt", "new");
    release.Publish();
  };
  launcher.BackgroundTiming = [] { return std::pair{std::chrono::milliseconds(0), std::chrono::milliseconds(3600000)}; };
  launcher.BackgroundMetered = [] { return false; };
  launcher.OnBackgroundStaged = [&] { WriteFile(signal, "staged"); };
  launcher.Run();
  SetUserStateBaseForTesting("");

  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "second");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "new.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / TStaging::kFolderName));
  EXPECT_TRUE(headless::ShownDialogs().empty());
  const std::string log = UpdateLog();
  const std::size_t staged = log.find("Nova versão baixada em segundo plano");
  const std::size_t asked = log.find("Decisão: a aplicação pediu nova atualização");
  ASSERT_NE(staged, std::string::npos) << log;
  ASSERT_NE(asked, std::string::npos) << log;
  EXPECT_LT(staged, asked) << log;
  // Placed by the update the client asked for, from what was staged (no
  // download; not by the placement at the launcher's end, which then finds
  // nothing staged), and the client started again.
  const std::string after = log.substr(asked);
  EXPECT_NE(after.find("Iniciando a aplicação"), std::string::npos) << log;
  EXPECT_EQ(after.find("Baixado: data/"), std::string::npos) << log;
  EXPECT_EQ(log.find("Decisão: instalar a versão baixada"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(ran)));
}

TEST_F(LaunchCycleTest, AMeteredConnectionOrChecksTurnedOffFetchNothing) {
  struct Case {
    const char* name;
    const char* conf;
    bool metered;
  };
  for (const Case& c : {Case{"metered connection", "", true},
                        Case{"checks turned off", "BackgroundCheckMinutes=0\r\n", false}}) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    std::filesystem::remove_all(Utf8Path(appDir));
    std::filesystem::create_directories(Utf8Path(appDir));
    std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(appDir) / ClientName());
    TRelease release(std::string("launchcycle-quiet-") + (c.metered ? "metered" : "off"));
    KIV_REQUIRE_SERVERS(release);
    SetUserStateBaseForTesting(PathUtf8(root.Path() / "userstate"));
    release.Add("data/readme.txt", "first");
    release.Publish();
    const std::string signal = PathUtf8(root.Path() / (std::string(c.name) + ".signal"));
    // Without checks nothing would ever signal the client: it ends at once.
    Pack(release.BaseURL(), c.metered ? "\"--kiv-wait-for=" + signal + "\"" : "--kiv-exit=0", InstalledPath(),
         "log/kiv-launcher.log", false, c.conf);
    WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor");

    TLauncher launcher;
    bool published = false;
    launcher.UpdatePause = [&](unsigned) {
      if (published) return;
      published = true;
      release.Add("data/readme.txt", "second");
      release.Publish();
    };
    launcher.BackgroundTiming = [] { return std::pair{std::chrono::milliseconds(0), std::chrono::milliseconds(3600000)}; };
    bool asked = false;
    launcher.BackgroundMetered = [&] {
      asked = true;
      WriteFile(signal, "asked");
      return c.metered;
    };
    launcher.Run();
    SetUserStateBaseForTesting("");

    EXPECT_EQ(asked, c.metered) << "the cost is asked for only when checks run";
    EXPECT_EQ(ReadFile(Utf8Path(appDir) / "data" / "readme.txt"), "first");
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(appDir) / TStaging::kFolderName));
    if (c.metered) {
      EXPECT_NE(UpdateLog().find("conexão tarifada"), std::string::npos) << UpdateLog();
    }
  }
}

}  // namespace
}  // namespace kiv
