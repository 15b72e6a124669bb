// The setup wizard through the headless backend: page flow, buttons,
// validations, the error branches of "Próximo" and "Instalar", cancelling.

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>
#include <stdexcept>

#include "core/resources.h"
#include "gui/application.h"
#include "gui/headlessfixture.h"
#include "install/installerformunit.h"
#include "update/downloadstatus.h"
#include "update/filesynchronizer.h"

namespace kiv {
namespace {

// Drives the setup wizard (TInstallerForm) through the headless backend, where a test queues the
// answer to the next question, clicks a control and then reads back the page, the visible buttons
// and the recorded dialogs. A fixture builds a fresh wizard for each test. Its hooks count
// summaries and reports and record pauses instead of sleeping, and it starts from an existing
// folder. Test-only exception classes pick out which error question the wizard asks. A small
// helper holds the proxy detection, which runs on another thread, and releases it on request. The
// detection tests use it to check how the wizard's message loop fills in a late result, waits for
// one or drops one.
KIV_DECLARE_EXCEPTION(ESpecialDownloadFailed, EDownloadFailed);
// The two subclasses show that the wizard picks its question by the exact class name: a subclass
// of a download failure gets the generic "Tentar novamente"/"Desistir" question, not the one its
// base gets.
KIV_DECLARE_EXCEPTION(ESpecialDescriptorDownloadFailed, EDescriptorDownloadFailed);
// Derived straight from Exception, so it is neither kind of download failure and always reaches
// the generic error branch.
KIV_DECLARE_EXCEPTION(ETestError, Exception);

// Compared word for word: the same question comes from "Cancelar" and from the window's close box
// on pages 0 to 3, and during the installation.
const std::string kCancelQuestion = "Deseja realmente cancelar a instalação?";
// Asked with "Sim"/"Não" mapped to mrRetry/mrAbort. It comes for an EDownloadFailed thrown by the
// version check and for an EDescriptorDownloadFailed thrown by the installation.
const std::string kServerQuestion =
    "Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?";

// One expected button, given in the order the dialog lists them.
struct TExpectedButton {
  TModalResult Answer;
  std::string Caption;
};

// Checks a recorded dialog in full. The count is asserted first, so the loop never indexes past
// the shown buttons; only the first button may be the default.
void ExpectDialog(const headless::TShownDialog& d, const std::string& title, const std::string& text, TMsgDlgType type,
                  const std::vector<TExpectedButton>& buttons) {
  EXPECT_EQ(d.Title, title);
  EXPECT_EQ(d.Text, text);
  EXPECT_EQ(d.Type, type);
  ASSERT_EQ(d.Buttons.size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(d.Buttons[i].Answer, buttons[i].Answer) << i;
    EXPECT_EQ(d.Buttons[i].Caption, buttons[i].Caption) << i;
    EXPECT_EQ(d.Buttons[i].IsDefault, i == 0) << i;  // the button named first is the default one
  }
}

// Every test starts from a new, not yet shown wizard on page 0 with "Sem proxy" checked, so GoTo
// can click straight through.
class InstallerFormTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The temporary folder exists, so leaving the folder page raises no "create it?" question
    // unless a test sets another folder.
    installDir = std::filesystem::temp_directory_path().string();
    NewForm();
  }
  // A fresh wizard as the installer prepares it (the events that fill the
  // summary and the report; an existing install folder).
  void NewForm() {
    // The old wizard is destroyed before the new one is created, so only one exists at a time; the
    // first test checks that the global InstallerForm is the live one.
    form.reset();
    form = CreateForm<TInstallerForm>();
    // Pauses are recorded, not slept: a successful install records exactly one of 1000 ms, and a
    // given-up one none.
    form->Pause = [this](unsigned ms) { pauses.push_back(ms); };
    // Adds one line each time, so a memo holding exactly one line proves it was emptied before the
    // rebuild.
    form->OnShowSummary = [this] {
      ++summaries;
      form->AddSummaryLine("resumo");
    };
    // The report repeats the progress memo, which lets tests compare the two memos line for line.
    form->OnShowReport = [this] {
      ++reports;
      form->CopyProgressToReport();
    };
    // Set last, on the form just created, so each NewForm starts from the same folder.
    form->SetInstallDir(installDir);
  }
  void TearDown() override {
    form.reset();
    HeadlessTest::TearDown();
  }

  // Showing the window is what makes the page's buttons visible; before this every button is
  // hidden.
  void Start() { form->Show(); }

  // From page 0 to `page` (at most 3) with valid input and "Sem proxy".
  void GoTo(int page) {
    // Relies on the fixture's defaults passing each page. The assert stops the test if a click
    // moved past `page` instead of onto it.
    Start();
    while (form->PageIndex() < page) headless::Click(form->NextButton);
    ASSERT_EQ(form->PageIndex(), page);
  }

  // Lists captions in a fixed order (previous, next, install, cancel, finish) whatever the layout,
  // so expectations are written in that order.
  std::vector<std::string> VisibleButtons() {
    std::vector<std::string> out;
    for (TButton* b :
         {&form->PreviousButton, &form->NextButton, &form->InstallButton, &form->CancelButton, &form->FinishButton}) {
      if (b->Visible()) out.push_back(b->Caption());
    }
    return out;
  }

  std::string installDir;
  std::unique_ptr<TInstallerForm> form;
  std::vector<unsigned> pauses;
  int summaries = 0;
  int reports = 0;
};

