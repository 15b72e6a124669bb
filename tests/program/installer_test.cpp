// The installer's answers to the wizard: summary, version check, the
// installation itself and the report, with the headless wizard window, the
// test nginx and the native stand-ins of the registry record and shortcuts.
#include "install/installer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "gui/headless/headless.h"
#include "install/installerformunit.h"
#include "install/installscope.h"
#include "platform/comapartment.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/shortcut.h"
#include "platform/specialfolder.h"
#include "platform/uninstallentry.h"
#include "programfixture.h"
#include "support/folderaccess.h"

namespace kiv {
namespace {

// Each test gets a fresh configuration from SetUp; the installer reads it by reference, so tests
// may change fields such as BaseURL or InstallScope after building a TInstaller and the next call
// sees the change.
class InstallerTest : public ProgramTest {
 protected:
  InstallerTest() : ProgramTest("installer") {}
  void SetUp() override {
    ProgramTest::SetUp();
    configuration.ProgramName = "KIV Teste";
    configuration.Publisher = "Talvor";
    configuration.LauncherExecutablePath = "kiv-launcher.exe";
    configuration.DefaultLauncherInstallDir = "C:\\Programas\\KIV";
    configuration.DefaultAppInstallDir = "app";
    // Files matching this pattern are skipped by the installation, which is why the upgrade test's
    // app/conf/user.properties survives with its user data.
    configuration.IgnoreFiles = {"app/conf/*"};
    configuration.BaseURL = "http://kiv.example/release";
    // The installation tests expect the installed launcher to hold exactly "the running launcher's
    // bytes", so the running launcher planted here is what Install copies into the launcher
    // folder.
    PlantRunningLauncher();
  }

  // Clears the memo first because FillSummary only appends, so the returned lines are those of
  // this one call.
  std::vector<std::string> Summary(TInstaller& installer, TInstallerForm& form) {
    form.InstallSummaryMemo.SetLines({});
    installer.FillSummary();
    return form.InstallSummaryMemo.Lines();
  }

  TComApartment com;  // shortcuts are made through COM on Windows
  TLauncherConfiguration configuration;
};

TEST_F(InstallerTest, SummaryLines) {
  // The installer is built before the form, and the form's fields are what FillSummary reads; no
  // proxy has been set, so the summary ends with "Sem proxy".
  TInstaller installer(configuration);
  auto form = CreateForm<TInstallerForm>();
  form->SetInstallDir("C:\\Programas\\KIV");
  form->CreateDesktopIconCheckBox.SetChecked(false);

  // With a launcher folder of C:\Programas\KIV and an app folder of "app", the two differ, so the
  // summary gives each folder its own heading. An unchecked desktop box leaves out the desktop
  // line, but the menu line is always there.
  EXPECT_EQ(Summary(installer, *form),
            (std::vector<std::string>{"Baixar aplicação de: ", "\thttp://kiv.example/release", "",
                                      "Instalar lançador na pasta: ", "\tC:\\Programas\\KIV", "",
                                      "Instalar aplicação na pasta: ", "\tapp", "",
                                      "Criar entradas no menu do sistema; ", "", "Sem proxy"}));

  // Same folders, desktop icon, manual proxy: the password never appears.
  form->SetInstallDir("app");
  // The install folder is now "app", the same as the app folder setting, so the summary collapses
  // to a single "Instalar na pasta" heading.
  form->CreateDesktopIconCheckBox.SetChecked(true);
  form->SetManualProxy(true);
  // The proxy is set on the installer's own settings, not the form; with the form's manual proxy
  // flag on, the summary lists server, port and user.
  installer.ProxyConfig().SetProxy({"proxy.corp", "3128", "maria", "segredo"});
  const auto lines = Summary(installer, *form);
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Baixar aplicação de: ", "\thttp://kiv.example/release", "", "Instalar na pasta: ", "\tapp", "",
                "Criar entradas no menu do sistema; ", "", "Criar ícone na área de trabalho; ", "",
                "Configuração manual de proxy: ", "\tServidor: proxy.corp", "\tPorta   : 3128", "\tUsuario : maria"}));
  // Checks every line, not just the proxy block, for the password text.
  for (const auto& line : lines) EXPECT_EQ(line.find("segredo"), std::string::npos);
}

