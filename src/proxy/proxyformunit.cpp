#include "proxy/proxyformunit.h"

#include <cstdint>

#include "core/resources.h"
#include "gui/dialogs.h"

namespace kiv {

TProxyForm* ProxyForm = nullptr;

bool PortaKeyAllowed(char32_t key) { return key == 8 || key == U'.' || (key >= U'0' && key <= U'9'); }

bool IsValidInt32(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{INT32_MAX} + 1) return false;
  }
  return negative || value <= INT32_MAX;
}

std::string FirstMissingProxyField(const std::string& servidor, const std::string& porta, const std::string& usuario,
                                   const std::string& senha) {
  if (servidor.empty()) return "Servidor";
  if (porta.empty()) return "Porta";
  if (usuario.empty() && !senha.empty()) return "Usuário";
  if (!usuario.empty() && senha.empty()) return "Senha";
  return "";
}

void WarnMissingProxyField(const std::string& field) {
  QuestionDlg("Atenção", FormatStr(scamposobrigatorios, field), TMsgDlgType::mtWarning, {{mrOk, "Ok"}});
}

namespace {

TFont TitleFont() {
  TFont font;
  font.Name = "Sans";
  font.Height = -13;
  font.Bold = true;
  return font;
}

}  // namespace

TProxyForm::TProxyForm() : TForm("ProxyForm") {
  ProxyForm = this;
  SetCaption("KIV Desktop - Configuração de Proxy");
  SetClientSize(498, 324);
  SetBorderStyle(TBorderStyle::bsSizeable);
  SetBorderIcons(biSystemMenu | biMinimize | biMaximize);

  InstallProxyHeaderPanel.SetBounds(0, 0, 500, 64);
  InstallProxyHeaderPanel.SetColor(clWhite);
  InstallProxyHeaderPanel.SetTabOrder(0);
  InstallProxyHeaderImage.SetBounds(432, 0, 64, 64);
  InstallProxyHeaderImage.SetAnchors(akTop | akRight);
  InstallProxyHeaderTitleStaticText.SetBounds(16, 12, 409, 19);
  InstallProxyHeaderTitleStaticText.SetCaption("Acesso à Internet");
  InstallProxyHeaderTitleStaticText.SetColor(clWhite);
  InstallProxyHeaderTitleStaticText.SetFont(TitleFont());
  InstallProxyHeaderSubTitleStaticText.SetBounds(40, 28, 385, 28);
  InstallProxyHeaderSubTitleStaticText.SetCaption("Preencha os campos dos parâmetros de configuração");
  InstallProxyHeaderSubTitleStaticText.SetColor(clWhite);

  SemProxyRadioButton.SetBounds(40, 79, 75, 19);
  SemProxyRadioButton.SetCaption("Sem proxy");
  SemProxyRadioButton.SetChecked(true);
  SemProxyRadioButton.SetTabOrder(1);
  SemProxyRadioButton.OnClick = [this](TControl&) { SemProxyRadioButtonClick(); };
  ManualProxyRadioButton.SetBounds(40, 104, 183, 19);
  ManualProxyRadioButton.SetCaption("Configuração manual de proxy");
  ManualProxyRadioButton.SetTabOrder(2);
  ManualProxyRadioButton.OnClick = [this](TControl&) { ManualProxyRadioButtonClick(); };

  ServidorEdit.SetBounds(112, 144, 311, 23);
  ServidorEdit.SetMaxLength(40);
  ServidorEdit.SetTabOrder(3);
  PortaEdit.SetBounds(112, 176, 80, 23);
  PortaEdit.SetMaxLength(5);
  PortaEdit.SetNumbersOnly(true);
  PortaEdit.SetTabOrder(4);
  PortaEdit.OnChange = [this](TControl&) { PortaEditChange(); };
  PortaEdit.OnKeyPress = [this](TControl&, char32_t& key) { PortaEditKeyPress(key); };
  UsuarioEdit.SetBounds(112, 208, 175, 23);
  UsuarioEdit.SetMaxLength(40);
  UsuarioEdit.SetTabOrder(5);
  SenhaEdit.SetBounds(112, 240, 175, 23);
  SenhaEdit.SetMaxLength(20);
  SenhaEdit.SetPasswordChar(U'*');
  SenhaEdit.SetTabOrder(6);
  OkButton.SetBounds(183, 280, 104, 25);
  OkButton.SetCaption("Confirmar");
  OkButton.SetTabOrder(7);
  OkButton.OnClick = [this](TControl&) { OkButtonClick(); };

  // Labels beside the edits, outside the keyboard order; 15 high, wide
  // enough for their text and ending before the edits at 112.
  ServidorLabel.SetBounds(40, 152, 64, 15);
  ServidorLabel.SetCaption("Servidor");
  PortaLabel.SetBounds(60, 184, 44, 15);
  PortaLabel.SetCaption("Porta");
  UsuarioLabel.SetBounds(45, 216, 60, 15);
  UsuarioLabel.SetCaption("Usuário");
  SenhaLabel.SetBounds(56, 244, 48, 15);
  SenhaLabel.SetCaption("Senha");

  OnCreate = [this](TControl&) { FormCreate(); };
  OnShow = [this](TControl&) { FormShow(); };
}

TProxyForm::~TProxyForm() {
  if (ProxyForm == this) ProxyForm = nullptr;
}

void TProxyForm::ClearFields() {
  ServidorEdit.SetText("");
  PortaEdit.SetText("");
  UsuarioEdit.SetText("");
  SenhaEdit.SetText("");
}

void TProxyForm::EnableFields() {
  ManualProxyRadioButton.SetChecked(true);
  ServidorEdit.SetEnabled(true);
  PortaEdit.SetEnabled(true);
  UsuarioEdit.SetEnabled(true);
  SenhaEdit.SetEnabled(true);
}

void TProxyForm::DisableFields() {
  SemProxyRadioButton.SetChecked(true);
  ServidorEdit.SetEnabled(false);
  PortaEdit.SetEnabled(false);
  UsuarioEdit.SetEnabled(false);
  SenhaEdit.SetEnabled(false);
}

bool TProxyForm::ValidateFields() {
  if (!ManualProxyRadioButton.Checked()) return true;
  const std::string missing =
      FirstMissingProxyField(ServidorEdit.Text(), PortaEdit.Text(), UsuarioEdit.Text(), SenhaEdit.Text());
  if (missing.empty()) return true;
  WarnMissingProxyField(missing);
  return false;
}

void TProxyForm::FormCreate() {
  CentreOnScreen();
  ClearFields();
}

void TProxyForm::FormShow() {
  if (IsManualProxy()) {
    EnableFields();
  } else {
    DisableFields();
  }
}

void TProxyForm::SemProxyRadioButtonClick() {
  ClearFields();
  DisableFields();
}

void TProxyForm::ManualProxyRadioButtonClick() { EnableFields(); }

void TProxyForm::PortaEditKeyPress(char32_t& key) {
  if (!PortaKeyAllowed(key)) key = 0;
}

void TProxyForm::PortaEditChange() {
  if (!IsValidInt32(PortaEdit.Text())) PortaEdit.SetText("");
}

void TProxyForm::OkButtonClick() {
  if (ValidateFields()) Close();
}

}  // namespace kiv
