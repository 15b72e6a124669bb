/*
 * Drives the launcher from start to end. It loads the embedded configuration and reads where the
 * launcher and client are installed. Whether the running executable is the installed copy then
 * decides between installing and the update loop. In the loop the updater runs and the client
 * starts; its exit code decides whether to update again, finish or report a failure.
 */
#include "core/launcher.h"

#include "core/clientprocess.h"
#include "core/exceptionreport.h"
#include "core/resources.h"
#include "core/runninginstance.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "install/installer.h"
#include "platform/elevation.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "update/updater.h"

namespace kiv {

TExitCodeVerdict EvaluateExitCode(std::int32_t exitCode, std::int32_t checkUpdateExitCode) {
  if (exitCode == 0) return TExitCodeVerdict::Finish;
  // Exit code 0 finishes even when the configured update code is 0, because the first test wins;
  // only a nonzero code equal to the configured one asks for another round.
  if (exitCode == checkUpdateExitCode) return TExitCodeVerdict::UpdateAgain;
  return TExitCodeVerdict::ReportFailure;
}

TLauncher::TLauncher() : configuration_(std::make_unique<TLauncherConfiguration>()) {}

TLauncher::~TLauncher() = default;

void TLauncher::Run() {
  Application().Initialize();
  try {
    configuration_->LoadFromEmbedded();
  } catch (const std::exception& error) {
    // ShowExceptionReport does not return, so nothing below runs with a half-loaded configuration.
    ShowExceptionReport(error);
  }
  // Cleared first; an empty LauncherInstallDir after the call makes IsInstalledLauncher false and
  // leads to the installer.
  LauncherInstallDir.clear();
  AppInstallDir.clear();
  ReadInstallDirs(LauncherInstallDir, AppInstallDir, configuration_->ProgramName, configuration_->Publisher);
  if (IsInstalledLauncher())
    RunUpdateLoop();
  else
    RunInstaller();
  Application().Terminate();
}

bool TLauncher::IsInstalledLauncher() const {
  if (LauncherInstallDir.empty()) return false;
  // Plain character equality: another letter case or another separator means
  // this is not the installed copy.
  return ModuleFileName() == LauncherInstallDir + PathDelim + configuration_->LauncherExecutablePath;
}

void TLauncher::RunInstaller() {
  if (configuration_->OnlyAdmin && !IsProcessElevated()) {
    // The installation writes for all users (Program Files, the machine's
    // registry, the common Start menu): it runs as an elevated copy of this
    // executable while this one waits.
    try {
      // The elevated copy gets no arguments, and this process returns afterwards without
      // installing; a failed elevation only shows an error dialog.
      RunElevated(ModuleFileName(), {});
    } catch (const Exception& error) {
      QuestionDlg(configuration_->ProgramName,
                  "A instalação precisa ser executada como administrador. Erro: " + error.Message(),
                  TMsgDlgType::mtError, {{mrCancel, "OK", true}});
    }
    return;
  }
  TInstaller installer(*configuration_);
  installer.Run();
}

void TLauncher::RunUpdateLoop() {
  TUpdater updater(*configuration_, LauncherInstallDir, AppInstallDir);
  bool keepGoing = true;
  while (keepGoing) {
    // Checked at the start of every round, so a failed check ends the loop without updating or
    // starting the client, even after earlier rounds.
    if (configuration_->UniqueInstance && !CheckRunningInstance()) return;
    updater.Run();
    // An aborted update ends the loop without starting the client.
    if (updater.Aborted()) break;
    try {
      Application().ProcessMessages();
      const std::string clientPath = AppInstallDir + PathDelim + configuration_->AppExecutablePath;
      const std::int32_t exitCode = RunApplication(clientPath, configuration_->AppParameters, configuration_->LogFile);
      if (!configuration_->HasCheckUpdateProgramExitCode) {
        // Without an update-check code the client's end is the program's end.
        keepGoing = false;
      } else {
        switch (EvaluateExitCode(exitCode, configuration_->CheckUpdateProgramExitCode)) {
          case TExitCodeVerdict::Finish:
            keepGoing = false;
            break;
          case TExitCodeVerdict::UpdateAgain:
            break;
          case TExitCodeVerdict::ReportFailure:
            keepGoing = false;
            ShowStartFailure("AppExitCode " + std::to_string(exitCode));
            break;
        }
      }
    } catch (const Exception& error) {
      ShowStartFailure(error.Message());
      break;
    }
  }
}

bool TLauncher::CheckRunningInstance() {
  return kiv::CheckRunningInstance(configuration_->ProgramName, configuration_->AppExecutablePath);
}

void TLauncher::ShowStartFailure(const std::string& errorText) {
  QuestionDlg(configuration_->ProgramName, FormatStr(sstartapplicationfailed, errorText), TMsgDlgType::mtError,
              {{mrCancel, "OK", true}});
}

}  // namespace kiv