TEST_F(InstallerTest, InstallsFromTheServerAndReports) {
  TRelease release("installer-ok");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Add("lib/a.dll", "library");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  // A folder name with non-ASCII letters exercises the UTF-8 path conversions on the way to the
  // filesystem and the registry.
  const std::string launcherDir = PathUtf8(root.Path() / "Programas" / "KIV Ação");

  // The shell's folders exist on every system.
  std::filesystem::create_directories(Utf8Path(GetCommonProgramsFolder()));
  std::filesystem::create_directories(Utf8Path(GetCommonDesktopFolder()));

  TInstaller installer(configuration);
  // Replacing Pause with a no-op means any wait the downloader asks for returns at once, so
  // retries do not slow the test.
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  auto form = CreateForm<TInstallerForm>();
  form->SetInstallDir(launcherDir);
  form->CreateDesktopIconCheckBox.SetChecked(true);
  installer.Install();

  // InstallScope is left at the configuration's default here; the shortcuts found in the common
  // folders below show the installation went for all users.
  EXPECT_TRUE(installer.Installed());
  // The app folder setting "app" is relative, so it is joined to the launcher folder with the
  // platform delimiter.
  const std::string appDir = launcherDir + PathDelim + "app";
  EXPECT_EQ(installer.AppInstallDir(), appDir);
  EXPECT_EQ(ReadFile(Utf8Path(launcherDir) / "kiv-launcher.exe"), "the running launcher's bytes");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "lib" / "a.dll"), "library");
  std::string storedLauncher, storedApp;
  // The install record read back from the default hive must hold both folders exactly as used,
  // including the non-ASCII name.
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor");
  EXPECT_EQ(storedLauncher, launcherDir);
  EXPECT_EQ(storedApp, appDir);
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(GetCommonProgramsFolder()) / ShortcutFileName("KIV Teste")));
  EXPECT_TRUE(std::filesystem::exists(Utf8Path(GetCommonDesktopFolder()) / ShortcutFileName("KIV Teste")));
  // No proxy was chosen, so no proxy configuration file may remain in the app folder, and the
  // progress log must show the deletion step.
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(TProxyConfig::FilePath(appDir))));
  EXPECT_TRUE(testsupport::IsOpenToAllUsers(appDir)) << "the shared client folder is opened to every user";
  const auto& progress = form->InstallProgressMemo.Lines();
  EXPECT_NE(std::find(progress.begin(), progress.end(), "Excluindo arquivo de configuração de proxy..."),
            progress.end());

  form->InstallReportMemo.SetLines({});
  installer.FillReport();
  const auto& report = form->InstallReportMemo.Lines();
  // Guards the index arithmetic below: the report ends with a 62-dash rule, the success line, a
  // blank line and the closing hint.
  ASSERT_GE(report.size(), 4u);
  EXPECT_EQ(report[report.size() - 4], std::string(62, '-'));
  EXPECT_EQ(report[report.size() - 3], "Aplicação instalada com sucesso!");
  EXPECT_EQ(report[report.size() - 2], "");
  EXPECT_EQ(report.back(), "Clique em \"Finalizar\" para encerrar o instalador.");
  // The report is the progress log followed by exactly those four lines, so nothing else is added
  // or dropped.
  EXPECT_EQ(report.size(), progress.size() + 4);
}

