// kiv-gallery <item> [<state folder>]: opens one item of the user interface
// with the Win32 backend. Items are listed by running it without arguments.

#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "gallery/pictures.h"
#include "gallery/snapshot.h"
#include "core/catalogue.h"
#include "core/exceptionreport.h"
#include "core/languagechoice.h"
#include "core/questions.h"
#include "core/resources.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "install/installerformunit.h"
#include "platform/exception.h"
#include "platform/fileops.h"
#include "platform/uilanguages.h"
#include "platform/windows/wide.h"
#include "proxy/proxyformunit.h"
#include "update/updaterformunit.h"

namespace kiv::gallery {
namespace {

using TItem = std::function<void()>;

// With `manual` set, every proxy field is filled before the form is shown. The detected proxy is
// filled in both cases. ShowModal blocks until the form closes.
void ShowProxyForm(bool manual) {
  auto form = CreateForm<TProxyForm>();
  if (manual) {
    form->SetManualProxy(true);
    form->SetServidor("proxy.empresa.com.br");
    form->SetPorta("3128");
    form->SetUsuario("joão.conceição");
    form->SetSenha("segredo");
  }
  // The inner FormatStr puts the address into the described-proxy text, and the outer one puts
  // that text into the detected-proxy sentence.
  form->SetDetectedProxy(FormatStr(sdetectedproxy, FormatStr(sdescribedproxy, "proxy.empresa.com.br:3128")));
  form->ShowModal();
}

void ShowSplash() {
  auto form = CreateForm<TUpdaterForm>();
  // The picture is a local whose address the form keeps. It outlives the form's use because
  // Application().Run() blocks in this frame.
  const TPicture splash(SplashPng(400, 200));
  form->SetSplash(&splash);
  form->Show();
  form->SetStatus(std::string(supdateinprogress) + sdownloadingfile + "lib/cliente-ação.jar");
  form->SetProgress(42);
  Application().Run();
}

// `choice`: the folder page of a package that lets the user choose whom the
// installation is for, "only for me" chosen.
void ShowWizardPage(int page, bool choice = false) {
  // `page` picks the active page: page 1 also fills the proxy fields, and page 4 also fills the
  // status, progress and progress lines.
  auto form = CreateForm<TInstallerForm>();
  const TPicture welcome(WelcomePng(160, 320));
  form->SetWelcomePicture(&welcome);
  form->SetInstallDir(choice ? "C:\\Users\\joão\\AppData\\Local\\Programs\\KIV Desktop"
                             : "C:\\Program Files\\Talvor\\KIV Desktop");
  // The same flag goes to both parameters, so the scope choice is either absent or offered with
  // its first option set.
  form->SetInstallScopeChoice(choice, choice);
  if (page == 1) {
    form->SetManualProxy(true);
    form->SetServidor("proxy.empresa.com.br");
    form->SetPorta("3128");
    form->SetUsuario("joão");
    form->SetSenha("segredo");
    form->SetDetectedProxy(FormatStr(sdetectedproxy, FormatStr(sdescribedproxy, "proxy.empresa.com.br:3128")));
  }
  // Both handlers capture `form` by reference; this holds because Run returns before
  // ShowWizardPage does.
  form->OnShowSummary = [&] {
    form->AddSummaryLine(ssummarydownloadfrom + std::string("https://kiv.talvor.com.br/cliente/kiv/current/win32"));
    form->AddSummaryLine(ssummaryfolder + std::string("C:\\Program Files\\Talvor\\KIV Desktop"));
    form->AddSummaryLine(ssummaryallusers);
    form->AddSummaryLine(ssummarymenuentries);
    form->AddSummaryLine(ssummarydesktopicon);
    form->AddSummaryLine(ssummarynoproxy);
  };
  form->OnShowReport = [&] {
    form->AddReportLine(sinstallinprogress);
    form->AddReportLine(sdownloadingversionfiles);
    form->AddReportLine(sfilestodownload + std::string("12"));
    form->AddReportLine(sinstallcomplete);
    form->AddReportLine(sinstallsucceeded);
    form->AddReportLine(sclickfinish);
  };
  form->Show();
  if (page == 4) {
    form->SetStatus(std::string(sinstallinprogress) + sdownloadingfile + "lib/cliente-ação.jar");
    form->SetProgress(60);
    for (const std::string& line :
         {std::string(screatingdirectories), std::string(sdownloadingversionfiles),
          std::string(sloadingversionfiles), std::string(scomparinglocalfiles), sfilestoheld + std::string("0"),
          sfilestodownload + std::string("12"), std::string(sdownloadingapplicationfiles),
          sdownloadingfile + std::string("lib/cliente-ação.jar")})
      form->AddProgressLine(line);
  }
  // The page is selected after the form is filled and shown. UpdateButtons then brings the buttons
  // in line with that page.
  form->InstallerPageControl.SetActivePageIndex(page);
  form->UpdateButtons();
  Application().Run();
}

// A std::map keeps the names sorted, so the usage list in WinMain comes out in alphabetical order.
std::map<std::string, TItem> Items() {
  std::map<std::string, TItem> items;
  items["dialog-warning"] = [] {
    QuestionDlg(swarningtitle, FormatStr(scamposobrigatorios, sproxyuserfield), TMsgDlgType::mtWarning,
                WarningOkButton());
  };
  items["dialog-error"] = [] {
    // The server's status line is the server's own text, in no catalogue.
    AskAfterError(FormatStr(supdatefailed, "EDownloadFailed HTTP/1.1 503 Service Unavailable"), RetryGiveUpButtons());
  };
  items["dialog-oserror"] = [] {
    // A real failure of the platform layer: its words from the catalogue,
    // then the system's own text in the system's language.
    std::string detail;
    // If the move throws, the exception's text becomes the detail; if it succeeds, `detail` stays
    // empty.
    try {
      MoveFileReplacing("C:\\KIV Desktop\\bin\\kivcore.dll.kivnew", "C:\\KIV Desktop\\bin\\kivcore.dll");
    } catch (const std::exception& e) {
      detail = ErrorText(e);
    }
    AskAfterError(FormatStr(supdatefailed, detail), RetryGiveUpButtons());
  };
  items["dialog-held"] = [] {
    const std::string held = FormatStr(FormatStr(sfileinuse, "C:\\Program Files\\KIV Desktop\\bin\\kivcore.dll"),
                                       FormatStr(FormatStr(sfileholder, "Antivírus Corporativo"), "4312"));
    AskAfterError(FormatStr(splacementheld, FormatStr(splacementrolledback, held)), RetryStartCurrentButtons());
  };
  items["dialog-information"] = [] {
    QuestionDlg("KIV Desktop", sinstallcomplete, TMsgDlgType::mtInformation, OkButton());
  };
  items["dialog-confirmation"] = [] {
    AskConfirmation(satualizelauncher);
  };
  items["dialog-killprevious"] = [] {
    QuestionDlg("KIV Desktop", FormatStr(skillpreviousapplication, "KIV Desktop"), TMsgDlgType::mtConfirmation,
                YesNaoButtons());
  };
  items["message"] = [] {
    ShowMessage(BuildExceptionReport("EZipError", szipnotfound, {0x0040A1B2, 0x0040C3D4, 0x00401000}));
  };
  items["proxy-manual"] = [] { ShowProxyForm(true); };
  items["proxy-none"] = [] { ShowProxyForm(false); };
  items["splash"] = [] { ShowSplash(); };
  // The loop makes wizard-0 to wizard-5. `page` is captured by value because the loop variable is
  // gone when the item runs.
  for (int page = 0; page <= 5; ++page) {
    items["wizard-" + std::to_string(page)] = [page] { ShowWizardPage(page); };
  }
  items["wizard-2-scope"] = [] { ShowWizardPage(2, true); };
  items["folder"] = [] {
    std::string chosen;
    // Only the dialog matters here; the chosen folder is ignored.
    SelectDirectory(sselectfoldertitle, "C:\\windows", chosen);
  };
  return items;
}

}  // namespace
}  // namespace kiv::gallery

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  // argv[0] is the program, argv[1] the item and argv[2] the state folder. Both values are copied
  // before LocalFree releases the array.
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string item = argc > 1 ? kiv::Narrow(argv[1]) : "";
  std::wstring state = argc > 2 ? argv[2] : L"";
  LocalFree(argv);

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // KIV_GALLERY_LANGUAGE picks a built-in catalogue; without it, the user's
  // interface languages pick as they do for the launcher.
  const char* forced = std::getenv("KIV_GALLERY_LANGUAGE");
  // When the variable is unset, an empty name is passed, leaving the choice to the user's
  // interface languages.
  kiv::UseCatalogue(kiv::ChooseCatalogue(forced ? forced : "", kiv::UserUILanguages(), "pt-BR", {}));
  kiv::Application().Initialize();
  auto items = kiv::gallery::Items();
  auto found = items.find(item);
  // A missing item prints the usage text and exits with 0; an unknown item prints it and exits
  // with 2.
  if (found == items.end()) {
    std::string names;
    for (const auto& [name, run] : items) names += name + "\n";
    kiv::ShowMessage("kiv-gallery <item> [<state folder>]\n\nItems:\n" + names);
    return item.empty() ? 0 : 2;
  }
  // The timer is started before the item runs so that its ticks are delivered by the item's own
  // message loop. With no state folder it does nothing.
  kiv::gallery::StartSnapshotTimer(state);
  found->second();
  CoUninitialize();
  return 0;
}
