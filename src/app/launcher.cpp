#include "app/launcher.h"

#include <cstdio>
#include <random>
#include <thread>
#include <tuple>

#include "core/buildversion.h"
#include "core/clientprocess.h"
#include "core/exceptionreport.h"
#include "core/logfile.h"
#include "core/questions.h"
#include "core/resources.h"
#include "core/runninginstance.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "install/installer.h"
#include "install/installscope.h"
#include "install/silentinstall.h"
#include "install/uninstaller.h"
#include "platform/console.h"
#include "platform/deferreddelete.h"
#include "platform/elevation.h"
#include "platform/exception.h"
#include "platform/installrecord.h"
#include "platform/modulefile.h"
#include "platform/nativepath.h"
#include "platform/processcommandline.h"
#include "platform/testhalt.h"
#include "platform/uninstallentry.h"
#include "update/backgroundupdate.h"
#include "update/selfupdate.h"
#include "update/stagedrelease.h"
#include "update/updatelog.h"
#include "update/updater.h"

namespace kiv {

TExitCodeVerdict EvaluateExitCode(std::int32_t exitCode, std::int32_t checkUpdateExitCode) {
  if (exitCode == 0) return TExitCodeVerdict::Finish;
  if (exitCode == checkUpdateExitCode) return TExitCodeVerdict::UpdateAgain;
  return TExitCodeVerdict::ReportFailure;
}

namespace {

// After the launcher replaced itself, "Apps & features" names the build that runs.
void ShowBuildInUninstallEntry(const TLauncherConfiguration& configuration, TInstallScope scope, TLogFile& log) {
  const TRegistryHive hive = scope == TInstallScope::User ? TRegistryHive::User : TRegistryHive::Machine;
  const std::string name = UninstallEntryName(configuration.ProgramName, configuration.Publisher);
  try {
    TUninstallEntry entry;
    if (!ReadUninstallEntry(hive, name, entry)) return;
    entry.DisplayVersion = BuildVersionText(RunningLauncherBuild());
    WriteUninstallEntry(hive, name, entry);
  } catch (const Exception& error) {
    log.Write("A versão em \"Aplicativos\" não foi atualizada: " + ErrorLogText(error));
  }
}

}  // namespace

TLauncher::TLauncher() : configuration_(std::make_unique<TLauncherConfiguration>()) {}

TLauncher::~TLauncher() = default;

int TLauncher::Run() { return Run(ProcessArgumentsLine()); }

int TLauncher::Run(const std::string& argumentsLine) {
  const TSetupOptions options = ParseSetupOptions(argumentsLine);
  switch (options.Mode) {
    case TSetupMode::FinishRemoval:
      if (!options.Error.empty()) return 2;
      return FinishDeleteAfterExit(options.ProcessId, options.RemoveFile, options.RemoveFolder, 30000) ? 0 : 1;
    case TSetupMode::Help:
      AttachParentConsole();
      std::fputs(ssetupusage, stdout);
      std::fflush(stdout);
      return 0;
    case TSetupMode::Version:
      AttachParentConsole();
      std::fputs((BuildVersionText(RunningLauncherBuild()) + "\n").c_str(), stdout);
      std::fflush(stdout);
      return 0;
    case TSetupMode::Silent:
      AttachParentConsole();
      break;
    case TSetupMode::Uninstall:
      if (options.Quiet) AttachParentConsole();
      break;
    case TSetupMode::Wizard:
      break;
  }
  const bool quiet = options.Quiet;
  Application().Initialize();
  try {
    configuration_->LoadFromEmbedded();
  } catch (const std::exception& error) {
    if (!quiet) ShowExceptionReport(error);
    const bool own = dynamic_cast<const Exception*>(&error) != nullptr;
    std::fprintf(stderr, "%s\n", own ? ErrorText(error).c_str() : error.what());
    return 1;
  }
  LauncherInstallDir.clear();
  AppInstallDir.clear();
  int status = 0;
  if (options.Mode == TSetupMode::Silent) {
    status = RunSilentInstall(options);
  } else if (options.Mode == TSetupMode::Uninstall) {
    if (!options.Error.empty()) {
      std::fprintf(stderr, "%s\n", options.Error.c_str());
      if (!quiet) ShowError(configuration_->ProgramName, options.Error);
      status = 2;
    } else {
      // The current user's installation is removed without administrator rights.
      TInstallScope scope = TInstallScope::Ask;  // a record that cannot be read: the uninstaller tells
      try {
        scope = UninstallScope(*configuration_, ModuleFileName(), options.Scope);
      } catch (const Exception&) {
      }
      status = scope == TInstallScope::User ? -1 : RunElevatedWhenRequired(argumentsLine, quiet);
      if (status < 0) status = RunUninstaller(quiet, scope);
    }
  } else {
    TInstallation installation;
    FindRunningInstallation(*configuration_, ModuleFileName(), installation);
    LauncherInstallDir = installation.LauncherInstallDir;
    AppInstallDir = installation.AppInstallDir;
    InstallScope = installation.Scope;
    if (IsInstalledLauncher())
      RunUpdateLoop();
    else
      RunInstaller();
  }
  Application().Terminate();
  return status;
}

int TLauncher::RunElevatedWhenRequired(const std::string& argumentsLine, bool quiet) {
  if (!configuration_->OnlyAdmin || IsProcessElevated()) return -1;
  try {
    return RunElevatedLine(ModuleFileName(), argumentsLine);
  } catch (const Exception& error) {
    const std::string text = FormatStr(suninstallneedsadmin, error.Message());
    if (quiet)
      std::fprintf(stderr, "%s\n", text.c_str());
    else
      ShowError(configuration_->ProgramName, text);
    return 1;
  }
}

int TLauncher::RunSilentInstall(const TSetupOptions& options) {
  TInstallScope scope = TInstallScope::Machine;
  const bool scopeAllowed = ResolveInstallScope(*configuration_, options.Scope, scope).empty();
  if (options.Error.empty() && scopeAllowed && scope == TInstallScope::Machine && configuration_->OnlyAdmin &&
      !IsProcessElevated()) {
    try {
      return RunElevatedLine(ModuleFileName(), ProcessArgumentsLine());
    } catch (const Exception& error) {
      TLogFile log(options.LogFile);
      const std::string text = FormatStr(sinstallneedsadmin, error.Message());
      log.Write("ERRO: " + text);
      std::fprintf(stderr, "%s\n", text.c_str());
      return 1;
    }
  }
  TSilentInstall install(*configuration_, options);
  return install.Run();
}

int TLauncher::RunUninstaller(bool quiet, TInstallScope scope) {
  TUninstaller uninstaller(*configuration_, quiet);
  uninstaller.Scope = scope;
  uninstaller.FinishSwitch = kFinishRemovalSwitch;
  return uninstaller.Run();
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
      RunElevated(ModuleFileName(), {});
    } catch (const Exception& error) {
      ShowError(configuration_->ProgramName, FormatStr(sinstallneedsadmin, error.Message()));
    }
    return;
  }
  TInstaller installer(*configuration_);
  installer.Run();
}

