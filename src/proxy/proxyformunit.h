#pragma once
// TProxyForm: the modal window in which the user corrects the proxy
// settings when the update server cannot be reached. The updater fills it,
// shows it modally and reads the four values back however it was closed;
// the window neither reads nor writes the settings file.
//
// Also home of the proxy field rules the setup wizard's proxy page shares.

#include <string>

#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/form.h"
#include "gui/stdctrls.h"
#include "platform/proxysettings.h"

namespace kiv {

// The port field's key filter: backspace (8), "." and the digits pass.
bool PortaKeyAllowed(char32_t key);
// Whether `text` parses as a signed 32-bit integer: an optional sign and
// decimal digits, nothing else (the empty text does not parse).
bool IsValidInt32(const std::string& text);
// The first missing field of a manual proxy ("Servidor", "Porta", "Usuário"
// or "Senha"), or "" when nothing is missing. User and password are optional
// but only together.
std::string FirstMissingProxyField(const std::string& servidor, const std::string& porta, const std::string& usuario,
                                   const std::string& senha);
// The warning "Atenção" / scamposobrigatorios naming `field`, single button "Ok".
void WarnMissingProxyField(const std::string& field);

// The four proxy fields (Servidor, Porta, Usuário, Senha) of this window or of
// the wizard's proxy page, as one value. Filled in that order: the port
// field checks every change.
template <class TProxyFields>
void SetProxyFields(TProxyFields& form, const TProxySettings& settings) {
  form.SetServidor(settings.Host);
  form.SetPorta(settings.Port);
  form.SetUsuario(settings.User);
  form.SetSenha(settings.Password);
}
template <class TProxyFields>
TProxySettings GetProxyFields(const TProxyFields& form) {
  return {form.GetServidor(), form.GetPorta(), form.GetUsuario(), form.GetSenha()};
}

class TProxyForm : public TForm {
 public:
  TProxyForm();
  ~TProxyForm() override;

  std::string GetServidor() const { return ServidorEdit.Text(); }
  void SetServidor(const std::string& v) { ServidorEdit.SetText(v); }
  std::string GetPorta() const { return PortaEdit.Text(); }
  void SetPorta(const std::string& v) { PortaEdit.SetText(v); }
  std::string GetUsuario() const { return UsuarioEdit.Text(); }
  void SetUsuario(const std::string& v) { UsuarioEdit.SetText(v); }
  std::string GetSenha() const { return SenhaEdit.Text(); }
  void SetSenha(const std::string& v) { SenhaEdit.SetText(v); }
  bool IsManualProxy() const { return ManualProxyRadioButton.Checked(); }
  void SetManualProxy(bool manual) { ManualProxyRadioButton.SetChecked(manual); }

  // Internal operations, public for the tests.
  void ClearFields();
  void EnableFields();
  void DisableFields();
  bool ValidateFields();

  TPanel InstallProxyHeaderPanel{this, "InstallProxyHeaderPanel"};
  TImage InstallProxyHeaderImage{&InstallProxyHeaderPanel, "InstallProxyHeaderImage"};
  TStaticText InstallProxyHeaderTitleStaticText{&InstallProxyHeaderPanel, "InstallProxyHeaderTitleStaticText"};
  TStaticText InstallProxyHeaderSubTitleStaticText{&InstallProxyHeaderPanel, "InstallProxyHeaderSubTitleStaticText"};
  TRadioButton SemProxyRadioButton{this, "SemProxyRadioButton"};
  TRadioButton ManualProxyRadioButton{this, "ManualProxyRadioButton"};
  TLabel ServidorLabel{this, "ServidorLabel"};
  TEdit ServidorEdit{this, "ServidorEdit"};
  TLabel PortaLabel{this, "PortaLabel"};
  TEdit PortaEdit{this, "PortaEdit"};
  TLabel UsuarioLabel{this, "UsuarioLabel"};
  TEdit UsuarioEdit{this, "UsuarioEdit"};
  TLabel SenhaLabel{this, "SenhaLabel"};
  TEdit SenhaEdit{this, "SenhaEdit"};
  TButton OkButton{this, "OkButton"};

 private:
  void FormCreate();
  void FormShow();
  void SemProxyRadioButtonClick();
  void ManualProxyRadioButtonClick();
  void PortaEditKeyPress(char32_t& key);
  void PortaEditChange();
  void OkButtonClick();
};

// The window while it exists (set by its constructor, cleared by its destructor).
extern TProxyForm* ProxyForm;

}  // namespace kiv