// Fixes the designed layout and captions, so a change in the form's design shows up here.
TEST_F(InstallerFormTest, WindowPagesAndButtonsAsDesigned) {
  EXPECT_EQ(InstallerForm, form.get());
  EXPECT_EQ(form->Caption(), "KIV Desktop - Setup Wizard");
  EXPECT_EQ(form->ClientWidth(), 505);
  EXPECT_EQ(form->ClientHeight(), 360);
  EXPECT_EQ(form->BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_EQ(form->BorderIcons(), biSystemMenu | biMinimize);
  // The expected position centres the window on a 1280 by 1024 screen. For example, a window 511
  // wide would give (1280 - 511) / 2 = 384.
  EXPECT_EQ(form->Left(), (1280 - form->Width()) / 2);
  EXPECT_EQ(form->Top(), (1024 - form->Height()) / 2);
  EXPECT_EQ(form->InstallerPageControl.PageCount(), 6);
  EXPECT_EQ(form->InstallerPageControl.Width(), 505);
  EXPECT_EQ(form->InstallerPageControl.Height(), 320);
  EXPECT_EQ(form->PageIndex(), 0);
  EXPECT_EQ(form->LauncherVersionLabel.Caption(), "v1.0");
  // GetSenha must return an empty string even though the designer left a space in the field.
  EXPECT_EQ(form->GetSenha(), "");  // the design-time space is gone
  EXPECT_TRUE(form->IsCreateDesktopIcon());
  EXPECT_FALSE(form->IsManualProxy());
  EXPECT_TRUE(form->ProxyFields.SemProxyRadioButton.Checked());

  struct {
    TButton* Button;
    const char* Caption;
    // "Próximo" and "Instalar" share x 248, and "Cancelar" and "Finalizar" share x 376: no page
    // shows both of a pair.
    int Left;
  } const buttons[] = {{&form->PreviousButton, "&Anterior", 134},
                       {&form->NextButton, "&Próximo", 248},
                       {&form->InstallButton, "&Instalar", 248},
                       {&form->CancelButton, "&Cancelar", 376},
                       {&form->FinishButton, "&Finalizar", 376}};
  for (const auto& b : buttons) {
    EXPECT_EQ(b.Button->Caption(), b.Caption);
    EXPECT_EQ(b.Button->Left(), b.Left);
    EXPECT_EQ(b.Button->Top(), 328);
    EXPECT_EQ(b.Button->Width(), 115);
    EXPECT_EQ(b.Button->Height(), 25);
    // Visibility is decided per page once the window shows, as the next test walks through.
    EXPECT_FALSE(b.Button->Visible());  // hidden until the window shows
  }

  struct {
    TWizardHeader* Header;
    const char* Title;
    const char* SubTitle;
  } const headers[] = {
      {&form->InstallProxyHeader, "Acesso à Internet", "Preencha os campos dos parâmetros de configuração"},
      {&form->InstallParamsHeader, "Parâmetros de Instalação", "Preencha os campos dos parâmetros de instalação."},
      {&form->InstallSummaryHeader, "Sumário da instalação", "A instalação executará os seguintes passos:"},
      {&form->InstallProgressHeader, "Instalando a aplicação.", "A aplicação está sendo instalada."},
      {&form->InstallReportHeader, "Relatório de Instalação", "Preencha os campos dos parâmetros de instalação."},
  };
  for (const auto& h : headers) {
    EXPECT_EQ(h.Header->Title.Caption(), h.Title);
    EXPECT_TRUE(h.Header->Title.Font().Bold);
    EXPECT_EQ(h.Header->SubTitle.Caption(), h.SubTitle);
    // A header short of the window's edge shows as a grey strip beside it.
    EXPECT_EQ(h.Header->Panel.Width(), form->ClientWidth()) << h.Title;
    EXPECT_EQ(h.Header->Panel.Height(), 64);
    EXPECT_EQ(h.Header->Panel.Color(), clWhite);
    // No picture is loaded into any header.
    EXPECT_EQ(h.Header->Image.Picture(), nullptr);
  }
  EXPECT_EQ(form->WelcomeTitleLabel.Caption(), "Bem vindo ao assistente de instalação do KIV.");
  EXPECT_EQ(form->WelcomeMessageStaticText.Caption(),
            "Este assistente de instalação irá instalar o KIV no computador.\r\n\r\n"
            "Clique em \"Próximo\" para continuar ou \"Cancelar\" para sair do assistente.");
  EXPECT_EQ(form->InstallDirButton.Caption(), "Selecionar Pasta");
  EXPECT_EQ(form->AdditionalInstallParamsGroupBox.Caption(), "Opções de Instalação");
  EXPECT_EQ(form->CreateDesktopIconCheckBox.Caption(), "Criar um ícone na área de trabalho.");
  EXPECT_EQ(form->InstallProgressStateLabel.Caption(), "Pronto para instalar...");
  EXPECT_EQ(form->InstallProgressStateLabel.Width(), 436);
  EXPECT_EQ(form->InstallProgressProgressBar.Width(), 468);
  EXPECT_TRUE(form->InstallProgressProgressBar.Smooth());
  EXPECT_TRUE(form->InstallSummaryMemo.ReadOnly());
  EXPECT_FALSE(form->InstallSummaryMemo.WantReturns());
  EXPECT_EQ(form->InstallSummaryMemo.ScrollBars(), TScrollStyle::ssAutoVertical);
  EXPECT_TRUE(form->InstallProgressMemo.ReadOnly());
  EXPECT_EQ(form->InstallProgressMemo.ScrollBars(), TScrollStyle::ssAutoBoth);
  EXPECT_FALSE(form->InstallReportMemo.ReadOnly());
  EXPECT_FALSE(form->InstallReportMemo.WantReturns());
  // Five digits are enough for any port up to 65535; NumbersOnly keeps typed letters out.
  EXPECT_EQ(form->ProxyFields.PortaEdit.MaxLength(), 5);
  EXPECT_TRUE(form->ProxyFields.PortaEdit.NumbersOnly());
  EXPECT_EQ(form->ProxyFields.SenhaEdit.MaxLength(), 20);
  EXPECT_EQ(form->ProxyFields.SenhaEdit.PasswordChar(), U'*');
  EXPECT_EQ(form->InstallDirEdit.Width(), 344);
}

// The keyboard order is read from TabSequence; only the leading controls, those of the current
// page, are compared.
TEST_F(InstallerFormTest, KeyboardOrderOfProxyAndFolderPages) {
  form->SetManualProxy(true);
  GoTo(1);
  std::vector<TControl*> seq = form->TabSequence();
  std::vector<TControl*> page(seq.begin(), seq.begin() + 6);
  EXPECT_EQ(page, (std::vector<TControl*>{&form->ProxyFields.ServidorEdit, &form->ProxyFields.PortaEdit,
                                          &form->ProxyFields.UsuarioEdit, &form->ProxyFields.SenhaEdit,
                                          &form->ProxyFields.SemProxyRadioButton,
                                          &form->ProxyFields.ManualProxyRadioButton}));
  // A server and a port are all a manual proxy needs, so this click reaches the folder page.
  headless::Type(form->ProxyFields.ServidorEdit, "proxy");
  headless::Type(form->ProxyFields.PortaEdit, "3128");
  headless::Click(form->NextButton);
  seq = form->TabSequence();
  EXPECT_EQ(std::vector<TControl*>(seq.begin(), seq.begin() + 3),
            (std::vector<TControl*>{&form->InstallDirEdit, &form->InstallDirButton, &form->CreateDesktopIconCheckBox}));
}

// The scope group is hidden unless SetInstallScopeChoice asks for it before the window shows.
TEST_F(InstallerFormTest, ChoiceOfWhomForIsShownOnlyWhenThePackageAllowsIt) {
  int changes = 0;
  form->OnInstallScopeChange = [&] { ++changes; };
  GoTo(2);
  EXPECT_FALSE(form->InstallScopeGroupBox.IsShowing()) << "hidden by default: the package's own choice";
  EXPECT_FALSE(form->IsCurrentUserInstall());

  // The first wizard is discarded, so the scope handler has to be set again on the new one.
  NewForm();
  form->OnInstallScopeChange = [&] { ++changes; };
  // With these arguments the group shows and the current-user option starts checked, as the checks
  // below confirm.
  form->SetInstallScopeChoice(true, true);
  GoTo(2);
  EXPECT_TRUE(form->InstallScopeGroupBox.IsShowing());
  EXPECT_EQ(form->InstallScopeGroupBox.Caption(), "Instalar para");
  EXPECT_EQ(form->AllUsersRadioButton.Caption(), "Todos os usuários deste computador");
  EXPECT_EQ(form->CurrentUserRadioButton.Caption(), "Somente para mim (sem direitos de administrador)");
  EXPECT_TRUE(form->IsCurrentUserInstall());
  EXPECT_FALSE(form->AllUsersRadioButton.Checked());
  const std::vector<TControl*> seq = form->TabSequence();
  EXPECT_EQ(std::vector<TControl*>(seq.begin(), seq.begin() + 5),
            (std::vector<TControl*>{&form->InstallDirEdit, &form->InstallDirButton, &form->CreateDesktopIconCheckBox,
                                    &form->AllUsersRadioButton, &form->CurrentUserRadioButton}));
  // Switching to all users fires the change event once. Clicking the already checked button again
  // fires nothing, so `changes` counts real changes only.
  headless::Click(form->AllUsersRadioButton);
  EXPECT_FALSE(form->IsCurrentUserInstall());
  EXPECT_EQ(changes, 1);
  headless::Click(form->AllUsersRadioButton);  // already chosen: no change
  EXPECT_EQ(changes, 1);
  headless::Click(form->CurrentUserRadioButton);
  EXPECT_TRUE(form->IsCurrentUserInstall());
  EXPECT_EQ(changes, 2);
  // Choosing the scope never moves the wizard off the folder page.
  EXPECT_EQ(form->PageIndex(), 2);
}

// Walks pages 0 to 3 with Enter and checks, on each page, which buttons show, which one is the
// default and which control has focus.
TEST_F(InstallerFormTest, ButtonsDefaultAndFocusOnEveryPage) {
  struct Expect {
    int Page;
    std::vector<std::string> Visible;
    TButton* Default;
    TControl* Focus;  // null: not checked
  };
  Start();
  // Focus on page 1 is left unchecked.
  const std::vector<Expect> walk = {
      {0, {"&Próximo", "&Cancelar"}, &form->NextButton, &form->NextButton},
      {1, {"&Anterior", "&Próximo", "&Cancelar"}, &form->NextButton, nullptr},
      {2, {"&Anterior", "&Próximo", "&Cancelar"}, &form->NextButton, &form->InstallDirEdit},
      {3, {"&Anterior", "&Instalar", "&Cancelar"}, &form->InstallButton, &form->InstallSummaryMemo},
  };
  for (const Expect& e : walk) {
    SCOPED_TRACE(e.Page);
    ASSERT_EQ(form->PageIndex(), e.Page);
    EXPECT_EQ(VisibleButtons(), e.Visible);
    EXPECT_EQ(form->DefaultButton(), e.Default);
    if (e.Focus) {
      EXPECT_EQ(form->ActiveControl(), e.Focus);
    }
    // On page 3 Enter would press the default "Instalar", so the walk stops pressing there.
    if (e.Page < 3) headless::PressEnter(*form);  // Enter presses "Próximo"
  }
  // Back again with "Anterior": the buttons follow.
  headless::Click(form->PreviousButton);
  EXPECT_EQ(form->PageIndex(), 2);
  EXPECT_EQ(VisibleButtons(), (std::vector<std::string>{"&Anterior", "&Próximo", "&Cancelar"}));
  EXPECT_EQ(form->DefaultButton(), &form->NextButton);
  headless::Click(form->NextButton);

  std::vector<std::string> duringInstall;
  // Runs while the installation is under way, which is the only time page 4 can be seen.
  form->OnInstall = [&] {
    EXPECT_EQ(form->PageIndex(), 4);
    duringInstall = VisibleButtons();
  };
  headless::Click(form->InstallButton);
  // An empty list here shows that page 4 has no button, so nothing can be clicked during the
  // install.
  EXPECT_TRUE(duringInstall.empty());  // page 4 shows no button at all
  EXPECT_EQ(form->PageIndex(), 5);
  EXPECT_EQ(VisibleButtons(), (std::vector<std::string>{"&Finalizar"}));
  EXPECT_EQ(form->DefaultButton(), &form->FinishButton);
  // After the install only "Finalizar" is the default; the earlier defaults were cleared.
  EXPECT_FALSE(form->NextButton.Default());
  EXPECT_FALSE(form->InstallButton.Default());
}

// The summary hook runs on every entry to page 3, not only the first.
TEST_F(InstallerFormTest, SummaryRebuiltEachTimeItsPageIsEntered) {
  GoTo(3);
  EXPECT_EQ(summaries, 1);
  EXPECT_EQ(form->InstallSummaryMemo.Lines(), std::vector<std::string>{"resumo"});
  headless::Click(form->PreviousButton);
  headless::Click(form->NextButton);
  EXPECT_EQ(summaries, 2);
  EXPECT_EQ(form->InstallSummaryMemo.Lines(), std::vector<std::string>{"resumo"});  // emptied first
  // INT_MAX is the expected scroll position after the rebuild, that is, scrolled to the end.
  EXPECT_EQ(form->InstallSummaryMemo.VertScrollPos(), INT_MAX);
}

// Each case fills the four fields and clicks "Próximo". An empty `missing` means the page must be
// passed; otherwise the warning names the first missing field. A user without a password gives
// "Senha", and a password without a user gives "Usuário".
TEST_F(InstallerFormTest, ProxyFieldsAreCheckedBeforeLeavingTheProxyPage) {
  struct Case {
    const char* servidor;
    const char* porta;
    const char* usuario;
    const char* senha;
    const char* missing;
  } const cases[] = {
      {"proxy", "3128", "", "", ""},       {"", "", "", "", "Servidor"},         {"proxy", "", "", "", "Porta"},
      {"proxy", "80", "ana", "", "Senha"}, {"proxy", "80", "", "pw", "Usuário"}, {"proxy", "80", "ana", "pw", ""},
  };
  // Counts version checks, to show that the check comes only after the fields pass.
  int checks = 0;
  form->OnCheckLauncherVersion = [&] {
    ++checks;
    return true;
  };
  GoTo(1);
  // Checked once: every case runs with a manual proxy.
  headless::Click(form->ProxyFields.ManualProxyRadioButton);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.servidor) + "|" + c.porta + "|" + c.usuario + "|" + c.senha);
    // Clears the recorded dialogs, so index 0 is always this case's warning.
    headless::ResetDialogs();
    checks = 0;
    form->SetServidor(c.servidor);
    form->SetPorta(c.porta);
    form->SetUsuario(c.usuario);
    form->SetSenha(c.senha);
    headless::Click(form->NextButton);
    if (*c.missing == '\0') {
      EXPECT_EQ(form->PageIndex(), 2);
      EXPECT_EQ(checks, 1);
      // Goes back to the proxy page so the next case starts there.
      headless::Click(form->PreviousButton);
      continue;
    }
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(checks, 0);  // the version check runs only after the fields passed
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    const auto& d = headless::ShownDialogs()[0];
    EXPECT_EQ(d.Title, "Atenção");
    EXPECT_EQ(d.Text, std::string("Campo obrigatório ") + c.missing + " não preenchido");
    EXPECT_EQ(d.Type, TMsgDlgType::mtWarning);
    ASSERT_EQ(d.Buttons.size(), 1u);
    EXPECT_EQ(d.Buttons[0].Caption, "Ok");
  }
  // "Sem proxy": nothing is required, and the texts stay (disabled).
  headless::Click(form->ProxyFields.SemProxyRadioButton);
  form->SetServidor("");
  headless::ResetDialogs();
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 2);
  EXPECT_TRUE(headless::ShownDialogs().empty());
}