void TLauncher::RunUpdateLoop() {
  TUpdater updater(*configuration_, LauncherInstallDir, AppInstallDir);
  updater.OpenFolderToAllUsers = InstallScope != TInstallScope::User;
  TLogFile log(UpdateLogFileName(AppInstallDir, configuration_->AppExecutablePath, configuration_->LogFile));
  log.Write("Lançador " + std::string(kLauncherVersion) + " (compilação " + BuildVersionText(RunningLauncherBuild()) +
            ") iniciado; servidor " + RedactURLCredentials(configuration_->BaseURL) + "; pasta " + AppInstallDir);
  updater.Log = &log;
  if (UpdatePause) updater.Pause = UpdatePause;
  TLauncherSelfUpdate selfUpdate(*configuration_, LauncherInstallDir, AppInstallDir, &log);
  if (selfUpdate.ConfirmStart()) ShowBuildInUninstallEntry(*configuration_, InstallScope, log);
  updater.Synchronizer().TransitionPublicKey = selfUpdate.TransitionKey();
  // The client starts once the new release is in place; the rest of the
  // change follows beside it (below).
  updater.Synchronizer().FinishPlacementLater = true;
  bool selfUpdateTried = false;
  bool keepGoing = true;
  while (keepGoing) {
    std::string notEnded;
    if (configuration_->UniqueInstance && !CheckRunningInstance(&notEnded)) {
      // Nothing is updated under a client that still holds its files.
      log.Write(notEnded.empty() ? "Decisão: outra instância da aplicação continua em execução; fim"
                                 : "Decisão: a instância em execução não pôde ser encerrada (" + notEnded +
                                       "); nada foi atualizado; fim");
      return;
    }
    updater.Run();
    if (updater.Aborted()) {
      log.Write("Decisão: atualização abandonada; a aplicação não foi iniciada");
      break;
    }
    if (!selfUpdateTried) {
      selfUpdateTried = true;
      if (selfUpdate.Run(updater.Synchronizer())) {
        // Before the new launcher wants the folder.
        updater.FinishUpdate();
        log.Write("Decisão: o lançador novo segue com o início");
        break;
      }
    }
    std::int32_t exitCode = 0;
    try {
      Application().ProcessMessages();
      const std::string clientPath = AppInstallDir + PathDelim + configuration_->AppExecutablePath;
      log.Write("Iniciando a aplicação: " + clientPath);
      std::unique_ptr<TBackgroundUpdate> background;
      {
        // Beside the client's start: what the update left (the placement's
        // renames made durable, what it replaced deleted), then the
        // background check, which needs the folder's lock that the first
        // holds; one after the other, each the log's only writer meanwhile.
        std::jthread afterStart([&] {
          updater.FinishUpdate();
          background = StartBackgroundUpdate(updater, log);
        });
        exitCode = RunApplication(clientPath, configuration_->AppParameters, configuration_->LogFile);
      }
      if (background) background->Stop();
    } catch (const std::exception& error) {
      // The library's own failures too (memory, a path the file system
      // refuses): they are failures to start, not faults of the launcher.
      log.Write("Erro ao iniciar a aplicação: " + ErrorLogText(error));
      const auto* own = dynamic_cast<const Exception*>(&error);
      ShowStartFailure(own != nullptr ? own->Message() : std::string(error.what()));
      break;
    }
    log.Write("Aplicação terminou com código " + std::to_string(exitCode));
    if (!configuration_->HasCheckUpdateProgramExitCode) {
      // Without an update-check code the client's end is the program's end.
      keepGoing = false;
    } else {
      switch (EvaluateExitCode(exitCode, configuration_->CheckUpdateProgramExitCode)) {
        case TExitCodeVerdict::Finish:
          keepGoing = false;
          break;
        case TExitCodeVerdict::UpdateAgain:
          log.Write("Decisão: a aplicação pediu nova atualização");
          break;
        case TExitCodeVerdict::ReportFailure:
          keepGoing = false;
          log.Write("Decisão: código de saída informado ao usuário");
          ShowStartFailure("AppExitCode " + std::to_string(exitCode));
          break;
      }
    }
    // The client's files are free now: a release staged while it ran takes
    // a moment to place, not a download. Asked for again, the update above does it.
    TStagedRelease staged;
    if (!keepGoing && ReadStagedRelease(AppInstallDir, staged) && staged.Complete) {
      log.Write("Decisão: instalar a versão baixada enquanto a aplicação estava aberta");
      updater.PlaceStagedQuietly();
      updater.FinishUpdate();
    }
  }
  log.Write("Fim do lançador");
}