// Over an installation the wizard starts from it: whom it is for, its
// folders (the client folder as recorded, not the package's default) and its
// proxy settings; installing there keeps the client folder and its user data.
TEST_F(InstallerTest, WizardOverAnInstallationStartsFromItAndUpgradesItInPlace) {
  // Ask lets the wizard offer both scopes, which the radio-button clicks below rely on.
  configuration.InstallScope = TInstallScope::Ask;
  CreateUserShellFolders();
  TRelease release("installer-upgrade");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client 2");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  const std::string launcherDir = PathUtf8(root.Path() / "Meus" / "KIV");
  const std::string appDir = PathUtf8(root.Path() / "Meus" / "dados");
  WriteFile(Utf8Path(launcherDir) / "kiv-launcher.exe", "older launcher");
  WriteFile(Utf8Path(appDir) / "kiv-cliente.exe", "client 1");
  // This file lies under app/conf, the ignored pattern, so the upgrade must leave it untouched.
  WriteFile(Utf8Path(appDir) / "app" / "conf" / "user.properties", "dados do usuário");
  // The test proxy (with its sign-on): the wizard goes through it.
  TProxyConfig proxy;
  proxy.SetProxy({"127.0.0.1", testsupport::Env("KIV_PROXY_PORT"), testsupport::Env("KIV_PROXY_USER"),
                  testsupport::Env("KIV_PROXY_PASSWORD")});
  // Saving with the test proxy's sign-on lets the test check afterwards that the file is kept byte
  // for byte.
  proxy.Save(appDir);
  const std::string proxyFile = ReadFile(Utf8Path(TProxyConfig::FilePath(appDir)));
  // The record goes only into the user hive, so LoadDefaults must pick the user scope and these
  // folders.
  WriteInstallDirs(launcherDir, appDir, "KIV Teste", "Talvor", TRegistryHive::User);
  // Under Wine the machine's record may hold another test's installation.
  std::string machineLauncher, machineApp;
  ReadInstallDirs(machineLauncher, machineApp, "KIV Teste", "Talvor", TRegistryHive::Machine);
  // The machine record's folders are captured as one string so the end of the test can prove the
  // upgrade left them unchanged.
  const std::string machineRecord = machineLauncher + machineApp;

  TInstaller installer(configuration);
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  // LoadDefaults fills scope, both folders and the proxy settings from the found installation,
  // including the stored password.
  EXPECT_TRUE(installer.LoadDefaults());
  EXPECT_EQ(installer.Scope(), TInstallScope::User);
  EXPECT_EQ(installer.LauncherInstallDir(), launcherDir);
  EXPECT_EQ(installer.AppInstallDir(), appDir);
  EXPECT_EQ(installer.ProxyConfig().Host, "127.0.0.1");
  EXPECT_EQ(installer.ProxyConfig().Password, testsupport::Env("KIV_PROXY_PASSWORD"));

  auto form = CreateForm<TInstallerForm>();
  // Wiring the form's scope event to the installer is what makes the clicks below move the folder
  // field.
  form->OnInstallScopeChange = [&] { installer.InstallScopeChange(); };
  form->SetInstallScopeChoice(true, true);
  form->SetInstallDir(installer.LauncherInstallDir());
  form->CreateDesktopIconCheckBox.SetChecked(false);
  form->Show();
  form->InstallerPageControl.SetActivePageIndex(TInstallerForm::pgParams);
  // The installation's folder is not offered for the other choice, and comes back with its own.
  headless::Click(form->AllUsersRadioButton);
  EXPECT_EQ(form->GetInstallDir(), configuration.DefaultLauncherInstallDir);
  headless::Click(form->CurrentUserRadioButton);
  EXPECT_EQ(form->GetInstallDir(), launcherDir);
  // The summary shows the recorded client folder.
  const auto lines = Summary(installer, *form);
  // The app folder in the summary is the recorded one, not launcher folder plus "app".
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\t" + appDir), lines.end());
  installer.Install();
  EXPECT_TRUE(installer.Installed());
  EXPECT_EQ(ReadFile(Utf8Path(launcherDir) / "kiv-launcher.exe"), "the running launcher's bytes");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client 2");
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "app" / "conf" / "user.properties"), "dados do usuário");
  // The proxy file is compared with the bytes read before the upgrade, so the upgrade neither
  // rewrites nor deletes it.
  EXPECT_EQ(ReadFile(Utf8Path(TProxyConfig::FilePath(appDir))), proxyFile);
  std::string storedLauncher, storedApp;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::User);
  EXPECT_EQ(storedLauncher, launcherDir);
  EXPECT_EQ(storedApp, appDir);
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::Machine);
  EXPECT_EQ(storedLauncher + storedApp, machineRecord) << "the machine's record was written";

  // Under Wine these are the prefix's real registry and folders.
  DeleteInstallRecord("KIV Teste", "Talvor", TRegistryHive::User);
  DeleteUninstallEntry(TRegistryHive::User, UninstallEntryName("KIV Teste", "Talvor"));
  std::filesystem::remove(Utf8Path(GetUserProgramsFolder()) / ShortcutFileName("KIV Teste"));
}