// While OnCheckLauncherVersion runs, both navigation buttons are disabled and any click or Enter
// that gets through must not change the page.
TEST_F(InstallerFormTest, NavigationIsLockedWhileTheVersionCheckRuns) {
  int checks = 0;
  form->OnCheckLauncherVersion = [&] {
    ++checks;
    // Clicks and Enter that arrive while the check's download processes messages.
    EXPECT_FALSE(form->NextButton.IsEnabled());
    EXPECT_FALSE(form->PreviousButton.IsEnabled());
    // Clicks, Enter and "Anterior" arriving during the check are the re-entry this test guards
    // against; the page must still be 1 afterwards.
    form->NextButton.NativeClick();
    headless::PressEnter(*form);
    form->PreviousButton.NativeClick();
    EXPECT_EQ(form->PageIndex(), 1);
    return true;
  };
  GoTo(1);
  headless::Click(form->NextButton);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(form->PageIndex(), 2);
  EXPECT_TRUE(form->NextButton.IsEnabled());
  EXPECT_TRUE(form->PreviousButton.IsEnabled());

  // A failed check gives the buttons back as well.
  headless::Click(form->PreviousButton);
  // An EDownloadFailed during the check asks the server question, and mrRetry ("Sim") leaves the
  // wizard on the proxy page. The buttons must be enabled again there.
  form->OnCheckLauncherVersion = []() -> bool { throw EDownloadFailed("404 Not Found"); };
  headless::QueueAnswer(mrRetry);
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 1);
  EXPECT_TRUE(form->NextButton.IsEnabled());
  EXPECT_TRUE(form->PreviousButton.IsEnabled());
}

