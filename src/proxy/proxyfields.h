#pragma once
// The proxy choice and its four fields, laid out alike on the setup wizard's
// Internet page and in the proxy window: "Sem proxy" / "Configuração manual
// de proxy", then "Servidor", "Porta", "Usuário" and "Senha" with their
// labels. The group owns the port field's filters; the owner wires the two
// choices' clicks, since the windows react differently to "Sem proxy".

#include <string>

#include "gui/stdctrls.h"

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

struct TProxyFields {
  // Children of `parent`, "Sem proxy" checked. In the keyboard order the four
  // edits take firstEditTabOrder onwards, the two choices firstChoiceTabOrder
  // onwards.
  TProxyFields(TWinControl* parent, int firstEditTabOrder, int firstChoiceTabOrder);

  // Checks "Configuração manual de proxy" and enables the four edits.
  void Enable();
  // Checks "Sem proxy" and disables the four edits.
  void Disable();
  // Empties the four edits.
  void Clear();
  // True without a manual proxy or with nothing missing; otherwise warns about
  // the first missing field and returns false.
  bool Validate();

  TRadioButton SemProxyRadioButton;
  TRadioButton ManualProxyRadioButton;
  TLabel ServidorLabel;
  TEdit ServidorEdit;
  TLabel PortaLabel;
  TEdit PortaEdit;
  TLabel UsuarioLabel;
  TEdit UsuarioEdit;
  TLabel SenhaLabel;
  TEdit SenhaEdit;
  // What the system's settings say (a proxy set by hand, or the automatic
  // configuration's answer), between the choice and the fields; the fields
  // hold the proxy chosen from it, which the user may change.
  TLabel DetectedProxyLabel;
};

// The proxy fields' accessors of a window that holds a TProxyFields named
// ProxyFields: derive `TWindow : public TForm, public TProxyFieldAccess<TWindow>`.
// It holds nothing, so the window's controls are created as before.
template <class TWindow>
class TProxyFieldAccess {
 public:
  std::string GetServidor() const { return Fields().ServidorEdit.Text(); }
  void SetServidor(const std::string& v) { Fields().ServidorEdit.SetText(v); }
  std::string GetPorta() const { return Fields().PortaEdit.Text(); }
  void SetPorta(const std::string& v) { Fields().PortaEdit.SetText(v); }
  std::string GetUsuario() const { return Fields().UsuarioEdit.Text(); }
  void SetUsuario(const std::string& v) { Fields().UsuarioEdit.SetText(v); }
  std::string GetSenha() const { return Fields().SenhaEdit.Text(); }
  void SetSenha(const std::string& v) { Fields().SenhaEdit.SetText(v); }
  bool IsManualProxy() const { return Fields().ManualProxyRadioButton.Checked(); }
  // true also unchecks "Sem proxy"; false leaves it as it is.
  void SetManualProxy(bool manual) { Fields().ManualProxyRadioButton.SetChecked(manual); }
  std::string GetDetectedProxy() const { return Fields().DetectedProxyLabel.Caption(); }
  void SetDetectedProxy(const std::string& v) { Fields().DetectedProxyLabel.SetCaption(v); }

 private:
  TProxyFields& Fields() { return static_cast<TWindow*>(this)->ProxyFields; }
  const TProxyFields& Fields() const { return static_cast<const TWindow*>(this)->ProxyFields; }
};

}  // namespace kiv
