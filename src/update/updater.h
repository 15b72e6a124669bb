#pragma once
// TUpdater: one update pass behind the splash window, before every start of
// the client. Run shows the splash as the application's main window; its
// activation runs DoUpdate, which brings the client's folder in step with the
// server, offers the proxy window when the server cannot be reached and retry
// or give-up on any other failure, then stores (or removes) the proxy settings
// file and closes the splash, which ends the message loop Run entered.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/launcherconfiguration.h"
#include "core/logfile.h"
#include "gui/paintpacer.h"
#include "proxy/proxyconfig.h"
#include "update/filesynchronizer.h"

namespace kiv {

class TUpdater {
 public:
  // The configuration is borrowed and must outlive the updater.
  TUpdater(const TLauncherConfiguration& configuration, std::string launcherInstallDir, std::string appInstallDir);
  ~TUpdater();
  TUpdater(const TUpdater&) = delete;
  TUpdater& operator=(const TUpdater&) = delete;

  // One pass: loads the proxy settings file, shows the splash, runs the
  // message loop until the splash closes. May be called any number of times.
  void Run();

  // True when the user gave the update up during the last Run.
  bool Aborted() const noexcept { return aborted_; }

  // Places a release staged ahead while the client ran
  // (update/stagedrelease.h), without any window: one synchronisation with
  // the proxy settings file's proxy, its failure logged and left to the next
  // start. True when it succeeded.
  bool PlaceStagedQuietly();

  // What the last update left after placing a release
  // (TFileSinchronizer::FinishPlacementLater, set by the launcher), its
  // progress in the log: for a thread of its own while the client starts,
  // when nothing else uses the updater. Never raises.
  void FinishUpdate();

  // The splash window's activation handler: the retry loop. Re-entry while an
  // update runs for the current showing is ignored.
  void DoUpdate();

  // The synchroniser's progress handler: the status line (a non-empty text)
  // and the bar's value, shown through Pacer(): a check reports twice per
  // file, the splash repaints at most every ~40 ms with the latest of them.
  void UpdateProgress(TFileSinchronizer* sender, const std::string& taskText, std::int32_t progress);
  // Shows the last reported status and value now.
  void ShowProgress() { pacer_.Flush(); }
  TPaintPacer& Pacer() noexcept { return pacer_; }

  TFileSinchronizer& Synchronizer() noexcept { return *synchronizer_; }
  TProxyConfig& ProxyConfig() noexcept { return *proxyConfig_; }
  const std::string& LauncherInstallDir() const noexcept { return launcherInstallDir_; }
  const std::string& AppInstallDir() const noexcept { return appInstallDir_; }

 private:
  // The proxy window over the splash; copies its four fields back however it closed.
  void EditProxySettings();
  // The error question: true when the user chose to try again.
  bool AskRetry(const std::string& errorText);
  void LogLine(const std::string& line);
  // One synchronisation with the current proxy, and the folder opened to all
  // users after a change. Errors pass through.
  void SynchronizeOnce();
  // The folder opened to all users when an update left that for later.
  void GrantLeft();
  // The stored proxy settings file's proxy, or none.
  void LoadStoredProxy();
  // The configured ignore patterns and the update log.
  std::vector<std::string> IgnoreFiles() const;
  // The pacer's paint: the waiting status and value into the splash.
  void PaintProgress();

  const TLauncherConfiguration& configuration_;
  std::unique_ptr<TProxyConfig> proxyConfig_;
  std::unique_ptr<TFileSinchronizer> synchronizer_;
  std::string launcherInstallDir_;
  std::string appInstallDir_;
  bool aborted_ = false;
  bool grantLeft_ = false;  // the folder changed and is to be opened to all users by FinishUpdate
  std::string statusText_;  // the last non-empty task text, not yet shown when statusWaiting_
  bool statusWaiting_ = false;
  std::int32_t progress_ = 0;
  TPaintPacer pacer_;

 public:
  // The launcher's own log (borrowed; nullptr: none): what each pass fetched,
  // the errors and the decisions taken.
  TLogFile* Log = nullptr;

  // After each successful update the client folder is opened to every user
  // (an installation for all users); false for an installation for the
  // current user only, whose folder stays that user's.
  bool OpenFolderToAllUsers = true;

  // The pause after a successful update before the splash closes (1000 ms).
  std::function<void(unsigned milliseconds)> Pause;
};

}  // namespace kiv
