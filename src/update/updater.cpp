#include "update/updater.h"

#include "core/resources.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "platform/folderpermission.h"
#include "platform/sleep.h"
#include "proxy/proxyformunit.h"
#include "update/updaterformunit.h"

namespace kiv {

TUpdater::TUpdater(const TLauncherConfiguration& configuration, std::string launcherInstallDir,
                   std::string appInstallDir)
    : configuration_(configuration),
      proxyConfig_(std::make_unique<TProxyConfig>()),
      synchronizer_(std::make_unique<TFileSinchronizer>()),
      launcherInstallDir_(std::move(launcherInstallDir)),
      appInstallDir_(std::move(appInstallDir)),
      Pause(SleepMs) {}

TUpdater::~TUpdater() = default;

void TUpdater::Run() {
  {
    TProxyConfig stored;
    stored.Load(appInstallDir_);
    if (stored.HasProxy())
      proxyConfig_->SetProxy(stored.Host, stored.Port, stored.User, stored.Password);
    else
      proxyConfig_->Clear();
  }
  aborted_ = false;

  std::unique_ptr<TUpdaterForm> form = CreateForm<TUpdaterForm>();
  form->SetSplash(configuration_.SplashPicture.get());
  synchronizer_->OnUpdateProgress = [this](TFileSinchronizer* sender, const std::string& text, std::int32_t value) {
    UpdateProgress(sender, text, value);
  };
  form->OnActivate = [this](TControl&) { DoUpdate(); };
  form->Show();
  Application().Run();
  synchronizer_->OnUpdateProgress = nullptr;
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
      synchronizer_->UpdatePublicKey = configuration_.UpdatePublicKey;
      synchronizer_->Synchronize(configuration_.BaseURL, configuration_.IgnoreFiles, appInstallDir_, *proxyConfig_, "");
      GrantFolderPermissions(appInstallDir_);
      done = true;
    } catch (const EDescriptorDownloadFailed&) {
      const TModalResult answer = QuestionDlg("Confirmação", smsger0043, TMsgDlgType::mtConfirmation,
                                              {{mrYes, "Sim", true}, {mrNo, "Não", false}});
      if (answer == mrNo)
        done = true;
      else
        EditProxySettings();
    } catch (const Exception& error) {
      if (!AskRetry(error.ClassName() + " " + error.Message())) aborted_ = true;
    } catch (const std::exception& error) {
      // A library error that is not ours: letting it escape would unwind
      // through the window system's activation callback. It is offered like
      // any other failure.
      if (!AskRetry(std::string("Exception ") + error.what())) aborted_ = true;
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

bool TUpdater::AskRetry(const std::string& errorText) {
  const TModalResult answer = QuestionDlg("Erro", FormatStr(supdatefailed, errorText), TMsgDlgType::mtError,
                                          {{mrRetry, "Tentar novamente", true}, {mrAbort, "Desistir", false}});
  return answer == mrRetry;
}

void TUpdater::EditProxySettings() {
  std::unique_ptr<TProxyForm> proxyForm = CreateForm<TProxyForm>();
  proxyForm->SetManualProxy(proxyConfig_->HasProxy());
  proxyForm->SetServidor(proxyConfig_->Host);
  proxyForm->SetPorta(proxyConfig_->Port);
  proxyForm->SetUsuario(proxyConfig_->User);
  proxyForm->SetSenha(proxyConfig_->Password);
  proxyForm->ShowModal();
  proxyConfig_->Host = proxyForm->GetServidor();
  proxyConfig_->Port = proxyForm->GetPorta();
  proxyConfig_->User = proxyForm->GetUsuario();
  proxyConfig_->Password = proxyForm->GetSenha();
}

void TUpdater::UpdateProgress(TFileSinchronizer*, const std::string& taskText, std::int32_t progress) {
  if (UpdaterForm) {
    if (!taskText.empty()) UpdaterForm->SetStatus(std::string(supdateinprogress) + taskText);
    UpdaterForm->SetProgress(progress);
  }
  Application().ProcessMessages();
}

}  // namespace kiv
