// kiv-gallery <item> [<state folder>]: opens one item of the user interface
// with the Win32 backend. Items are listed by running it without arguments.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "gallery/snapshot.h"
#include "gui/dialogs.h"
#include "platform/windows/wide.h"

namespace kiv::gallery {
namespace {

using TItem = std::function<void()>;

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