// A missing folder is only confirmed here; creating it is left to the installation.
TEST_F(InstallerFormTest, MissingInstallFolderIsConfirmedButNotCreated) {
  const std::string missing = installDir + "/kiv-wizard-test-missing-folder";
  // Removed first, so the folder is missing even if an earlier run left it behind.
  std::filesystem::remove_all(missing);
  GoTo(2);
  form->SetInstallDir(missing);
  headless::QueueAnswer(mrNo);
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 2);
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  ExpectDialog(headless::ShownDialogs()[0], "Confirmação", "Pasta \"" + missing + "\" não existe. Deseja criá-la?",
               TMsgDlgType::mtConfirmation, {{mrYes, "Sim"}, {mrNo, "Não"}});
  headless::QueueCloseBox();  // no answer counts as "Não"
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 2);
  // Answers by button caption rather than by modal result; both routes must work.
  headless::QueuePress("Sim");
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 3);
  // "Sim" lets the wizard move on, but the folder still does not exist.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A version check that returns false asks whether to go on. "Sim" moves to the folder page. "Não"
// hides the wizard and sets CloseWithoutAsking, so closing does not ask the cancel question.
TEST_F(InstallerFormTest, OutdatedLauncherAsksAndMayEndTheWizard) {
  form->OnCheckLauncherVersion = [] { return false; };
  GoTo(1);
  headless::QueueAnswer(mrYes);
  headless::Click(form->NextButton);
  EXPECT_EQ(form->PageIndex(), 2);
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  ExpectDialog(headless::ShownDialogs()[0], "Confirmação",
               "O programa de instalação do Talvor KIV está desatualizado.\r\n"
               "É recomendado o download do instalador mais recente.\r\n"
               "Deseja continuar com a versão desatualizada ?",
               TMsgDlgType::mtConfirmation, {{mrYes, "Sim"}, {mrNo, "Não"}});
  headless::Click(form->PreviousButton);
  headless::QueueAnswer(mrNo);
  headless::Click(form->NextButton);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(form->CloseWithoutAsking);
  // The two dialogs are the two outdated questions; a third would be the cancel question.
  EXPECT_EQ(headless::ShownDialogs().size(), 2u);  // no cancel question
}