// The wizard's choice of whom the installation is for: the folder field and
// the summary follow it; a folder the user typed stays.
TEST_F(InstallerTest, ChoiceOfWhomForMovesTheDefaultFolderAndShowsInTheSummary) {
  configuration.InstallScope = TInstallScope::Ask;
  configuration.DefaultAppInstallDir = "C:\\ProgramData\\KIV Teste";
  TInstaller installer(configuration);
  // Starting from the machine scope, so the first click below is a real change.
  installer.SetScope(TInstallScope::Machine);
  auto form = CreateForm<TInstallerForm>();
  form->OnInstallScopeChange = [&] { installer.InstallScopeChange(); };
  form->SetInstallScopeChoice(true, false);
  form->SetInstallDir(configuration.DefaultLauncherInstallDir);
  form->CreateDesktopIconCheckBox.SetChecked(false);
  form->Show();
  form->InstallerPageControl.SetActivePageIndex(TInstallerForm::pgParams);
  // The user scope's default launcher folder, computed the same way the installer does, so the
  // expectations do not hard-code a per-user path.
  const std::string own = DefaultLauncherFolder(configuration, TInstallScope::User);

  headless::Click(form->CurrentUserRadioButton);
  EXPECT_EQ(installer.Scope(), TInstallScope::User);
  EXPECT_EQ(form->GetInstallDir(), own);
  // Under the user scope the absolute C:\ProgramData setting is not used; the app folder becomes
  // own plus delimiter plus "app", and a line for the current-user-only choice appears.
  EXPECT_EQ(Summary(installer, *form),
            (std::vector<std::string>{"Baixar aplicação de: ", "\thttp://kiv.example/release", "",
                                      "Instalar lançador na pasta: ", "\t" + own, "", "Instalar aplicação na pasta: ",
                                      "\t" + own + PathDelim + "app", "", "Instalar somente para o usuário atual; ", "",
                                      "Criar entradas no menu do sistema; ", "", "Sem proxy"}));

  headless::Click(form->AllUsersRadioButton);
  EXPECT_EQ(installer.Scope(), TInstallScope::Machine);
  // Back to all users, the field returns to the package's default launcher folder.
  EXPECT_EQ(form->GetInstallDir(), "C:\\Programas\\KIV");
  const auto lines = Summary(installer, *form);
  ASSERT_GE(lines.size(), 10u);
  // Indices 0 to 6 are the download URL, its blank line and the launcher folder heading; index 7
  // is the app folder, which under the machine scope is the absolute setting as given, and index 9
  // is the scope line.
  EXPECT_EQ(lines[7], "\tC:\\ProgramData\\KIV Teste");
  EXPECT_EQ(lines[9], "Instalar para todos os usuários do computador; ");

  // A folder the user typed differs from both defaults, so changing scope must leave it and only
  // change the installer's scope.
  form->SetInstallDir("D:\\Meus Programas\\KIV");
  headless::Click(form->CurrentUserRadioButton);
  EXPECT_EQ(form->GetInstallDir(), "D:\\Meus Programas\\KIV") << "a folder of the user's own stays";
  EXPECT_EQ(installer.Scope(), TInstallScope::User);
}

