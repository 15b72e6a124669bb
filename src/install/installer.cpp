#include "install/installer.h"

#include "core/pictureicon.h"
#include "core/resources.h"
#include "gui/application.h"
#include "install/installerformunit.h"
#include "install/installscope.h"
#include "install/uninstaller.h"
#include "platform/fileidentity.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/folderpermission.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/shortcut.h"
#include "platform/temporaryfolder.h"
#include "proxy/proxydetection.h"
#include "proxy/proxyformunit.h"
#include "update/launcherreplacement.h"
#include "update/proxychoice.h"

namespace kiv {
namespace {

bool IsDelimiter(char c) { return c == '\\' || c == '/'; }

// Creates a folder with its missing parents. An empty name is an error (it
// would address the current folder); any other failure shows up in the step
// that writes into the folder.
void ForceFolder(const std::string& folder) {
  if (folder.empty()) throw Exception(MessageOf(sinstallfoldermissing));
  ForceDirectories(folder);
}

// Copies the running executable to `target` through a temporary file in the
// target's folder, so an interrupted copy never leaves a half-written
// launcher. The target folder is not created. A failure is raised: without
// the launcher in place the installation is of no use. Over an installation
// the launcher there usually runs (it stays beside the client): it is moved
// aside (update/launcherreplacement.h). One held otherwise (being scanned) is
// tried again for `waitMs`, then the error names what holds it, and the old
// launcher is left as it was.
void CopyRunningExecutable(const std::string& target, unsigned waitMs) {
  const std::string source = ModuleFileName();
  if (IsSameFile(source, target)) return;
  const std::string folderPath = ExtractFileDir(target);
  const std::string name = target.substr(folderPath.size() + 1);
  const std::string temporary = name + ".kivtmp";
  const TFolderHandle folder = TFolderHandle::OpenTop(folderPath);
  try {
    CopyToNewFile(source, JoinPath(folderPath, temporary));
    PlaceLauncherExecutable(folder, temporary, name, waitMs);
  } catch (const Exception&) {
    unsigned long ignored = 0;
    folder.TryDelete(temporary, ignored);
    throw;
  }
}

}  // namespace

bool IsAbsoluteInstallPath(const std::string& path) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() > 2 && isLetter(path[0]) && path[1] == ':' && IsDelimiter(path[2])) return true;
  return path.size() >= 2 && IsDelimiter(path[0]) && IsDelimiter(path[1]);
}

TInstaller::TInstaller(const TLauncherConfiguration& configuration)
    : configuration_(configuration),
      proxyConfig_(std::make_unique<TProxyConfig>()),
      synchronizer_(std::make_unique<TFileSinchronizer>()),
      launcherInstallDir_(configuration.DefaultLauncherInstallDir),
      appInstallDir_(configuration.DefaultAppInstallDir),
      scope_(DefaultInstallScope(configuration)),
      pacer_([this] { PaintProgress(); }) {}

TInstaller::~TInstaller() = default;

bool TInstaller::LoadDefaults() {
  scope_ = DefaultInstallScope(configuration_);
  launcherInstallDir_ = DefaultLauncherFolder(configuration_, scope_);
  appInstallDir_ = scope_ == TInstallScope::User ? AppFolderFor(configuration_, scope_, launcherInstallDir_)
                                                 : configuration_.DefaultAppInstallDir;
  if (!FindInstallationToUpgrade(configuration_, TInstallScope::Ask, upgrade_)) return false;
  scope_ = upgrade_.Scope;
  launcherInstallDir_ = upgrade_.LauncherInstallDir;
  appInstallDir_ = upgrade_.AppInstallDir;
  TProxyConfig kept;
  kept.Load(appInstallDir_);
  if (!kept.HasProxy()) return false;
  proxyConfig_->SetProxy(kept);
  return true;
}

void TInstaller::Run() {
  installed_ = false;
  const bool keptProxy = LoadDefaults();
  synchronizer_->OnUpdateProgress = [this](TFileSinchronizer* sender, const std::string& text, std::int32_t value) {
    UpdateProgress(sender, text, value);
  };
  std::unique_ptr<TInstallerForm> form = CreateForm<TInstallerForm>();
  form->OnInstall = [this] { Install(); };
  form->OnShowSummary = [this] { FillSummary(); };
  form->OnShowReport = [this] { FillReport(); };
  form->OnCheckLauncherVersion = [this] { return CheckLauncherVersion(); };
  form->SetInstallDir(launcherInstallDir_);
  form->SetInstallScopeChoice(configuration_.InstallScope == TInstallScope::Ask, scope_ == TInstallScope::User);
  form->OnInstallScopeChange = [this] { InstallScopeChange(); };
  if (!keptProxy) proxyConfig_->DetectSystemProxy();
  SetProxyFields(*form, *proxyConfig_);
  form->SetManualProxy(proxyConfig_->HasProxy());
  form->SetWelcomePicture(configuration_.WelcomePicture.get());
  form->Show();
  // With automatic configuration the proxy for the server's address is the
  // first the answer lists that answers; the page shows the whole answer.
  // The wizard shows at once and fills it in when it is known. Started once
  // the window is up: the detection's first steps (loading WinHTTP, its
  // connections) would otherwise compete with the window's creation.
  if (!keptProxy)
    form->StartProxyDetection([url = configuration_.BaseURL] { return ProposeSystemProxy(url, false); });
  Application().Run();
  synchronizer_->OnUpdateProgress = nullptr;
}

