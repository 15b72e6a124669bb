#pragma once
// TLauncher: the launch cycle. Loads the configuration from the archive
// appended to the executable, finds the installation record and takes one of
// two paths: the setup wizard when this executable is not the registered,
// installed launcher; otherwise the update-and-run loop (update behind the
// splash, start the client, wait, and update again when the client asks for
// it with the configured exit code). While the client runs the next release
// is fetched ahead in the background (update/backgroundupdate.h); when the
// client has ended, a release fetched whole is placed without a window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/launcherconfiguration.h"
#include "core/logfile.h"
#include "core/runninginstance.h"
#include "install/setupoptions.h"

namespace kiv {

class TBackgroundUpdate;
class TUpdater;

class TLauncher {
 public:
  TLauncher();
  ~TLauncher();
  TLauncher(const TLauncher&) = delete;
  TLauncher& operator=(const TLauncher&) = delete;

  // The whole cycle, chosen by the command line (install/setupoptions.h): the
  // wizard or the update-and-run loop; the silent installation; the
  // uninstallation; the help text. A configuration that cannot be loaded goes
  // to the exception report, which ends the process (in the silent modes it
  // goes to the standard error instead). Returns the process's exit status.
  int Run();
  // The same for a given arguments line (tests).
  int Run(const std::string& argumentsLine);

  // Before every update when UniqueInstance is set: true to go on, false to
  // end (core/runninginstance.h); `notEnded` gets the error when the running
  // copy could not be ended.
  bool CheckRunningInstance(std::string* notEnded = nullptr);

  // How a running client is ended. Tests put in one that is refused, which a
  // test cannot cause on its own machine (it may end every process it can see).
  TEndProcess EndProcess = KillProcess;

  std::string LauncherInstallDir;
  std::string AppInstallDir;
  // Whom the running installation is for (the record it was found in).
  TInstallScope InstallScope = TInstallScope::Machine;
  // Replaces the updater's pause after a successful update (one second of
  // sleep) when set: benchmarks and tests of the whole cycle.
  std::function<void(unsigned milliseconds)> UpdatePause;
  // The background check while the client runs (update/backgroundupdate.h):
  // when set, the first delay and the interval instead of those the
  // configuration gives (tests of the whole cycle cannot wait minutes),
  // whether the connection is metered instead of the system's answer, and
  // what runs after each check that staged a release whole.
  std::function<std::pair<std::chrono::milliseconds, std::chrono::milliseconds>()> BackgroundTiming;
  std::function<bool()> BackgroundMetered;
  std::function<void()> OnBackgroundStaged;
  TLauncherConfiguration& Configuration() noexcept { return *configuration_; }

 private:
  // True when the running executable is exactly the registered launcher.
  bool IsInstalledLauncher() const;
  void RunInstaller();
  void RunUpdateLoop();
  // The background check for the client about to start; nullptr when the
  // configuration turns it off.
  std::unique_ptr<TBackgroundUpdate> StartBackgroundUpdate(TUpdater& updater, TLogFile& log);
  int RunSilentInstall(const TSetupOptions& options);
  int RunUninstaller(bool quiet, TInstallScope scope);
  // OnlyAdmin without administrator rights: runs this executable elevated
  // with the same arguments and gives its exit status; -1 when not needed.
  int RunElevatedWhenRequired(const std::string& argumentsLine, bool quiet);
  // The start-failure dialog with its error text.
  void ShowStartFailure(const std::string& errorText);

  std::unique_ptr<TLauncherConfiguration> configuration_;
};

// What the launch cycle does after the client ended with `exitCode`, when the
// configuration evaluates exit codes: 0 ends quietly, the update-check code
// runs the update and the client again, anything else is reported.
enum class TExitCodeVerdict { Finish, UpdateAgain, ReportFailure };
TExitCodeVerdict EvaluateExitCode(std::int32_t exitCode, std::int32_t checkUpdateExitCode);

}  // namespace kiv