// "Only for me": the user's own folders, hive and shortcuts; nothing of the
// machine's is written, and the client folder is not opened to other users.
TEST_F(InstallerTest, OnlyForMeInstallsIntoTheUsersOwnPlaces) {
  TRelease release("installer-user");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  configuration.InstallScope = TInstallScope::User;
  // An absolute app folder is not used for the user scope, so the client goes to launcherDir plus
  // "app" below.
  configuration.DefaultAppInstallDir = PathUtf8(root.Path() / "ProgramData" / "KIV");  // the machine's: not used
  for (const std::string& folder :
       {GetCommonProgramsFolder(), GetCommonDesktopFolder(), GetUserProgramsFolder(), GetUserDesktopFolder()})
    std::filesystem::create_directories(Utf8Path(folder));
  const std::string launcherDir = PathUtf8(root.Path() / "Local" / "Programs" / "KIV Teste");
  const std::string entryName = UninstallEntryName("KIV Teste", "Talvor");
  std::error_code ignored;
  // Earlier tests leave the machine's shortcuts; what this one checks is that
  // the installation does not make them again.
  for (const std::string& folder : {GetCommonProgramsFolder(), GetCommonDesktopFolder()}) {
    std::error_code removal;
    std::filesystem::remove(Utf8Path(folder) / ShortcutFileName("KIV Teste"), removal);
    ASSERT_FALSE(removal) << folder << ": " << removal.message();
  }
  // Clears the default hive's record and the machine uninstall entry left by earlier tests, so
  // finding none afterwards proves this installation wrote none.
  DeleteInstallRecord("KIV Teste", "Talvor");
  DeleteUninstallEntry(TRegistryHive::Machine, entryName);

  TInstaller installer(configuration);
  // With the package fixed to the user scope, the installer takes it without asking.
  EXPECT_EQ(installer.Scope(), TInstallScope::User);
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  auto form = CreateForm<TInstallerForm>();
  form->SetInstallDir(launcherDir);
  installer.Install();

  EXPECT_TRUE(installer.Installed());
  const std::string appDir = launcherDir + PathDelim + "app";
  EXPECT_EQ(installer.AppInstallDir(), appDir);
  EXPECT_EQ(ReadFile(Utf8Path(appDir) / "kiv-cliente.exe"), "client");
  std::string storedLauncher, storedApp;
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::User);
  EXPECT_EQ(storedLauncher, launcherDir);
  EXPECT_EQ(storedApp, appDir);
  ReadInstallDirs(storedLauncher, storedApp, "KIV Teste", "Talvor", TRegistryHive::Machine);
  // Both folders read back empty, so their concatenation is empty only when nothing was recorded
  // in the machine hive.
  EXPECT_EQ(storedLauncher + storedApp, "") << "nothing in the machine's record";
  TUninstallEntry entry;
  // The uninstall entry lives in the user hive and points at the launcher folder; the machine hive
  // has none.
  EXPECT_TRUE(ReadUninstallEntry(TRegistryHive::User, entryName, entry));
  EXPECT_EQ(entry.InstallLocation, launcherDir);
  EXPECT_FALSE(ReadUninstallEntry(TRegistryHive::Machine, entryName, entry));
  for (const std::string& folder : {GetUserProgramsFolder(), GetUserDesktopFolder()})
    EXPECT_TRUE(std::filesystem::exists(Utf8Path(folder) / ShortcutFileName("KIV Teste"))) << folder;
  for (const std::string& folder : {GetCommonProgramsFolder(), GetCommonDesktopFolder()})
    EXPECT_FALSE(std::filesystem::exists(Utf8Path(folder) / ShortcutFileName("KIV Teste"))) << folder;
  // A per-user client folder keeps its default access, unlike the machine installation's shared
  // folder.
  EXPECT_FALSE(testsupport::IsOpenToAllUsers(appDir));

  // Under Wine these are the prefix's real registry and the user's real folders.
  DeleteInstallRecord("KIV Teste", "Talvor", TRegistryHive::User);
  DeleteUninstallEntry(TRegistryHive::User, entryName);
  for (const std::string& folder : {GetUserProgramsFolder(), GetUserDesktopFolder()})
    std::filesystem::remove(Utf8Path(folder) / ShortcutFileName("KIV Teste"), ignored);
}