// The question depends on the exception's exact class. Only an EDownloadFailed itself gets the
// server question; every other class, including types not derived from Exception, gets the generic
// question with the exception's message. Only mrRetry keeps the wizard; any other answer, or the
// close box, hides it and sets CloseWithoutAsking.
TEST_F(InstallerFormTest, VersionCheckErrorsByClassName) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    bool serverQuestion;  // smsger0043 with "Sim"/"Não"; else sfailedtoinstall
    TModalResult answer;
    bool staysOnProxyPage;
  } const cases[] = {
      {"download failed, Sim", [] { throw EDownloadFailed("sem conexão"); }, true, mrRetry, true},
      {"download failed, Não", [] { throw EDownloadFailed("sem conexão"); }, true, mrAbort, false},
      {"download failed, closed", [] { throw EDownloadFailed("sem conexão"); }, true, mrNone, false},
      {"subclass of download failed", [] { throw ESpecialDownloadFailed("sem conexão"); }, false, mrRetry, true},
      {"descriptor failed", [] { throw EDescriptorDownloadFailed("sem conexão"); }, false, mrAbort, false},
      {"other error, retry", [] { throw ETestError("sem conexão"); }, false, mrRetry, true},
      {"not ours", [] { throw std::runtime_error("sem conexão"); }, false, mrAbort, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops queued answers and recorded dialogs left by the previous case.
    headless::Reset();
    NewForm();
    // Captures `c` by reference; this is sound because the handler runs only within this
    // iteration.
    form->OnCheckLauncherVersion = [&]() -> bool {
      c.raise();
      return true;
    };
    GoTo(1);
    // mrNone stands for closing the question with its close box instead of pressing a button.
    if (c.answer == mrNone) {
      headless::QueueCloseBox();
    } else {
      headless::QueueAnswer(c.answer);
    }
    headless::Click(form->NextButton);
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    if (c.serverQuestion) {
      ExpectDialog(headless::ShownDialogs()[0], "Erro", kServerQuestion, TMsgDlgType::mtError,
                   {{mrRetry, "Sim"}, {mrAbort, "Não"}});
    } else {
      ExpectDialog(headless::ShownDialogs()[0], "Erro", "Não foi possível continuar a instalação. Erro: sem conexão",
                   TMsgDlgType::mtError, {{mrRetry, "Tentar novamente"}, {mrAbort, "Desistir"}});
    }
    // The wizard stays visible only when the user chose to try again.
    EXPECT_EQ(form->Visible(), c.staysOnProxyPage);
    EXPECT_EQ(form->PageIndex(), 1);
    EXPECT_EQ(form->CloseWithoutAsking, !c.staysOnProxyPage);
  }
}

// On success the progress label and memo are reset before OnInstall, the pause comes after it, and
// the report page follows with the progress copied.
TEST_F(InstallerFormTest, SuccessfulInstallationPausesThenShowsTheReport) {
  GoTo(3);
  form->OnInstall = [&] {
    EXPECT_EQ(form->InstallProgressStateLabel.Caption(), "Instalação em andamento...");
    EXPECT_TRUE(form->InstallProgressMemo.Lines().empty());
    EXPECT_TRUE(pauses.empty());
    form->SetProgress(50);
    form->AddProgressLine("Baixando arquivos...");
  };
  // A line left from earlier must be gone when OnInstall starts, as checked inside the handler.
  form->AddProgressLine("linha antiga");  // emptied when the installation starts
  headless::Click(form->InstallButton);
  // Exactly one pause, after OnInstall returned, before the report page.
  EXPECT_EQ(pauses, std::vector<unsigned>{1000});
  EXPECT_EQ(form->PageIndex(), 5);
  EXPECT_EQ(form->InstallProgressStateLabel.Caption(), "Instalação completa.");
  EXPECT_EQ(form->InstallProgressProgressBar.Position(), 50);
  EXPECT_EQ(form->InstallProgressMemo.Lines(),
            (std::vector<std::string>{"Baixando arquivos...", "Instalação completa."}));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(form->InstallReportMemo.Lines(), form->InstallProgressMemo.Lines());
  EXPECT_TRUE(headless::ShownDialogs().empty());
  // Page 5: "Finalizar" closes without asking.
  headless::Click(form->FinishButton);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(headless::ShownDialogs().empty());
}