void TInstaller::FillSummary() {
  TInstallerForm& form = *InstallerForm;
  launcherInstallDir_ = form.GetInstallDir();
  // The current user's client folder always follows the launcher folder: shown resolved.
  if (scope_ == TInstallScope::User || IsUpgradeOf(launcherInstallDir_))
    appInstallDir_ = AppFolderOf(launcherInstallDir_);
  form.AddSummaryLine(ssummarydownloadfrom);
  form.AddSummaryLine("\t" + configuration_.BaseURL);
  form.AddSummaryLine("");
  if (launcherInstallDir_ != appInstallDir_) {
    form.AddSummaryLine(ssummarylauncherfolder);
    form.AddSummaryLine("\t" + launcherInstallDir_);
    form.AddSummaryLine("");
    form.AddSummaryLine(ssummaryappfolder);
    form.AddSummaryLine("\t" + appInstallDir_);
  } else {
    form.AddSummaryLine(ssummaryfolder);
    form.AddSummaryLine("\t" + launcherInstallDir_);
  }
  if (configuration_.InstallScope != TInstallScope::Machine) {
    form.AddSummaryLine("");
    form.AddSummaryLine(scope_ == TInstallScope::User ? ssummarycurrentuser : ssummaryallusers);
  }
  form.AddSummaryLine("");
  form.AddSummaryLine(ssummarymenuentries);
  if (form.IsCreateDesktopIcon()) {
    form.AddSummaryLine("");
    form.AddSummaryLine(ssummarydesktopicon);
  }
  if (form.IsManualProxy()) {
    form.AddSummaryLine("");
    form.AddSummaryLine(ssummarymanualproxy);
    form.AddSummaryLine("\t" + std::string(ssummaryproxyserver) + proxyConfig_->Host);
    form.AddSummaryLine("\t" + std::string(ssummaryproxyport) + proxyConfig_->Port);
    form.AddSummaryLine("\t" + std::string(ssummaryproxyuser) + proxyConfig_->User);
  } else {
    form.AddSummaryLine("");
    form.AddSummaryLine(ssummarynoproxy);
  }
}

bool TInstaller::CheckLauncherVersion() {
  TInstallerForm& form = *InstallerForm;
  if (form.IsManualProxy())
    proxyConfig_->SetProxy(GetProxyFields(form));
  else
    proxyConfig_->Clear();
  // Not beside the setup program: its folder may be read-only (a CD, a share).
  const TTemporaryFolder folder("kiv-versaoinfo");
  return synchronizer_->IsLauncherUpToDate(folder.Path(), configuration_.BaseURL, *proxyConfig_);
}

void TInstaller::Install() {
  TInstallerForm& form = *InstallerForm;
  InstallTo(form.GetInstallDir(), form.IsCreateDesktopIcon());
}

void TInstaller::InstallScopeChange() {
  TInstallerForm& form = *InstallerForm;
  const TInstallScope chosen = form.IsCurrentUserInstall() ? TInstallScope::User : TInstallScope::Machine;
  if (chosen == scope_) return;
  // A folder the user typed or chose stays; the other choice's default does
  // not fit, nor does the folder of an installation made for the other
  // choice. The installation of the chosen one, if any, is offered instead.
  const std::string shown = form.GetInstallDir();
  if (shown == DefaultLauncherFolder(configuration_, scope_) || IsUpgradeOf(shown))
    form.SetInstallDir(upgrade_.Scope == chosen && !upgrade_.LauncherInstallDir.empty()
                           ? upgrade_.LauncherInstallDir
                           : DefaultLauncherFolder(configuration_, chosen));
  scope_ = chosen;
  appInstallDir_ = scope_ == TInstallScope::User ? AppFolderOf(form.GetInstallDir())
                                                 : configuration_.DefaultAppInstallDir;
}