TEST_F(InstallerTest, ProgressIsPaintedAtAHumanRateWithEveryLineKept) {
  TInstaller installer(configuration);
  std::vector<std::string> logged;
  // The silent installation's log hook is called for each non-empty text, with no pacing.
  installer.OnProgressLine = [&](const std::string& text) { logged.push_back(text); };
  auto form = CreateForm<TInstallerForm>();
  form->Show();
  std::chrono::steady_clock::time_point now{};
  // Each read of the clock advances a fake time by 100 microseconds, so pacing depends only on how
  // often the pacer reads it, not on real time.
  installer.Pacer().Clock = [&] { return now += std::chrono::microseconds(100); };
  std::vector<std::string> texts;
  for (int i = 0; i < 10000; ++i) {
    // Even i gives "Baixando", odd i gives "Arquivo baixado", each with i/2: i=9999 gives "Arquivo
    // baixado: app/f4999".
    texts.push_back((i % 2 ? "Arquivo baixado: app/f" : "Baixando arquivo: app/f") + std::to_string(i / 2));
    // The progress value is i/100, so it climbs from 0 to 99 over the 10000 texts.
    installer.UpdateProgress(nullptr, texts.back(), i / 100);
    installer.UpdateProgress(nullptr, "", i / 100);  // a value without a text: no line
  }
  EXPECT_EQ(logged, texts) << "the silent installation's log gets every text at once";
  const TMemo& memo = form->InstallProgressMemo;
  // Each widget may be repainted at most 55 times for the 10000 texts, so the pacer batches lines
  // instead of painting each one.
  EXPECT_LE(headless::PeerChanges(memo, TChange::LineAdded), 55u);
  EXPECT_LE(headless::PeerChanges(form->InstallProgressStateLabel, TChange::Text), 55u);
  EXPECT_LE(headless::PeerChanges(form->InstallProgressProgressBar, TChange::Position), 55u);
  // Flushed (as before the installer's own lines and its errors): every line, in order.
  installer.Pacer().Flush();
  EXPECT_EQ(memo.Lines(), texts);
  // The state label shows the fixed prefix joined to the last text, and the bar shows the last
  // value, 9999/100 = 99.
  EXPECT_EQ(form->InstallProgressStateLabel.Caption(), "Instalação em andamento...Arquivo baixado: app/f4999");
  EXPECT_EQ(form->InstallProgressProgressBar.Position(), 99);
}

TEST_F(InstallerTest, EmptyInstallFolderFailsAndTheReportSaysSo) {
  TInstaller installer(configuration);
  auto form = CreateForm<TInstallerForm>();
  // An empty folder makes Install throw a plain Exception before anything is installed.
  form->SetInstallDir("");
  EXPECT_THROW(installer.Install(), Exception);
  EXPECT_FALSE(installer.Installed());
  form->InstallReportMemo.SetLines({});
  installer.FillReport();
  // Third from the end, just after the dash rule, the report holds the failure line instead of the
  // success line.
  EXPECT_EQ(form->InstallReportMemo.Lines().at(form->InstallReportMemo.Lines().size() - 3),
            "Instalação da aplicação falhou!");
}