// Errors thrown by OnInstall on the first attempt. "Retried" runs OnInstall again, which then
// succeeds. "Report" gives up and shows the report page with only the logged line. "ProxyPage"
// goes back to the proxy page. A closed descriptor question counts as "Sim"; a closed generic
// question counts as retry.
TEST_F(InstallerFormTest, InstallationErrorsByClassName) {
  enum TOutcome { Retried, Report, ProxyPage };
  struct Case {
    const char* name;
    std::function<void()> raise;
    bool serverQuestion;
    TModalResult answer;
    TOutcome outcome;
    // The first progress line logs the exception's class name, then its message.
    const char* logged;
  } const cases[] = {
      {"descriptor, Sim", [] { throw EDescriptorDownloadFailed("falhou"); }, true, mrRetry, ProxyPage,
       "EDescriptorDownloadFailed falhou"},
      {"descriptor, closed", [] { throw EDescriptorDownloadFailed("falhou"); }, true, mrNone, ProxyPage,
       "EDescriptorDownloadFailed falhou"},
      {"descriptor, Não", [] { throw EDescriptorDownloadFailed("falhou"); }, true, mrAbort, Report,
       "EDescriptorDownloadFailed falhou"},
      {"subclass of descriptor, retry", [] { throw ESpecialDescriptorDownloadFailed("falhou"); }, false, mrRetry,
       Retried, "ESpecialDescriptorDownloadFailed falhou"},
      {"download failed, Desistir", [] { throw EDownloadFailed("falhou"); }, false, mrAbort, Report,
       "EDownloadFailed falhou"},
      {"other, closed", [] { throw ETestError("falhou"); }, false, mrNone, Retried, "ETestError falhou"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    pauses.clear();
    NewForm();
    // A manual proxy is set so the ProxyPage outcome can show that the fields are kept.
    form->SetManualProxy(true);
    form->SetServidor("proxy");
    form->SetPorta("3128");
    int attempts = 0;
    form->OnInstall = [&] {
      // Throws on the first attempt only, so a retry succeeds and counts 2.
      if (++attempts == 1) c.raise();
    };
    GoTo(3);
    if (c.answer == mrNone) {
      headless::QueueCloseBox();
    } else {
      headless::QueueAnswer(c.answer);
    }
    headless::Click(form->InstallButton);
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    if (c.serverQuestion) {
      ExpectDialog(headless::ShownDialogs()[0], "Erro", kServerQuestion, TMsgDlgType::mtError,
                   {{mrRetry, "Sim"}, {mrAbort, "Não"}});
    } else {
      ExpectDialog(headless::ShownDialogs()[0], "Erro", "Não foi possível continuar a instalação. Erro: falhou",
                   TMsgDlgType::mtError, {{mrRetry, "Tentar novamente"}, {mrAbort, "Desistir"}});
    }
    // The error is logged before the question's outcome is applied, in every outcome.
    EXPECT_EQ(form->InstallProgressMemo.Lines().at(0), c.logged);
    switch (c.outcome) {
      case Retried:
        EXPECT_EQ(attempts, 2);
        EXPECT_EQ(form->PageIndex(), 5);
        EXPECT_EQ(pauses, std::vector<unsigned>{1000});
        EXPECT_EQ(form->InstallProgressMemo.Lines().back(), "Instalação completa.");
        break;
      case Report:
        EXPECT_EQ(attempts, 1);
        EXPECT_EQ(form->PageIndex(), 5);
        EXPECT_TRUE(pauses.empty());
        EXPECT_EQ(form->InstallReportMemo.Lines(), std::vector<std::string>{c.logged});
        EXPECT_EQ(VisibleButtons(), std::vector<std::string>{"&Finalizar"});
        break;
      case ProxyPage:
        EXPECT_EQ(attempts, 1);
        EXPECT_EQ(form->PageIndex(), 1);
        EXPECT_EQ(VisibleButtons(), (std::vector<std::string>{"&Anterior", "&Próximo", "&Cancelar"}));
        EXPECT_TRUE(form->IsManualProxy());  // the proxy fields are as they were
        EXPECT_EQ(form->GetServidor(), "proxy");
        EXPECT_EQ(form->GetPorta(), "3128");
        EXPECT_EQ(form->InstallProgressMemo.Lines().size(), 1u);  // kept until the next attempt
        break;
    }
    EXPECT_TRUE(form->Visible());
  }
}

// Each case wraps the wizard's own "Instalar" handler and records the page as soon as that handler
// returns.
TEST_F(InstallerFormTest, PageAfterTheInstallationIsShownOnceTheInstallHandlerReturned) {
  // While "Instalar" is handled the wizard pumps messages (progress, the
  // pause): a click on a button of the next page, handled there, would run
  // inside that handler. So the next page comes from the message loop.
  const struct {
    const char* name;
    std::function<void()> attempt;
    TModalResult answer;  // to the error question, when there is one
    int page;
  } cases[] = {
      {"success", [] {}, mrNone, 5},
      {"given up", [] { throw ETestError("falhou"); }, mrAbort, 5},
      {"back to the proxy page", [] { throw EDescriptorDownloadFailed("falhou"); }, mrRetry, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Reset();
    NewForm();
    form->OnInstall = c.attempt;
    if (c.answer != mrNone) headless::QueueAnswer(c.answer);
    int pageWhenHandled = -1;
    // The designed handler is copied before it is replaced; the wrapper calls it, so the behaviour
    // stays the same.
    const TNotifyEvent handler = form->InstallButton.OnClick;
    form->InstallButton.OnClick = [&](TControl& sender) {
      handler(sender);
      pageWhenHandled = form->PageIndex();
    };
    GoTo(3);
    headless::Click(form->InstallButton);
    // On page 4 no button shows, so no click can land on the next page while the handler still
    // runs.
    EXPECT_EQ(pageWhenHandled, 4) << "the handler returned on the progress page, no button showing";
    EXPECT_EQ(form->PageIndex(), c.page) << "then the loop showed the next page";
  }
}

// On each page before the install, the cancel question is asked. "Não" or closing the question
// keeps the wizard on its page; "Sim" from the window's close box hides it.
TEST_F(InstallerFormTest, CancelAskedOnEveryPageBeforeTheReport) {
  for (int page = 0; page <= 3; ++page) {
    SCOPED_TRACE(page);
    headless::Reset();
    NewForm();
    GoTo(page);
    headless::QueueAnswer(mrNo);
    headless::Click(form->CancelButton);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->PageIndex(), page);
    ASSERT_EQ(headless::ShownDialogs().size(), 1u);
    ExpectDialog(headless::ShownDialogs()[0], "Confirmação", kCancelQuestion, TMsgDlgType::mtConfirmation,
                 {{mrYes, "Sim"}, {mrNo, "Não"}});
    // Queued before the window's close box is clicked, because the question it raises takes the
    // next queued reply.
    headless::QueueCloseBox();  // the question closed without an answer: the wizard stays
    headless::ClickCloseBox(*form);
    EXPECT_TRUE(form->Visible());
    headless::QueueAnswer(mrYes);
    headless::ClickCloseBox(*form);
    EXPECT_FALSE(form->Visible());
  }
}

// On the report page the close box hides the wizard with no question.
TEST_F(InstallerFormTest, CloseBoxOnReportPageClosesWithoutAsking) {
  GoTo(3);
  headless::Click(form->InstallButton);
  ASSERT_EQ(form->PageIndex(), 5);
  headless::ClickCloseBox(*form);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(headless::ShownDialogs().empty());
}

// A close confirmed during OnInstall hides the window at once, but the handler still runs to its
// end; only then does Application().Run return.
TEST_F(InstallerFormTest, CloseDuringInstallationLetsTheAttemptFinishThenEndsTheLoop) {
  bool finished = false;
  form->OnInstall = [&] {
    // The user clicks the close box while the installation processes messages.
    headless::QueueAnswer(mrYes);
    headless::ClickCloseBox(*form);
    EXPECT_FALSE(form->Visible());
    // Pumping messages after the close must not abandon the handler, which `finished` proves.
    Application().ProcessMessages();
    finished = true;  // not interrupted
  };
  GoTo(3);
  // The click runs from within the loop so that Run sees the handler and ends after it. A direct
  // click would leave Run with nothing to end on.
  headless::QueueLoopStep([&] { headless::Click(form->InstallButton); });
  Application().Run();  // ends once the click handler returned
  EXPECT_TRUE(finished);
  // The queued step was consumed: the loop did run the click.
  EXPECT_EQ(headless::PendingLoopSteps(), 0u);
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  EXPECT_EQ(headless::ShownDialogs()[0].Text, kCancelQuestion);
  EXPECT_FALSE(form->Visible());
}

// Refusing the close during the install lets the install finish onto the report page.
TEST_F(InstallerFormTest, CloseRefusedDuringInstallationKeepsTheWizard) {
  form->OnInstall = [&] {
    headless::QueueAnswer(mrNo);
    headless::ClickCloseBox(*form);
  };
  GoTo(3);
  headless::Click(form->InstallButton);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->PageIndex(), 5);
}