std::unique_ptr<TBackgroundUpdate> TLauncher::StartBackgroundUpdate(TUpdater& updater, TLogFile& log) {
  const TLauncherConfiguration& configuration = *configuration_;
  if (configuration.BackgroundCheckMinutes <= 0) return nullptr;
  TBackgroundSettings settings;
  settings.BaseURL = configuration.BaseURL;
  settings.IgnoreFiles = IgnoringUpdateLog(configuration.IgnoreFiles, AppInstallDir, log.FileName());
  settings.LocalDir = AppInstallDir;
  settings.UpdatePublicKey = configuration.UpdatePublicKey;
  // A list the foreground took under the transition key is taken in the
  // background too; the self-update may have dropped that key since.
  settings.TransitionPublicKey = updater.Synchronizer().TransitionPublicKey;
  // The proxy the update before the client went through: never a window from here.
  settings.Proxy = updater.ProxyConfig();
  settings.MaxBytesPerSecond = std::int64_t{configuration.MaxBackgroundRate} * 1024;
  settings.Interval = std::chrono::minutes(configuration.BackgroundCheckMinutes);
  settings.FirstDelay = FirstCheckDelay(settings.Interval, std::random_device()());
  unsigned firstDelayMs = 0, intervalMs = 0;
  if (BackgroundTimingForTesting(firstDelayMs, intervalMs)) {
    settings.FirstDelay = std::chrono::milliseconds(firstDelayMs);
    settings.Interval = std::chrono::milliseconds(intervalMs);
  }
  if (BackgroundTiming) std::tie(settings.FirstDelay, settings.Interval) = BackgroundTiming();
  auto background = std::make_unique<TBackgroundUpdate>(std::move(settings), &log);
  if (BackgroundMetered) background->Metered = BackgroundMetered;
  background->OnStaged = OnBackgroundStaged;
  background->Start();
  return background;
}

bool TLauncher::CheckRunningInstance(std::string* notEnded) {
  return kiv::CheckRunningInstance(configuration_->ProgramName,
                                   AppInstallDir + PathDelim + configuration_->AppExecutablePath, EndProcess,
                                   notEnded);
}

void TLauncher::ShowStartFailure(const std::string& errorText) {
  ShowError(configuration_->ProgramName, FormatStr(sstartapplicationfailed, errorText));
}

}  // namespace kiv
