#pragma once
// TProxyForm: the modal window in which the user corrects the proxy
// settings when the update server cannot be reached. The updater fills it,
// shows it modally and reads the four values back however it was closed;
// the window neither reads nor writes the settings file.

#include <memory>
#include <string>

#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/form.h"
#include "gui/stdctrls.h"
#include "platform/proxysettings.h"
#include "proxy/proxyfields.h"
#include "proxy/proxyfieldsdetection.h"

namespace kiv {

// The four proxy fields (Servidor, Porta, Usuário, Senha) of this window or of
// the wizard's proxy page, as one value. Filled in that order: the port
// field checks every change.
template <class TFieldsOwner>
void SetProxyFields(TFieldsOwner& form, const TProxySettings& settings) {
  form.SetServidor(settings.Host);
  form.SetPorta(settings.Port);
  form.SetUsuario(settings.User);
  form.SetSenha(settings.Password);
}
template <class TFieldsOwner>
TProxySettings GetProxyFields(const TFieldsOwner& form) {
  return {form.GetServidor(), form.GetPorta(), form.GetUsuario(), form.GetSenha()};
}

class TProxyForm : public TForm, public TProxyFieldAccess<TProxyForm> {
 public:
  TProxyForm();
  ~TProxyForm() override;

  // Looks the system's proxy up away from the window's thread and fills the
  // fields in when it is known (proxy/proxyfieldsdetection.h). Call once
  // the fields hold what to show meanwhile.
  void StartProxyDetection(TProxyDetector::TDetect detect);
  bool ProxyDetectionPending() const { return proxyDetection_ && proxyDetection_->Pending(); }

  // Internal operations, public for the tests.
  void ClearFields();
  void EnableFields();
  void DisableFields();
  bool ValidateFields();

  TPanel InstallProxyHeaderPanel{this, "InstallProxyHeaderPanel"};
  TImage InstallProxyHeaderImage{&InstallProxyHeaderPanel, "InstallProxyHeaderImage"};
  TStaticText InstallProxyHeaderTitleStaticText{&InstallProxyHeaderPanel, "InstallProxyHeaderTitleStaticText"};
  TStaticText InstallProxyHeaderSubTitleStaticText{&InstallProxyHeaderPanel, "InstallProxyHeaderSubTitleStaticText"};
  // Keyboard order: the header, the choice, the four edits, "Confirmar".
  TProxyFields ProxyFields{this, 3, 1};
  TButton OkButton{this, "OkButton"};

 private:
  void FormCreate();
  void FormShow();
  void SemProxyRadioButtonClick();
  void ManualProxyRadioButtonClick();
  void OkButtonClick();

  // Last: destroyed first, so that its thread ends before the controls go.
  std::unique_ptr<TProxyFieldsDetection> proxyDetection_;
};

// The window while it exists (set by its constructor, cleared by its destructor).
extern TProxyForm* ProxyForm;

}  // namespace kiv