bool TInstaller::IsUpgradeOf(const std::string& launcherInstallDir) const {
  // Plain character equality, as the launcher finds its own installation.
  return !upgrade_.LauncherInstallDir.empty() && scope_ == upgrade_.Scope &&
         launcherInstallDir == upgrade_.LauncherInstallDir;
}

std::string TInstaller::AppFolderOf(const std::string& launcherInstallDir) const {
  return IsUpgradeOf(launcherInstallDir) ? upgrade_.AppInstallDir
                                         : AppFolderFor(configuration_, scope_, launcherInstallDir);
}

void TInstaller::ProgressLine(const std::string& text) {
  pacer_.Flush();  // the synchroniser's lines come first
  if (TInstallerForm* form = InstallerForm) form->AddProgressLine(text);
  if (OnProgressLine) OnProgressLine(text);
}

void TInstaller::InstallTo(const std::string& launcherInstallDir, bool createDesktopIcon) {
  launcherInstallDir_ = launcherInstallDir;
  appInstallDir_ = AppFolderOf(launcherInstallDir_);
  const std::string launcherPath = launcherInstallDir_ + PathDelim + configuration_.LauncherExecutablePath;
  try {
    ForceFolder(launcherInstallDir_);
    ForceFolder(appInstallDir_);
    CopyRunningExecutable(launcherPath, LauncherWaitMs);
    // Read before the synchronisation, which removes what the list does not
    // name unless IgnoreFiles protects it; written back after it, as a
    // fresh installation writes its proxy.
    TProxyConfig kept;
    const bool keepProxy = KeepProxySettings && IsUpgradeOf(launcherInstallDir_) && !proxyConfig_->HasProxy();
    if (keepProxy) kept.Load(appInstallDir_);
    synchronizer_->UpdatePublicKey = configuration_.UpdatePublicKey;
    synchronizer_->Synchronize(configuration_.BaseURL, configuration_.IgnoreFiles, appInstallDir_, *proxyConfig_, "");
    pacer_.Flush();
    WriteInstallDirs(launcherInstallDir_, appInstallDir_, configuration_.ProgramName, configuration_.Publisher,
                     ScopeHive(scope_));
    if (proxyConfig_->HasProxy()) {
      ProgressLine(ssavingproxyconfiguration);
      proxyConfig_->Save(appInstallDir_);
    } else if (!keepProxy) {
      ProgressLine(sdeletingproxyconfiguration);
      proxyConfig_->Delete(appInstallDir_);
    } else if (kept.HasProxy()) {
      ProgressLine(ssavingproxyconfiguration);
      kept.Save(appInstallDir_);
    }
    // Only the shared folder of an installation for all users is opened to
    // them; the current user's own folder stays that user's.
    if (scope_ != TInstallScope::User) GrantFolderPermissions(appInstallDir_);
    const std::string iconPath =
        WriteIconFile(configuration_.IconPicture.get(), launcherInstallDir_, configuration_.ProgramName);
    CreateShortcut(launcherPath, "", ProgramsFolderFor(scope_), configuration_.ProgramName, iconPath);
    if (createDesktopIcon)
      CreateShortcut(launcherPath, "", DesktopFolderFor(scope_), configuration_.ProgramName, iconPath);
    RegisterUninstallEntry(configuration_, launcherInstallDir_, appInstallDir_, iconPath, scope_);
    installed_ = true;
  } catch (...) {
    installed_ = false;
    // What the synchroniser reported stands above the error the wizard adds.
    pacer_.Flush();
    throw;
  }
}

void TInstaller::UpdateProgress(TFileSinchronizer*, const std::string& taskText, std::int32_t progress) {
  if (!taskText.empty()) {
    if (OnProgressLine) OnProgressLine(taskText);
    if (InstallerForm) {
      statusText_ = taskText;
      statusWaiting_ = true;
      waitingLines_.push_back(taskText);
    }
  }
  progress_ = progress;
  pacer_.Changed();
}

void TInstaller::PaintProgress() {
  TInstallerForm* form = InstallerForm;
  if (form) {
    if (statusWaiting_) form->SetStatus(std::string(sinstallinprogress) + statusText_);
    form->AddProgressLines(waitingLines_);
    form->SetProgress(progress_);
  }
  statusWaiting_ = false;
  waitingLines_.clear();
}

void TInstaller::FillReport() {
  TInstallerForm& form = *InstallerForm;
  form.CopyProgressToReport();
  form.AddReportLine(std::string(62, '-'));
  form.AddReportLine(installed_ ? sinstallsucceeded : sinstallfailedreport);
  form.AddReportLine("");
  form.AddReportLine(sclickfinish);
}

}  // namespace kiv
