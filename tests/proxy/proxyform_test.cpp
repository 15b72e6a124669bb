// The proxy settings window through the headless backend.

#include <gtest/gtest.h>

#include "gui/application.h"
#include "gui/headlessfixture.h"
#include "proxy/proxyformunit.h"

namespace kiv {
namespace {

// Each test gets a newly created form. TearDown destroys it before the base class tears the
// headless backend down.
class ProxyFormTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    form = CreateForm<TProxyForm>();
  }
  void TearDown() override {
    form.reset();
    HeadlessTest::TearDown();
  }
  // The updater's calling order up to showing.
  void Fill(bool manual, const std::string& s, const std::string& p, const std::string& u, const std::string& pw) {
    form->SetManualProxy(manual);
    form->SetServidor(s);
    form->SetPorta(p);
    form->SetUsuario(u);
    form->SetSenha(pw);
  }
  // FieldsEnabled and FieldsDisabled are not opposites: a mix of enabled and disabled edits fails
  // both.
  bool FieldsEnabled() const {
    return form->ProxyFields.ServidorEdit.Enabled() && form->ProxyFields.PortaEdit.Enabled() &&
           form->ProxyFields.UsuarioEdit.Enabled() && form->ProxyFields.SenhaEdit.Enabled();
  }
  bool FieldsDisabled() const {
    return !form->ProxyFields.ServidorEdit.Enabled() && !form->ProxyFields.PortaEdit.Enabled() &&
           !form->ProxyFields.UsuarioEdit.Enabled() && !form->ProxyFields.SenhaEdit.Enabled();
  }
  std::unique_ptr<TProxyForm> form;
};

TEST_F(ProxyFormTest, LayoutCaptionsLimitsAndKeyboardOrder) {
  // CreateForm also sets the global ProxyForm to the new instance.
  EXPECT_EQ(ProxyForm, form.get());
  EXPECT_EQ(form->Caption(), "KIV Desktop - Configuração de Proxy");
  EXPECT_EQ(form->ClientWidth(), 498);
  EXPECT_EQ(form->ClientHeight(), 324);
  EXPECT_EQ(form->BorderStyle(), TBorderStyle::bsSizeable);
  EXPECT_EQ(form->InstallProxyHeaderTitleStaticText.Caption(), "Acesso à Internet");
  EXPECT_TRUE(form->InstallProxyHeaderTitleStaticText.Font().Bold);
  EXPECT_EQ(form->InstallProxyHeaderTitleStaticText.Font().Height, -13);
  EXPECT_EQ(form->InstallProxyHeaderSubTitleStaticText.Caption(), "Preencha os campos dos parâmetros de configuração");
  EXPECT_EQ(form->InstallProxyHeaderPanel.Color(), clWhite);
  EXPECT_EQ(form->ProxyFields.SemProxyRadioButton.Caption(), "Sem proxy");
  EXPECT_EQ(form->ProxyFields.ManualProxyRadioButton.Caption(), "Configuração manual de proxy");
  EXPECT_EQ(form->OkButton.Caption(), "Confirmar");
  EXPECT_EQ(form->ProxyFields.UsuarioLabel.Caption(), "Usuário");
  EXPECT_EQ(form->ProxyFields.ServidorEdit.MaxLength(), 40);
  EXPECT_EQ(form->ProxyFields.PortaEdit.MaxLength(), 5);
  EXPECT_TRUE(form->ProxyFields.PortaEdit.NumbersOnly());
  EXPECT_EQ(form->ProxyFields.UsuarioEdit.MaxLength(), 40);
  EXPECT_EQ(form->ProxyFields.SenhaEdit.MaxLength(), 20);
  EXPECT_EQ(form->ProxyFields.SenhaEdit.PasswordChar(), U'*');
  EXPECT_EQ(form->InstallProxyHeaderImage.Anchors(), akTop | akRight);

  // Manual mode is chosen before showing, so the four edits are enabled when the tab sequence is
  // taken.
  form->SetManualProxy(true);
  form->Show();
  const std::vector<TControl*> order = {&form->ProxyFields.ManualProxyRadioButton,
                                        &form->ProxyFields.ServidorEdit,
                                        &form->ProxyFields.PortaEdit,
                                        &form->ProxyFields.UsuarioEdit,
                                        &form->ProxyFields.SenhaEdit,
                                        &form->OkButton};
  // "Sem proxy" is in the sequence too (a radio group is one tab stop in
  // Windows, but both buttons carry their place in the order).
  std::vector<TControl*> seq = form->TabSequence();
  seq.erase(std::remove(seq.begin(), seq.end(), &form->ProxyFields.SemProxyRadioButton), seq.end());
  EXPECT_EQ(seq, order);
}

