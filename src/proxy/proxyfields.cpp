/*
 * Checks and lays out the proxy controls the windows share. The constructor places each control
 * and filters the port edit twice: each keystroke through PortaKeyAllowed, and each change through
 * IsValidInt32, which empties text that does not parse. Validate asks FirstMissingProxyField only
 * while the manual choice is checked, and it warns about the field that comes back.
 */
#include "proxy/proxyfields.h"

#include <cstdint>

#include "core/questions.h"
#include "core/resources.h"

namespace kiv {

// "." passes here, but text holding it fails IsValidInt32, so the change filter then empties the
// field.
bool PortaKeyAllowed(char32_t key) { return key == 8 || key == U'.' || (key >= U'0' && key <= U'9'); }

bool IsValidInt32(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  // The digits are summed in 64 bits and the loop stops once the sum passes 2147483648, so a long
  // digit string returns false before it could overflow.
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{INT32_MAX} + 1) return false;
  }
  // Only a negative number may reach 2147483648: "-2147483648" is true and "2147483648" is false,
  // while "-" alone and "" were already false above.
  return negative || value <= INT32_MAX;
}

std::string FirstMissingProxyField(const std::string& servidor, const std::string& porta, const std::string& usuario,
                                   const std::string& senha) {
  // The fields are checked in this order, so with server and port set, user "u" and an empty
  // password name the password field; user and password both empty is no missing field.
  if (servidor.empty()) return sproxyserverfield;
  if (porta.empty()) return sproxyportfield;
  if (usuario.empty() && !senha.empty()) return sproxyuserfield;
  if (!usuario.empty() && senha.empty()) return sproxypasswordfield;
  return "";
}

void WarnMissingProxyField(const std::string& field) {
  QuestionDlg(swarningtitle, FormatStr(scamposobrigatorios, field), TMsgDlgType::mtWarning, WarningOkButton());
}

TProxyFields::TProxyFields(TWinControl* parent, int firstEditTabOrder, int firstChoiceTabOrder)
    : SemProxyRadioButton(parent, "SemProxyRadioButton"),
      ManualProxyRadioButton(parent, "ManualProxyRadioButton"),
      ServidorLabel(parent, "ServidorLabel"),
      ServidorEdit(parent, "ServidorEdit"),
      PortaLabel(parent, "PortaLabel"),
      PortaEdit(parent, "PortaEdit"),
      UsuarioLabel(parent, "UsuarioLabel"),
      UsuarioEdit(parent, "UsuarioEdit"),
      SenhaLabel(parent, "SenhaLabel"),
      SenhaEdit(parent, "SenhaEdit"),
      DetectedProxyLabel(parent, "DetectedProxyLabel") {
  SemProxyRadioButton.SetBounds(40, 79, 75, 19);
  SemProxyRadioButton.SetCaption(snoproxyoption);
  // The starting state is the direct connection; Enable or Disable switch it.
  SemProxyRadioButton.SetChecked(true);
  SemProxyRadioButton.SetTabOrder(firstChoiceTabOrder);
  ManualProxyRadioButton.SetBounds(40, 104, 183, 19);
  ManualProxyRadioButton.SetCaption(smanualproxyoption);
  ManualProxyRadioButton.SetTabOrder(firstChoiceTabOrder + 1);

  ServidorEdit.SetBounds(112, 144, 311, 23);
  ServidorEdit.SetMaxLength(40);
  ServidorEdit.SetTabOrder(firstEditTabOrder);
  PortaEdit.SetBounds(112, 176, 80, 23);
  // Five characters hold at most 99999, which always fits in 32 bits.
  PortaEdit.SetMaxLength(5);
  PortaEdit.SetNumbersOnly(true);
  PortaEdit.SetTabOrder(firstEditTabOrder + 1);
  PortaEdit.OnChange = [this](TControl&) {
    if (!IsValidInt32(PortaEdit.Text())) PortaEdit.SetText("");
  };
  PortaEdit.OnKeyPress = [](TControl&, char32_t& key) {
    // A key set to 0 is dropped.
    if (!PortaKeyAllowed(key)) key = 0;
  };
  UsuarioEdit.SetBounds(112, 208, 175, 23);
  UsuarioEdit.SetMaxLength(40);
  UsuarioEdit.SetTabOrder(firstEditTabOrder + 2);
  SenhaEdit.SetBounds(112, 240, 175, 23);
  SenhaEdit.SetMaxLength(20);
  SenhaEdit.SetPasswordChar(U'*');
  SenhaEdit.SetTabOrder(firstEditTabOrder + 3);

  // Labels beside the edits, outside the keyboard order; 15 high, in one
  // column wide enough for the longest of any language ("Contraseña") and
  // ending before the edits at 112.
  ServidorLabel.SetBounds(24, 148, 84, 15);
  ServidorLabel.SetCaption(sproxyserverfield);
  PortaLabel.SetBounds(24, 180, 84, 15);
  PortaLabel.SetCaption(sproxyportfield);
  UsuarioLabel.SetBounds(24, 212, 84, 15);
  UsuarioLabel.SetCaption(sproxyuserfield);
  SenhaLabel.SetBounds(24, 244, 84, 15);
  SenhaLabel.SetCaption(sproxypasswordfield);
  // Placed between the second choice (top 104) and the first edit (top 144).
  DetectedProxyLabel.SetBounds(40, 125, 440, 15);
}

// Neither Enable nor Disable touches the texts; Clear does.
void TProxyFields::Enable() {
  ManualProxyRadioButton.SetChecked(true);
  ServidorEdit.SetEnabled(true);
  PortaEdit.SetEnabled(true);
  UsuarioEdit.SetEnabled(true);
  SenhaEdit.SetEnabled(true);
}

void TProxyFields::Disable() {
  SemProxyRadioButton.SetChecked(true);
  ServidorEdit.SetEnabled(false);
  PortaEdit.SetEnabled(false);
  UsuarioEdit.SetEnabled(false);
  SenhaEdit.SetEnabled(false);
}

void TProxyFields::Clear() {
  ServidorEdit.SetText("");
  PortaEdit.SetText("");
  UsuarioEdit.SetText("");
  SenhaEdit.SetText("");
}

bool TProxyFields::Validate() {
  // With "Sem proxy" checked, the edits may hold anything and still pass.
  if (!ManualProxyRadioButton.Checked()) return true;
  const std::string missing =
      FirstMissingProxyField(ServidorEdit.Text(), PortaEdit.Text(), UsuarioEdit.Text(), SenhaEdit.Text());
  if (missing.empty()) return true;
  WarnMissingProxyField(missing);
  return false;
}

}  // namespace kiv
