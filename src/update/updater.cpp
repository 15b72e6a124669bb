#include "update/updater.h"

#include "core/questions.h"
#include "core/resources.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "platform/exception.h"
#include "platform/folderpermission.h"
#include "platform/sleep.h"
#include "proxy/proxydetection.h"
#include "proxy/proxyformunit.h"
#include "update/proxychoice.h"
#include "update/releaseplacement.h"
#include "update/updatelog.h"
#include "update/updaterformunit.h"

namespace kiv {

TUpdater::TUpdater(const TLauncherConfiguration& configuration, std::string launcherInstallDir,
                   std::string appInstallDir)
    : configuration_(configuration),
      proxyConfig_(std::make_unique<TProxyConfig>()),
      synchronizer_(std::make_unique<TFileSinchronizer>()),
      launcherInstallDir_(std::move(launcherInstallDir)),
      appInstallDir_(std::move(appInstallDir)),
      pacer_([this] { PaintProgress(); }),
      Pause(SleepMs) {}

TUpdater::~TUpdater() {
  // The log is borrowed and may be gone: nothing is written now.
  Log = nullptr;
  synchronizer_->OnUpdateProgress = nullptr;
  synchronizer_->FinishPlacement();
  GrantLeft();
}

void TUpdater::LoadStoredProxy() {
  TProxyConfig stored;
  stored.Load(appInstallDir_);
  proxyConfig_->SetProxy(stored.HasProxy() ? stored : TProxySettings());
}

void TUpdater::Run() {
  LoadStoredProxy();
  aborted_ = false;
  statusWaiting_ = false;

  std::unique_ptr<TUpdaterForm> form = CreateForm<TUpdaterForm>();
  form->SetSplash(configuration_.SplashPicture.get());
  std::unique_ptr<TUpdateLogObserver> observer;
  if (Log) {
    Log->AddSecret(proxyConfig_->Password);
    observer = std::make_unique<TUpdateLogObserver>(*Log);
  }
  synchronizer_->OnUpdateProgress = [this, &observer](TFileSinchronizer* sender, const std::string& text,
                                                      std::int32_t value) {
    if (observer) observer->Progress(text);
    UpdateProgress(sender, text, value);
  };
  synchronizer_->OnWaiting = [] { Application().ProcessMessages(); };
  form->OnActivate = [this](TControl&) { DoUpdate(); };
  form->Show();
  Application().Run();
  synchronizer_->OnUpdateProgress = nullptr;
  synchronizer_->OnWaiting = nullptr;
  form.reset();
}

void TUpdater::DoUpdate() {
  TUpdaterForm* form = UpdaterForm;
  if (!form || form->Updating) return;
  form->Updating = true;
  aborted_ = false;
  bool done = false;
  while (!aborted_ && !done) {
    Application().ProcessMessages();
    try {
      SynchronizeOnce();
      ShowProgress();
      done = true;
    } catch (const EDescriptorDownloadFailed& error) {
      ShowProgress();
      LogLine("Lista de arquivos não obtida: " + ErrorLogText(error));
      if (AskConfirmation(smsger0043) == mrNo) {
        LogLine("Decisão: seguir sem atualizar");
        done = true;
      } else {
        LogLine("Decisão: rever a configuração de proxy e tentar novamente");
        EditProxySettings();
        if (Log) Log->AddSecret(proxyConfig_->Password);
      }
    } catch (const EPlacementRolledBack& error) {
      // A file held by another program (a scanner, the client itself): the
      // release before is whole again, so it may be started.
      ShowProgress();
      LogLine("Erro: " + ErrorLogText(error));
      const TModalResult answer = AskAfterError(FormatStr(splacementheld, error.Message()), RetryStartCurrentButtons());
      if (answer == mrIgnore) {
        LogLine("Decisão: iniciar a versão atual");
        done = true;
      } else if (answer == mrRetry) {
        LogLine("Decisão: tentar novamente");
      } else {
        LogLine("Decisão: desistir");
        aborted_ = true;
      }
    } catch (const std::exception& error) {
      // Also a library error that is not ours: letting it escape would unwind
      // through the window system's activation callback. It is offered like
      // any other failure.
      ShowProgress();
      LogLine("Erro: " + ErrorLogText(error));
      if (!AskRetry(ErrorText(error))) aborted_ = true;
    }
  }
  if (!aborted_) {
    if (proxyConfig_->HasProxy())
      proxyConfig_->Save(appInstallDir_);
    else
      proxyConfig_->Delete(appInstallDir_);
    if (Pause) Pause(1000);
  }
  // The window may have been closed meanwhile (the application terminating).
  if (UpdaterForm == form) {
    form->Hide();
    form->Close();
  }
  Application().ProcessMessages();
}

void TUpdater::SynchronizeOnce() {
  synchronizer_->UpdatePublicKey = configuration_.UpdatePublicKey;
  LogLine("Atualizando de " + RedactURLCredentials(configuration_.BaseURL) +
          (proxyConfig_->HasProxy() ? " via proxy " + proxyConfig_->Host + ":" + proxyConfig_->Port : " sem proxy"));
  synchronizer_->Synchronize(configuration_.BaseURL, IgnoreFiles(), appInstallDir_, *proxyConfig_, "");
  // Only after a change: what was there is open since the installation or
  // the update that brought it, and where each file carries its own
  // permissions (POSIX) opening the tree again is a pass over every file.
  if (OpenFolderToAllUsers && synchronizer_->ChangedFolder()) {
    // With the rest of a placement, when that follows the client's start.
    if (synchronizer_->PlacementLeft())
      grantLeft_ = true;
    else
      GrantFolderPermissions(appInstallDir_);
  }
  LogLine("Atualização concluída");
}

std::vector<std::string> TUpdater::IgnoreFiles() const {
  return Log ? IgnoringUpdateLog(configuration_.IgnoreFiles, appInstallDir_, Log->FileName())
             : configuration_.IgnoreFiles;
}

bool TUpdater::PlaceStagedQuietly() {
  LoadStoredProxy();
  std::unique_ptr<TUpdateLogObserver> observer;
  if (Log) {
    Log->AddSecret(proxyConfig_->Password);
    observer = std::make_unique<TUpdateLogObserver>(*Log);
  }
  synchronizer_->OnUpdateProgress = [&observer](TFileSinchronizer*, const std::string& text, std::int32_t) {
    if (observer && !text.empty()) observer->Progress(text);
  };
  bool placed = false;
  try {
    SynchronizeOnce();
    placed = true;
  } catch (const std::exception& error) {
    LogLine("Erro: " + ErrorLogText(error) + "; a versão baixada fica para o próximo início");
  }
  synchronizer_->OnUpdateProgress = nullptr;
  return placed;
}

void TUpdater::FinishUpdate() {
  std::unique_ptr<TUpdateLogObserver> observer;
  if (Log) observer = std::make_unique<TUpdateLogObserver>(*Log);
  synchronizer_->OnUpdateProgress = [&observer](TFileSinchronizer*, const std::string& text, std::int32_t) {
    if (observer && !text.empty()) observer->Progress(text);
  };
  synchronizer_->FinishPlacement();
  synchronizer_->OnUpdateProgress = nullptr;
  GrantLeft();
}

void TUpdater::GrantLeft() {
  if (!grantLeft_) return;
  grantLeft_ = false;
  try {
    GrantFolderPermissions(appInstallDir_);
  } catch (const std::exception& error) {
    // The next update that changes the folder opens it again.
    LogLine("Erro: " + ErrorLogText(error));
  }
}

bool TUpdater::AskRetry(const std::string& errorText) {
  const TModalResult answer = AskAfterError(FormatStr(supdatefailed, errorText), RetryGiveUpButtons());
  LogLine(answer == mrRetry ? "Decisão: tentar novamente" : "Decisão: desistir");
  return answer == mrRetry;
}

void TUpdater::LogLine(const std::string& line) {
  if (Log) Log->Write(line);
}

void TUpdater::EditProxySettings() {
  std::unique_ptr<TProxyForm> proxyForm = CreateForm<TProxyForm>();
  // What the system's settings propose is shown once known (the window
  // shows at once); with no proxy stored, the proposal fills the fields
  // (the user confirms or changes it).
  const TProxySettings shown = *proxyConfig_;
  proxyForm->SetManualProxy(shown.HasProxy());
  SetProxyFields(*proxyForm, shown);
  proxyForm->StartProxyDetection([url = configuration_.BaseURL, stored = shown.HasProxy()] {
    TDetectedProxy detected = ProposeSystemProxy(url, true);
    if (stored || (detected.Proposal && !detected.Proposal->HasProxy())) detected.Proposal.reset();
    return detected;
  });
  proxyForm->ShowModal();
  proxyConfig_->SetProxy(GetProxyFields(*proxyForm));
}

void TUpdater::UpdateProgress(TFileSinchronizer*, const std::string& taskText, std::int32_t progress) {
  if (!taskText.empty()) {
    statusText_ = taskText;  // reuses the buffer: no allocation per report
    statusWaiting_ = true;
  }
  progress_ = progress;
  pacer_.Changed();
}

void TUpdater::PaintProgress() {
  if (!UpdaterForm) return;
  if (statusWaiting_) UpdaterForm->SetStatus(std::string(supdateinprogress) + statusText_);
  statusWaiting_ = false;
  UpdaterForm->SetProgress(progress_);
}

}  // namespace kiv