TEST_F(ProxyFormTest, CreationCentresAndEmptiesAndShowsNoProxy) {
  // The expected position centres the window on a 1280 by 1024 headless screen; integer division
  // rounds an odd difference down.
  EXPECT_EQ(form->Left(), (1280 - form->Width()) / 2);
  EXPECT_EQ(form->Top(), (1024 - form->Height()) / 2);
  EXPECT_TRUE(form->ProxyFields.SemProxyRadioButton.Checked());
  EXPECT_FALSE(form->IsManualProxy());
  // The four values joined are "" only when each one is empty.
  EXPECT_EQ(form->GetServidor() + form->GetPorta() + form->GetUsuario() + form->GetSenha(), "");
}

TEST_F(ProxyFormTest, OpeningWithStoredProxyEnablesFilledFields) {
  Fill(true, "proxy.local", "3128", "ana", "segredo");
  form->Show();
  EXPECT_TRUE(form->ProxyFields.ManualProxyRadioButton.Checked());
  EXPECT_FALSE(form->ProxyFields.SemProxyRadioButton.Checked());
  EXPECT_TRUE(FieldsEnabled());
  EXPECT_EQ(form->GetServidor(), "proxy.local");
  EXPECT_EQ(form->GetPorta(), "3128");
  EXPECT_EQ(form->GetSenha(), "segredo");
}

TEST_F(ProxyFormTest, OpeningWithoutProxyDisablesFieldsAndConfirmCloses) {
  Fill(false, "", "", "", "");
  // ShowModal blocks until the form closes, so the checks and the click are queued to run inside
  // its loop.
  headless::QueueLoopStep([&] {
    EXPECT_TRUE(form->ProxyFields.SemProxyRadioButton.Checked());
    EXPECT_TRUE(FieldsDisabled());
    headless::Click(form->OkButton);
  });
  // Confirming with no proxy closes the modal loop with mrCancel as its result, and no warning is
  // shown.
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_TRUE(headless::ShownDialogs().empty());
  EXPECT_FALSE(form->Visible());
}

TEST_F(ProxyFormTest, ChoosingNoProxyEmptiesFieldsManualKeepsThem) {
  Fill(true, "", "", "", "");
  form->Show();
  headless::Type(form->ProxyFields.ServidorEdit, "proxy");
  headless::Type(form->ProxyFields.PortaEdit, "80");
  headless::Type(form->ProxyFields.UsuarioEdit, "u");
  headless::Type(form->ProxyFields.SenhaEdit, "p");
  // A user's click on "Sem proxy" both disables the edits and empties their text. Calling
  // DisableFields directly, further down, only disables them.
  headless::Click(form->ProxyFields.SemProxyRadioButton);
  EXPECT_TRUE(FieldsDisabled());
  EXPECT_EQ(form->GetServidor() + form->GetPorta() + form->GetUsuario() + form->GetSenha(), "");
  headless::Click(form->ProxyFields.ManualProxyRadioButton);
  EXPECT_TRUE(FieldsEnabled());
  headless::Type(form->ProxyFields.ServidorEdit, "x");
  form->DisableFields();  // by code: the text stays
  EXPECT_EQ(form->GetServidor(), "x");
}

