#pragma once
// TInstaller: the first-run setup. Run shows the setup wizard as the
// application's main window and answers its four requests: the summary text,
// the launcher-version check when the user leaves the proxy page, the
// installation itself and the report text. An installation copies the running
// executable into the chosen folder, brings the client's files from the server,
// records both folders, writes or removes the proxy settings file, opens the
// client's folder to all users, writes the icon file and creates the shortcuts.
// An installation for the current user only (install/installscope.h) does the
// same in that user's own folders and registry hive, and opens nothing to
// others. The client is never started from here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/launcherconfiguration.h"
#include "gui/paintpacer.h"
#include "install/installscope.h"
#include "proxy/proxyconfig.h"
#include "update/filesynchronizer.h"

namespace kiv {

class TInstallerForm;

class TInstaller {
 public:
  // The configuration is borrowed and must outlive the installer.
  explicit TInstaller(const TLauncherConfiguration& configuration);
  ~TInstaller();
  TInstaller(const TInstaller&) = delete;
  TInstaller& operator=(const TInstaller&) = delete;

  // Shows the wizard and returns when it has closed.
  void Run();
  // The wizard's first values (Run): whom the installation is for, the
  // folders; over a recorded installation (FindInstallationToUpgrade) its
  // own, which it then upgrades in place (SetUpgrade), and its proxy settings
  // in ProxyConfig(). True when the proxy comes from there (the system's is
  // then not looked for).
  bool LoadDefaults();

  // The wizard's requests (bound to its events by Run).
  void FillSummary();
  bool CheckLauncherVersion();
  // One installation attempt; raises the error of the failed step.
  void Install();
  // The same without the wizard (the silent installation): into
  // `launcherInstallDir`, with or without the desktop shortcut, with the proxy
  // settings already in ProxyConfig(), for the scope set by SetScope.
  void InstallTo(const std::string& launcherInstallDir, bool createDesktopIcon);
  // The recorded installation (FindInstallationToUpgrade) this one upgrades
  // in place: an installation into its launcher folder for its scope keeps
  // its client folder.
  void SetUpgrade(const TInstallation& installation) { upgrade_ = installation; }
  // An upgrade that was given no proxy (the silent one without /PROXY) keeps
  // the proxy settings of the client folder as they are; otherwise an
  // installation without a proxy removes them.
  bool KeepProxySettings = false;
  // How long a launcher already in the folder may hold out against its replacement.
  unsigned LauncherWaitMs = 30000;
  // The wizard's choice of whom the installation is for changed: the folder
  // field follows when it still holds the other choice's default folder.
  void InstallScopeChange();
  void FillReport();
  // The synchroniser's progress handler: every text goes to OnProgressLine at
  // once; the wizard's status line, progress list and bar get them through
  // Pacer(), at most every ~40 ms, all lines in order.
  void UpdateProgress(TFileSinchronizer* sender, const std::string& taskText, std::int32_t progress);
  TPaintPacer& Pacer() noexcept { return pacer_; }

  // Each step's text as the wizard's progress list shows it (silent installation log).
  std::function<void(const std::string& text)> OnProgressLine;

  bool Installed() const noexcept { return installed_; }
  const std::string& LauncherInstallDir() const noexcept { return launcherInstallDir_; }
  const std::string& AppInstallDir() const noexcept { return appInstallDir_; }
  // Whom the installation is for (Machine or User); DefaultInstallScope at
  // creation and at the start of Run, then the wizard's choice.
  TInstallScope Scope() const noexcept { return scope_; }
  void SetScope(TInstallScope scope) noexcept { scope_ = scope; }
  TProxyConfig& ProxyConfig() noexcept { return *proxyConfig_; }
  TFileSinchronizer& Synchronizer() noexcept { return *synchronizer_; }

 private:
  const TLauncherConfiguration& configuration_;
  void ProgressLine(const std::string& text);
  bool IsUpgradeOf(const std::string& launcherInstallDir) const;
  // The client folder of an installation into `launcherInstallDir` for scope_.
  std::string AppFolderOf(const std::string& launcherInstallDir) const;
  // The pacer's paint: the waiting status, lines and value into the wizard.
  void PaintProgress();

  std::unique_ptr<TProxyConfig> proxyConfig_;
  std::unique_ptr<TFileSinchronizer> synchronizer_;
  std::string launcherInstallDir_;
  std::string appInstallDir_;
  bool installed_ = false;
  TInstallScope scope_ = TInstallScope::Machine;
  // The recorded installation the wizard upgrades (empty folders: none).
  TInstallation upgrade_;
  std::string statusText_;  // the last non-empty task text, not yet shown when statusWaiting_
  bool statusWaiting_ = false;
  std::vector<std::string> waitingLines_;
  std::int32_t progress_ = 0;
  TPaintPacer pacer_;
};

// A folder setting is absolute when it is longer than two characters and
// starts with a drive letter, ":" and a delimiter, or is at least two long and
// starts with two delimiters ("\" and "/" both count).
bool IsAbsoluteInstallPath(const std::string& path);

}  // namespace kiv
