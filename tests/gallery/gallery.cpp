// kiv-gallery <item> [<state folder>]: opens one item of the user interface
// with the Win32 backend. Items are listed by running it without arguments.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "gallery/pictures.h"
#include "gallery/snapshot.h"
#include "core/questions.h"
#include "core/resources.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "install/installerformunit.h"
#include "platform/windows/wide.h"
#include "proxy/proxyformunit.h"
#include "update/updaterformunit.h"

namespace kiv::gallery {
namespace {

using TItem = std::function<void()>;

void ShowProxyForm(bool manual) {
  auto form = CreateForm<TProxyForm>();
  if (manual) {
    form->SetManualProxy(true);
    form->SetServidor("proxy.empresa.com.br");
    form->SetPorta("3128");
    form->SetUsuario("joão.conceição");
    form->SetSenha("segredo");
  }
  form->SetDetectedProxy("Detectado: proxy proxy.empresa.com.br:3128, depois conexão direta (http://wpad.empresa.com.br/wpad.dat)");
  form->ShowModal();
}

void ShowSplash() {
  auto form = CreateForm<TUpdaterForm>();
  const TPicture splash(SplashPng(400, 200));
  form->SetSplash(&splash);
  form->Show();
  form->SetStatus("Atualizando...Baixando arquivo: lib/cliente-ação.jar");
  form->SetProgress(42);
  Application().Run();
}

// `choice`: the folder page of a package that lets the user choose whom the
// installation is for, "only for me" chosen.
void ShowWizardPage(int page, bool choice = false) {
  auto form = CreateForm<TInstallerForm>();
  const TPicture welcome(WelcomePng(160, 320));
  form->SetWelcomePicture(&welcome);
  form->SetInstallDir(choice ? "C:\\Users\\joão\\AppData\\Local\\Programs\\KIV Desktop"
                             : "C:\\Program Files\\Talvor\\KIV Desktop");
  form->SetInstallScopeChoice(choice, choice);
  if (page == 1) {
    form->SetManualProxy(true);
    form->SetServidor("proxy.empresa.com.br");
    form->SetPorta("3128");
    form->SetUsuario("joão");
    form->SetSenha("segredo");
    form->SetDetectedProxy("Detectado: proxy proxy.empresa.com.br:3128 (http://wpad.empresa.com.br/wpad.dat)");
  }
  form->OnShowSummary = [&] {
    form->AddSummaryLine("Pasta de instalação: C:\\Program Files\\Talvor\\KIV Desktop");
    form->AddSummaryLine("Criar ícone na área de trabalho: Sim");
    form->AddSummaryLine("Proxy: sem proxy");
  };
  form->OnShowReport = [&] {
    form->AddReportLine("Instalação em andamento...");
    form->AddReportLine("Baixando arquivos de versão...");
    form->AddReportLine("Arquivos que serão baixados: 12");
    form->AddReportLine("Instalação completa.");
  };
  form->Show();
  if (page == 4) {
    form->SetStatus("Instalação em andamento...Baixando arquivo: lib/cliente-ação.jar");
    form->SetProgress(60);
    for (const char* line :
         {"Criando pastas da instalação...", "Baixando arquivos de versão...", "Carregando arquivo de versão...",
          "Comparando arquivos locais...", "Arquivos inalterados: 0", "Arquivos que serão baixados: 12",
          "Baixando arquivos...", "Baixando arquivo: lib/cliente-ação.jar"})
      form->AddProgressLine(line);
  }
  form->InstallerPageControl.SetActivePageIndex(page);
  form->UpdateButtons();
  Application().Run();
}

std::map<std::string, TItem> Items() {
  std::map<std::string, TItem> items;
  items["dialog-warning"] = [] {
    QuestionDlg("Atenção", "Campo obrigatório Usuário não preenchido", TMsgDlgType::mtWarning, {{mrOk, "Ok"}});
  };
  items["dialog-error"] = [] {
    QuestionDlg("Erro",
                "Não foi possivel completar a atualização do sistema.  Erro: EDownloadFailed Falha ao baixar "
                "http://127.0.0.1:18080/kiv/SHA1SUMS?i=1734 (Conexão recusada)",
                TMsgDlgType::mtError, {{mrRetry, "Tentar novamente", true}, {mrAbort, "Desistir"}});
  };
  items["dialog-held"] = [] {
    const std::string held = FormatStr(FormatStr(sfileinuse, "C:\\Program Files\\KIV Desktop\\bin\\kivcore.dll"),
                                       FormatStr(FormatStr(sfileholder, "Antivírus Corporativo"), "4312"));
    AskAfterError(FormatStr(splacementheld, FormatStr(splacementrolledback, held)), RetryStartCurrentButtons());
  };
  items["dialog-information"] = [] {
    QuestionDlg("Informação", "Instalação completa.", TMsgDlgType::mtInformation, {{mrOk, "OK", true}});
  };
  items["dialog-confirmation"] = [] {
    QuestionDlg("Confirmação",
                "O programa de instalação do Talvor KIV está desatualizado.\r\n"
                "É recomendado o download do instalador mais recente.\r\n"
                "Deseja continuar com a versão desatualizada ?",
                TMsgDlgType::mtConfirmation, {{mrYes, "Sim", true}, {mrNo, "Não"}});
  };
  items["dialog-killprevious"] = [] {
    QuestionDlg("KIV Desktop", "Já existe uma instância do KIV Desktop sendo executada. Deseja encerrá-la?",
                TMsgDlgType::mtConfirmation, {{mrYes, "Sim", true}, {mrNo, "Nao"}});
  };
  items["message"] = [] {
    ShowMessage(
        "Program exception! \r\nStacktrace:\r\n\r\nException class: EZipError\r\nMessage: Embedded ZIP file not "
        "Found\r\n  $0040A1B2\r\n  $0040C3D4\r\n  $00401000");
  };
  items["proxy-manual"] = [] { ShowProxyForm(true); };
  items["proxy-none"] = [] { ShowProxyForm(false); };
  items["splash"] = [] { ShowSplash(); };
  for (int page = 0; page <= 5; ++page) {
    items["wizard-" + std::to_string(page)] = [page] { ShowWizardPage(page); };
  }
  items["wizard-2-scope"] = [] { ShowWizardPage(2, true); };
  items["folder"] = [] {
    std::string chosen;
    SelectDirectory("Selecionar Pasta", "C:\\windows", chosen);
  };
  return items;
}

}  // namespace
}  // namespace kiv::gallery

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string item = argc > 1 ? kiv::Narrow(argv[1]) : "";
  std::wstring state = argc > 2 ? argv[2] : L"";
  LocalFree(argv);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  kiv::Application().Initialize();
  auto items = kiv::gallery::Items();
  auto found = items.find(item);
  if (found == items.end()) {
    std::string names;
    for (const auto& [name, run] : items) names += name + "\n";
    kiv::ShowMessage("kiv-gallery <item> [<state folder>]\n\nItems:\n" + names);
    return item.empty() ? 0 : 2;
  }
  kiv::gallery::StartSnapshotTimer(state);
  found->second();
  CoUninitialize();
  return 0;
}