TEST_F(ProxyFormTest, ConfirmValidatesManualFieldsReportingOnlyTheFirstMissing) {
  struct Case {
    const char* servidor;
    const char* porta;
    const char* usuario;
    const char* senha;
    const char* missing;  // "" = accepted
  } const cases[] = {
      {"proxy", "3128", "", "", ""},         {"proxy", "3128", "ana", "pw", ""}, {"", "", "", "", "Servidor"},
      {"", "3128", "ana", "pw", "Servidor"}, {"proxy", "", "ana", "", "Porta"},  {"proxy", "3128", "", "pw", "Usuário"},
      {"proxy", "3128", "ana", "", "Senha"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's four fields.
    SCOPED_TRACE(std::string(c.servidor) + "|" + c.porta + "|" + c.usuario + "|" + c.senha);
    // Clears the recorded dialogs so that each case counts only its own warning.
    headless::ResetDialogs();
    Fill(true, c.servidor, c.porta, c.usuario, c.senha);
    form->Show();
    headless::Click(form->OkButton);
    // An accepted case leaves the form already hidden, so the next case's Show reopens it.
    if (*c.missing == '\0') {
      EXPECT_FALSE(form->Visible());
      EXPECT_TRUE(headless::ShownDialogs().empty());
      continue;
    }
    EXPECT_TRUE(form->Visible());
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    const auto& d = headless::ShownDialogs()[0];
    EXPECT_EQ(d.Title, "Atenção");
    EXPECT_EQ(d.Text, std::string("Campo obrigatório ") + c.missing + " não preenchido");
    EXPECT_EQ(d.Type, TMsgDlgType::mtWarning);
    ASSERT_EQ(d.Buttons.size(), 1u);
    EXPECT_EQ(d.Buttons[0].Answer, mrOk);
    EXPECT_EQ(d.Buttons[0].Caption, "Ok");
    EXPECT_FALSE(d.Buttons[0].IsDefault);
    // A rejected case keeps the form open; hiding it lets the next case start the same way.
    form->Hide();
  }
}

TEST_F(ProxyFormTest, PortFieldTakesDigitsOnlyAndEmptiesPastedNonIntegers) {
  Fill(true, "", "", "", "");
  form->Show();
  // Only the digits 8, 0 and 8 reach the text; the letters, '.' and '-' are dropped as they are
  // typed.
  headless::Type(form->ProxyFields.PortaEdit, "8a.0-b8");
  EXPECT_EQ(form->GetPorta(), "808");
  // A typed backspace (character code 8, which PortaKeyAllowed accepts) deletes the last digit:
  // "808" becomes "80".
  headless::Type(form->ProxyFields.PortaEdit, "\b");
  EXPECT_EQ(form->GetPorta(), "80");
  headless::Type(form->ProxyFields.PortaEdit, "8888");  // at most 5
  // "80" plus "8888" would be six characters, and MaxLength 5 keeps "80888".
  EXPECT_EQ(form->GetPorta(), "80888");
  // Selecting all first makes the paste replace the whole text.
  form->ProxyFields.PortaEdit.SelectAll();
  headless::Paste(form->ProxyFields.PortaEdit, "8a");
  // A pasted text that is not a valid Int32 empties the field. "-1" below passes IsValidInt32, so
  // a paste keeps it even though typing '-' is refused.
  EXPECT_EQ(form->GetPorta(), "");
  headless::Paste(form->ProxyFields.PortaEdit, "-1");
  EXPECT_EQ(form->GetPorta(), "-1");
  form->SetPorta("12x");  // any change is checked, also by code
  EXPECT_EQ(form->GetPorta(), "");
}

TEST_F(ProxyFormTest, CloseBoxSkipsValidationAndKeepsValues) {
  Fill(true, "", "3128", "ana", "");
  // The close box closes the form without confirming, so no warning appears even though Servidor
  // is empty.
  headless::QueueLoopStep([&] { headless::ClickCloseBox(*form); });
  form->ShowModal();
  EXPECT_TRUE(headless::ShownDialogs().empty());
  EXPECT_TRUE(form->IsManualProxy());
  EXPECT_EQ(form->GetPorta(), "3128");
  EXPECT_EQ(form->GetUsuario(), "ana");
}

TEST(ProxyFieldRulesTest, Int32Parsing) {
  struct Case {
    const char* text;
    bool valid;
  } const cases[] = {
      {"", false},           {"0", true},           {"-1", true},           {"+5", true},
      {"-", false},          {"8a", false},         {" 1", false},          {"2147483647", true},
      {"2147483648", false}, {"-2147483648", true}, {"-2147483649", false}, {"99999999999999999999", false}};
  // The bounds are the Int32 limits, from -2147483648 to 2147483647. A single sign, a leading
  // space, a letter, or a value one past either limit is rejected, while a leading '+' is
  // accepted.
  for (const Case& c : cases) EXPECT_EQ(IsValidInt32(c.text), c.valid) << c.text;
  // Character code 8 is backspace, which must pass so the field can be edited.
  EXPECT_TRUE(PortaKeyAllowed(8));
  EXPECT_TRUE(PortaKeyAllowed(U'.'));
  EXPECT_FALSE(PortaKeyAllowed(U'a'));
  EXPECT_FALSE(PortaKeyAllowed(U'-'));
}

}  // namespace
}  // namespace kiv