TEST_F(InstallerFormTest, FolderChooserFillsAndSelectsTheFolder) {
  GoTo(2);
  // A cancelled chooser leaves the folder as it was.
  headless::QueueFolderCancel();
  headless::Click(form->InstallDirButton);
  EXPECT_EQ(form->GetInstallDir(), installDir);
  headless::QueueFolder("C:\\Programas\\Ação");
  headless::Click(form->InstallDirButton);
  EXPECT_EQ(form->GetInstallDir(), "C:\\Programas\\Ação");
  EXPECT_EQ(form->InstallDirEdit.SelStart(), 0);
  // "C:\Programas\Ação" has 17 characters but 19 bytes in UTF-8, because "ç" and "ã" take two
  // bytes each; the selection counts characters.
  EXPECT_EQ(form->InstallDirEdit.SelLength(), 17);  // characters, not bytes
  EXPECT_EQ(headless::ShownDialogs().at(0).Kind, headless::TDialogKind::FolderChooser);
  // The chooser is opened at the folder currently in the field.
  EXPECT_EQ(headless::ShownDialogs().at(0).Text, installDir);  // starts at the current folder
}

// Typing drops non-digits one key at a time, so "3.1a2" becomes "312". Pasting "8a" over the whole
// text leaves nothing of the paste, so the field ends empty.
TEST_F(InstallerFormTest, PortFieldRules) {
  form->SetManualProxy(true);
  GoTo(1);
  EXPECT_TRUE(form->ProxyFields.PortaEdit.Enabled());
  headless::Type(form->ProxyFields.PortaEdit, "3.1a2");
  EXPECT_EQ(form->GetPorta(), "312");
  form->ProxyFields.PortaEdit.SelectAll();
  headless::Paste(form->ProxyFields.PortaEdit, "8a");
  EXPECT_EQ(form->GetPorta(), "");
  headless::Paste(form->ProxyFields.PortaEdit, "-1");
  EXPECT_EQ(form->GetPorta(), "-1");
}

// Settings given before the window shows (manual proxy with a server) enable the fields once it
// shows.
TEST_F(InstallerFormTest, StartWithStoredProxyEnablesTheFields) {
  form->SetServidor("proxy");
  form->SetPorta("8080");
  form->SetManualProxy(true);
  EXPECT_FALSE(form->ProxyFields.SemProxyRadioButton.Checked());
  Start();
  EXPECT_TRUE(form->ProxyFields.ServidorEdit.Enabled());
  EXPECT_EQ(form->GetServidor(), "proxy");
  form->SetManualProxy(false);  // leaves "Sem proxy" as it is
  EXPECT_FALSE(form->ProxyFields.SemProxyRadioButton.Checked());
  EXPECT_FALSE(form->IsManualProxy());
}

// The system's proxy is looked up away from the window's thread: a detection
// that hangs (a WPAD address that never answers) while the test holds it.
class HeldDetection {
 public:
  // Returns a detection that signals it has started, then blocks until Release and returns
  // `result`. Each promise can be set and read only once, so each HeldDetection serves a single
  // detection, a single WaitStarted and a single Release.
  TProxyDetector::TDetect Detect(TDetectedProxy result) {
    return [this, result] {
      started_.set_value();
      release_.get_future().wait();
      return result;
    };
  }
  // Blocks the test until the detection thread has entered the lambda, so the test knows the
  // detection is pending.
  void WaitStarted() { started_.get_future().wait(); }
  void Release() { release_.set_value(); }