TEST_F(InstallerTest, FailedCopyOfTheLauncherFailsTheInstallation) {
  TRelease release("installer-nocopy");
  KIV_REQUIRE_SERVERS(release);
  release.Add("kiv-cliente.exe", "client");
  release.Publish();
  configuration.BaseURL = release.BaseURL();
  const std::string launcherDir = PathUtf8(root.Path() / "Programas" / "KIV");
  // A folder holding a file stands where the launcher goes: the copy cannot be put in place.
  WriteFile(Utf8Path(launcherDir) / "kiv-launcher.exe" / "keep.txt", "kept");
  std::filesystem::create_directories(Utf8Path(GetCommonProgramsFolder()));
  std::filesystem::create_directories(Utf8Path(GetCommonDesktopFolder()));

  TInstaller installer(configuration);
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  // Tried again as for a launcher held by a scanner, but briefly: what stands
  // in the way here never goes.
  installer.LauncherWaitMs = 300;
  auto form = CreateForm<TInstallerForm>();
  form->SetInstallDir(launcherDir);
  // The copy failure surfaces as an EOSError from Install.
  EXPECT_THROW(installer.Install(), EOSError);
  EXPECT_FALSE(installer.Installed());
  // The blocking folder and its file are left alone, and the temporary ".kivtmp" copy beside the
  // target is removed.
  EXPECT_EQ(ReadFile(Utf8Path(launcherDir) / "kiv-launcher.exe" / "keep.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(Utf8Path(launcherDir) / "kiv-launcher.exe.kivtmp"));
  form->InstallReportMemo.SetLines({});
  installer.FillReport();
  EXPECT_EQ(form->InstallReportMemo.Lines().at(form->InstallReportMemo.Lines().size() - 3),
            "Instalação da aplicação falhou!");
}

TEST_F(InstallerTest, VersionCheckNeedsNoWritableFolderBesideTheSetupProgram) {
  TRelease current("installer-readonly");
  KIV_REQUIRE_SERVERS(current);
  current.Add("kiv-cliente.exe", "client");
  current.Publish("1.0");
  configuration.BaseURL = current.BaseURL();
  // Run from a medium where nothing can be written: here a folder that does not exist.
  SetModuleFileNameForTesting(PathUtf8(root.Path() / "cdrom" / "setup.exe"));

  TInstaller installer(configuration);
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  auto form = CreateForm<TInstallerForm>();
  // The check succeeds against the release published as 1.0 without creating the cdrom folder.
  EXPECT_TRUE(installer.CheckLauncherVersion());
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "cdrom"));
}

TEST_F(InstallerTest, VersionCheckTakesTheWizardsProxyFields) {
  TRelease current("installer-version");
  KIV_REQUIRE_SERVERS(current);
  current.Add("kiv-cliente.exe", "client");
  current.Publish("1.0");
  TRelease newer("installer-version-new");
  newer.Add("kiv-cliente.exe", "client");
  newer.Publish("2.0");

  TInstaller installer(configuration);
  installer.Synchronizer().Downloader().Pause = [](unsigned) {};
  auto form = CreateForm<TInstallerForm>();
  // BaseURL is changed after the installer is built; the installer reads it at each check, so the
  // next check goes to the new release.
  configuration.BaseURL = current.BaseURL();
  EXPECT_TRUE(installer.CheckLauncherVersion());
  EXPECT_FALSE(installer.ProxyConfig().HasProxy());
  configuration.BaseURL = newer.BaseURL();
  // The same check returns true for the release published as 1.0 and false for the one published
  // as 2.0.
  EXPECT_FALSE(installer.CheckLauncherVersion());

  // Through the authenticating proxy with the wizard's fields.
  form->SetManualProxy(true);
  form->SetServidor("127.0.0.1");
  form->SetPorta(testsupport::Env("KIV_PROXY_PORT"));
  form->SetUsuario(testsupport::Env("KIV_PROXY_USER"));
  form->SetSenha(testsupport::Env("KIV_PROXY_PASSWORD"));
  configuration.BaseURL = current.BaseURL();
  EXPECT_TRUE(installer.CheckLauncherVersion());
  EXPECT_EQ(installer.ProxyConfig().User, testsupport::Env("KIV_PROXY_USER"));
}

}  // namespace
}  // namespace kiv