 private:
  std::promise<void> started_;
  std::promise<void> release_;
};

// A detected proxy with a host and port and no user or password.
const TDetectedProxy kDetected{"Detectado: proxy 10.1.2.3:3128 (WPAD)", TProxySettings{"10.1.2.3", "3128", "", ""}};

// The wizard shows with the fields it has while the detection runs, and fills
// them in from the window's loop once it ended; what the user changed
// meanwhile stands.
TEST_F(InstallerFormTest, WizardShowsBeforeTheProxyDetectionEndsAndFillsItInLater) {
  struct Case {
    const char* name;
    bool userTypes;  // the user types a proxy of their own before the result comes
    std::string expectedHost;
    bool expectedManual;
  };
  // Untouched fields take the detected host and switch to manual. Fields the user typed keep their
  // host, and manual stays checked.
  const Case cases[] = {{"untouched fields", false, "10.1.2.3", true}, {"user typed", true, "proxy.local", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh wizard and a fresh HeldDetection per case, since neither can serve a second
    // detection.
    NewForm();
    HeldDetection held;
    form->StartProxyDetection(held.Detect(kDetected));
    held.WaitStarted();
    // The detection is still blocked here, so the proxy page shows its placeholder note.
    GoTo(TInstallerForm::pgProxy);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->GetDetectedProxy(), sdetectingproxy);
    EXPECT_FALSE(form->IsManualProxy());
    if (c.userTypes) {
      headless::Click(form->ProxyFields.ManualProxyRadioButton);
      headless::Type(form->ProxyFields.ServidorEdit, "proxy.local");
      headless::Type(form->ProxyFields.PortaEdit, "8080");
    }
    // Releasing the detection only posts its result; it does not yet reach the fields.
    held.Release();
    while (form->ProxyDetectionPending()) Application().RunPostedCalls();
    EXPECT_EQ(form->GetDetectedProxy(), kDetected.Description);
    EXPECT_EQ(form->GetServidor(), c.expectedHost);
    EXPECT_EQ(form->IsManualProxy(), c.expectedManual);
    // The fields are enabled after the result in both cases.
    EXPECT_TRUE(form->ProxyFields.ServidorEdit.Enabled());
  }
}

// "Próximo" on the proxy page before the detection ended waits for it, with
// the note on the page, then goes on with what was detected: the launcher's
// version is checked through the detected proxy.
TEST_F(InstallerFormTest, NextOnTheProxyPageWaitsForTheDetectionThenGoesOn) {
  // The detection is left blocked; "Próximo" must wait for it.
  HeldDetection held;
  form->StartProxyDetection(held.Detect(kDetected));
  GoTo(TInstallerForm::pgProxy);
  std::string checkedThrough;
  form->OnCheckLauncherVersion = [&] {
    checkedThrough = form->GetServidor() + ":" + form->GetPorta();
    return true;
  };
  // Releases the detection from another thread while the click below waits, so the wait can end.
  std::thread releaser([&] {
    held.WaitStarted();
    held.Release();
  });
  headless::Click(form->NextButton);
  releaser.join();
  // The version check already sees the detected server and port.
  EXPECT_EQ(checkedThrough, "10.1.2.3:3128");
  EXPECT_EQ(form->PageIndex(), TInstallerForm::pgParams);
  EXPECT_EQ(form->GetDetectedProxy(), kDetected.Description);
  EXPECT_TRUE(form->NextButton.Enabled());
  EXPECT_TRUE(form->PreviousButton.Enabled());
  // The posted result, run later by the loop, is not delivered twice.
  headless::Click(form->PreviousButton);
  headless::Type(form->ProxyFields.ServidorEdit, "x");
  Application().RunPostedCalls();
  EXPECT_NE(form->GetServidor(), "10.1.2.3");
}

// The user closes the wizard while "Próximo" waits for a detection that
// never ends: the wait ends with the window, nothing detected is filled in
// and the launcher's version is not checked. (Should the wait go on after
// the close, the next pump lets the detection end, so that the test fails
// instead of hanging.)
TEST_F(InstallerFormTest, ClosingTheWizardEndsTheWaitForAHangingDetection) {
  // The detection never ends on its own here; the test releases it only at the end.
  HeldDetection held;
  form->StartProxyDetection(held.Detect(kDetected));
  held.WaitStarted();
  GoTo(TInstallerForm::pgProxy);
  int versionChecks = 0;
  form->OnCheckLauncherVersion = [&] {
    ++versionChecks;
    return true;
  };
  bool waitedAfterClose = false;
  // Runs while "Próximo" pumps messages during its wait: it confirms the cancel question and
  // closes the window. The nested step would run only if the wait kept pumping after the close.
  headless::QueuePumpStep([&] {
    headless::QueueAnswer(mrYes);  // "Deseja realmente cancelar a instalação?"
    headless::ClickCloseBox(*form);
    headless::QueuePumpStep([&] {
      waitedAfterClose = true;
      held.Release();
    });
  });
  // Returns once the window is closed, without any version check.
  headless::Click(form->NextButton);
  EXPECT_FALSE(waitedAfterClose);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->PageIndex(), TInstallerForm::pgProxy);
  EXPECT_EQ(versionChecks, 0);
  // The detection is still blocked, so it counts as pending and fills in nothing.
  EXPECT_TRUE(form->ProxyDetectionPending());
  EXPECT_EQ(form->GetServidor(), "");
  // The wizard goes while its detection still hangs.
  form.reset();
  // Releases the thread unless the nested step already did, since a promise can be set only once.
  if (!waitedAfterClose) held.Release();
  // Runs whatever the detection posted, now with no wizard left.
  Application().RunPostedCalls();
}

}  // namespace
}  // namespace kiv
