#include "install/installerformunit.h"

#include <chrono>

#include <exception>

#include "core/questions.h"
#include "core/resources.h"
#include "gui/application.h"
#include "gui/dialogs.h"
#include "platform/exception.h"
#include "platform/filewalk.h"
#include "platform/sleep.h"

namespace kiv {

TInstallerForm* InstallerForm = nullptr;

namespace {

TFont BoldFont(int height) {
  TFont font;
  font.Name = "Sans";
  font.Height = height;
  font.Bold = true;
  return font;
}

// Class name, message and their joined text of a caught error.
struct TErrorInfo {
  std::string ClassName;
  std::string Message;
  std::string Text;
};

TErrorInfo CurrentError() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message(), ErrorText(e)};
  } catch (const std::exception& e) {
    return {ErrorClassName(e), e.what(), ErrorText(e)};
  }
}

// The page's buttons disabled while a handler waits with the window
// answering, so that a second click cannot start the same work inside it.
struct TNavigationLock {
  TButton& Next;
  TButton& Previous;
  TNavigationLock(TButton& next, TButton& previous) : Next(next), Previous(previous) {
    Next.SetEnabled(false);
    Previous.SetEnabled(false);
  }
  ~TNavigationLock() {
    Next.SetEnabled(true);
    Previous.SetEnabled(true);
  }
  TNavigationLock(const TNavigationLock&) = delete;
  TNavigationLock& operator=(const TNavigationLock&) = delete;
};

// The pages span the window's client area, and each page's white header spans
// the page: a header any narrower leaves a grey strip at the window's right
// edge, wider the more the window is scaled.
constexpr int kClientWidth = 505;
constexpr int kHeaderHeight = 64;
constexpr int kButtonTop = 328;
constexpr int kButtonWidth = 115;
constexpr int kButtonHeight = 25;

}  // namespace

TWizardHeader::TWizardHeader(TWinControl* page, const std::string& prefix, const std::string& title,
                             const std::string& subtitle)
    : Panel(page, prefix + "HeaderPanel"),
      Image(&Panel, prefix + "HeaderImage"),
      Title(&Panel, prefix + "HeaderTitleStaticText"),
      SubTitle(&Panel, prefix + "HeaderSubTitleStaticText") {
  Panel.SetBounds(0, 0, kClientWidth, kHeaderHeight);
  Panel.SetColor(clWhite);
  Image.SetBounds(kClientWidth - 4 - kHeaderHeight, 0, kHeaderHeight, kHeaderHeight);
  Image.SetAnchors(akTop | akRight);
  // Title and subtitle do not overlap: at 150% the title's box would hide
  // the accents of the subtitle's first line.
  Title.SetBounds(16, 10, 409, 19);
  Title.SetCaption(title);
  Title.SetColor(clWhite);
  Title.SetFont(BoldFont(-13));
  SubTitle.SetBounds(40, 30, 385, 28);
  SubTitle.SetCaption(subtitle);
  SubTitle.SetColor(clWhite);
}

TInstallerForm::TInstallerForm() : TForm("InstallerForm"), Pause(SleepMs) {
  InstallerForm = this;
  SetCaption(swizardcaption);
  SetBorderStyle(TBorderStyle::bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetClientSize(kClientWidth, 360);

  InstallerPageControl.SetBounds(0, 0, kClientWidth, 320);

  // Page 0: welcome.
  WelcomeImage.SetBounds(0, 0, 160, 320);
  WelcomeTitleLabel.SetBounds(176, 16, 312, 48);
  WelcomeTitleLabel.SetCaption(swelcometitle);
  WelcomeTitleLabel.SetFont(BoldFont(-16));
  WelcomeTitleLabel.SetWordWrap(true);
  WelcomeMessageStaticText.SetBounds(176, 80, 312, 120);
  WelcomeMessageStaticText.SetCaption(swelcomemessage);

  // Page 1: Internet access.
  ProxyFields.SemProxyRadioButton.OnClick = [this](TControl&) { SemProxyButtonClick(); };
  ProxyFields.ManualProxyRadioButton.OnClick = [this](TControl&) { ManualProxyButtonClick(); };
  ProxyFields.SenhaEdit.SetText(" ");  // the design-time text; FormCreate empties it

  // Page 2: install folder and options.
  InstallDirLabel.SetBounds(40, 84, 344, 15);
  InstallDirLabel.SetCaption(sinstalldirlabel);
  InstallDirEdit.SetBounds(40, 102, 344, 23);
  InstallDirEdit.SetTabOrder(0);
  InstallDirButton.SetBounds(392, 101, 104, 25);
  InstallDirButton.SetCaption(sselectfolder);
  InstallDirButton.SetTabOrder(1);
  InstallDirButton.OnClick = [this](TControl&) { InstallDirButtonClick(); };
  AdditionalInstallParamsGroupBox.SetBounds(40, 144, 456, 64);
  AdditionalInstallParamsGroupBox.SetCaption(sinstalloptionsgroup);
  AdditionalInstallParamsGroupBox.SetTabOrder(2);
  CreateDesktopIconCheckBox.SetBounds(16, 26, 420, 19);
  CreateDesktopIconCheckBox.SetCaption(screatedesktopicon);
  CreateDesktopIconCheckBox.SetChecked(true);
  // Hidden unless the package lets the user choose.
  InstallScopeGroupBox.SetBounds(40, 220, 456, 72);
  InstallScopeGroupBox.SetCaption(sinstallscopegroup);
  InstallScopeGroupBox.SetTabOrder(3);
  InstallScopeGroupBox.SetVisible(false);
  AllUsersRadioButton.SetBounds(16, 22, 420, 19);
  AllUsersRadioButton.SetCaption(sinstallscopeallusers);
  AllUsersRadioButton.SetChecked(true);
  AllUsersRadioButton.OnClick = [this](TControl&) {
    if (OnInstallScopeChange) OnInstallScopeChange();
  };
  CurrentUserRadioButton.SetBounds(16, 44, 420, 19);
  CurrentUserRadioButton.SetCaption(sinstallscopecurrentuser);
  CurrentUserRadioButton.OnClick = [this](TControl&) {
    if (OnInstallScopeChange) OnInstallScopeChange();
  };

  // Page 3: summary.
  InstallSummaryMemo.SetBounds(16, 76, 472, 236);
  InstallSummaryMemo.SetReadOnly(true);
  InstallSummaryMemo.SetScrollBars(TScrollStyle::ssAutoVertical);
  InstallSummaryMemo.SetWantReturns(false);
  InstallSummaryMemo.OnChange = [this](TControl&) { InstallSummaryMemoChange(); };
  InstallSummaryTabSheet.OnShow = [this](TControl&) { InstallSummaryTabSheetShow(); };

  // Page 4: progress.
  InternetImage.SetBounds(16, 76, 24, 24);
  InstallProgressStateLabel.SetBounds(48, 81, 436, 15);
  InstallProgressStateLabel.SetCaption(sreadytoinstall);
  InstallProgressProgressBar.SetBounds(16, 108, 468, 20);
  InstallProgressProgressBar.SetSmooth(true);
  InstallProgressProgressBar.SetRange(0, 100);
  InstallProgressMemo.SetBounds(16, 136, 468, 176);
  InstallProgressMemo.SetReadOnly(true);
  InstallProgressMemo.SetScrollBars(TScrollStyle::ssAutoBoth);
  InstallProgressMemo.SetWordWrap(false);

  // Page 5: report.
  InstallReportMemo.SetBounds(16, 76, 472, 236);
  InstallReportMemo.SetScrollBars(TScrollStyle::ssAutoVertical);
  InstallReportMemo.SetWantReturns(false);
  InstallReportTabSheet.OnShow = [this](TControl&) { InstallReportTabSheetShow(); };

  // The row of buttons, all hidden at design time.
  LauncherVersionLabel.SetBounds(8, 336, 100, 15);
  struct {
    TButton* Button;
    const char* Caption;
    int Left;
  } const buttons[] = {{&PreviousButton, sbackbutton, 134},
                       {&NextButton, snextbutton, 248},
                       {&InstallButton, sinstallbutton, 248},
                       {&CancelButton, scancelbutton, 376},
                       {&FinishButton, sfinishbutton, 376}};
  int order = 1;
  for (const auto& b : buttons) {
    b.Button->SetBounds(b.Left, kButtonTop, kButtonWidth, kButtonHeight);
    b.Button->SetCaption(b.Caption);
    b.Button->SetVisible(false);
    b.Button->SetTabOrder(order++);
  }
  PreviousButton.OnClick = [this](TControl&) { PreviousButtonClick(); };
  NextButton.OnClick = [this](TControl&) { NextButtonClick(); };
  InstallButton.OnClick = [this](TControl&) { InstallButtonClick(); };
  CancelButton.OnClick = [this](TControl&) { CancelButtonClick(); };
  FinishButton.OnClick = [this](TControl&) { FinishButtonClick(); };

  OnCreate = [this](TControl&) { FormCreate(); };
  OnShow = [this](TControl&) { FormShow(); };
  OnClose = [this](TForm&, TCloseAction& action) { FormClose(action); };
}

TInstallerForm::~TInstallerForm() {
  if (InstallerForm == this) InstallerForm = nullptr;
}

// ---- Accessors

void TInstallerForm::AddProgressLine(const std::string& line) {
  InstallProgressMemo.AddLine(line);
  InstallProgressMemo.ScrollToLastLine();
}

void TInstallerForm::AddProgressLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  InstallProgressMemo.AddLines(lines);
  InstallProgressMemo.ScrollToLastLine();
}

void TInstallerForm::AddSummaryLine(const std::string& line) {
  InstallSummaryMemo.AddLine(line);
  InstallSummaryMemo.ScrollToLastLine();
}

void TInstallerForm::AddReportLine(const std::string& line) {
  InstallReportMemo.AddLine(line);
  InstallReportMemo.ScrollToLastLine();
}

void TInstallerForm::SetInstallScopeChoice(bool shown, bool currentUser) {
  InstallScopeGroupBox.SetVisible(shown);
  if (currentUser)
    CurrentUserRadioButton.SetChecked(true);
  else
    AllUsersRadioButton.SetChecked(true);
}

void TInstallerForm::CopyProgressToReport() {
  for (const std::string& line : InstallProgressMemo.Lines()) InstallReportMemo.AddLine(line);
}

// ---- Internal operations

void TInstallerForm::ShowPage(TPage page) { InstallerPageControl.SetActivePageIndex(page); }

void TInstallerForm::UpdateButtons() {
  const int p = PageIndex();
  PreviousButton.SetVisible(p >= 1 && p <= 3);
  NextButton.SetVisible(p >= 0 && p <= 2);
  InstallButton.SetVisible(p == 3);
  CancelButton.SetVisible(p >= 0 && p <= 3);
  FinishButton.SetVisible(p == 5);

  Application().ProcessMessages();

  if (p >= 0 && p <= 2) {
    NextButton.SetDefault(true);
    InstallButton.SetDefault(false);
    FinishButton.SetDefault(false);
  } else if (p == 3) {
    InstallButton.SetDefault(true);
    NextButton.SetDefault(false);
    FinishButton.SetDefault(false);
  } else if (p == 5) {
    FinishButton.SetDefault(true);
    NextButton.SetDefault(false);
    InstallButton.SetDefault(false);
  }

  if (p == 0) {
    NextButton.SetFocus();
  } else if (p == 2) {
    InstallDirEdit.SetFocus();
  } else if (p == 3) {
    InstallSummaryMemo.SetFocus();
  }
}

bool TInstallerForm::ValidateInstallDir() {
  const std::string dir = InstallDirEdit.Text();
  if (DirectoryExists(dir)) return true;
  return AskConfirmation(FormatStr(screatedirectories, dir)) == mrYes;
}

bool TInstallerForm::ValidateFields() { return ProxyFields.Validate(); }

bool TInstallerForm::ConfirmLauncherVersion() {
  if (!OnCheckLauncherVersion || OnCheckLauncherVersion()) return true;
  return AskConfirmation(satualizelauncher) == mrYes;
}

void TInstallerForm::EnableFields() { ProxyFields.Enable(); }

void TInstallerForm::DisableFields() { ProxyFields.Disable(); }

void TInstallerForm::ClearFields() { ProxyFields.Clear(); }

void TInstallerForm::SetVersionLabel() { LauncherVersionLabel.SetCaption("v1.0"); }

// ---- Handlers

void TInstallerForm::FormCreate() {
  CloseWithoutAsking = false;
  CentreOnScreen();
  ShowPage(pgWelcome);
  ClearFields();
  SetVersionLabel();
}

void TInstallerForm::FormShow() {
  if (IsManualProxy()) {
    EnableFields();
  } else {
    DisableFields();
  }
  UpdateButtons();
}

void TInstallerForm::FormClose(TCloseAction& action) {
  if (PageIndex() == pgReport || CloseWithoutAsking) {
    Hide();
    Application().ProcessMessages();
    action = TCloseAction::caHide;
    return;
  }
  if (AskConfirmation(scancelinstallationquestion) == mrYes) {
    action = TCloseAction::caHide;
    Hide();
    Application().ProcessMessages();
  } else {
    action = TCloseAction::caNone;
  }
}

void TInstallerForm::StartProxyDetection(TProxyDetector::TDetect detect) {
  proxyDetection_.reset();
  proxyDetection_ = std::make_unique<TProxyFieldsDetection>(ProxyFields, std::move(detect));
}

void TInstallerForm::NextButtonClick() {
  const int p = PageIndex();
  if (p == pgParams && !ValidateInstallDir()) return;
  if (p == pgProxy && ProxyDetectionPending()) {
    // The fields may still change: the page goes on with what was detected.
    {
      const TNavigationLock lock(NextButton, PreviousButton);
      // The user may cancel meanwhile: a detection that never ends must not
      // keep a closed wizard waiting, nor an open one for good (a WPAD or
      // PAC address that accepts and never answers): after a while the page
      // goes on with the fields as they are.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(kProxyDetectionWaitSeconds);
      proxyDetection_->Wait([] { Application().ProcessMessages(); },
                            [this, giveUp] { return Visible() && std::chrono::steady_clock::now() < giveUp; });
    }
    if (!Visible()) return;  // closed while it waited
  }
  if (p == pgProxy) {
    if (!ValidateFields()) return;
    // The check downloads while the window keeps processing messages: the
    // page's buttons stay disabled until it is over, so that a second click
    // cannot start another download inside this one.
    const TNavigationLock lock(NextButton, PreviousButton);
    try {
      if (!ConfirmLauncherVersion()) {
        CloseWithoutAsking = true;
        Close();
        return;
      }
    } catch (...) {
      const TErrorInfo error = CurrentError();
      TModalResult answer;
      if (error.ClassName == "EDownloadFailed") {
        answer = AskAfterError(smsger0043, RetryAsYesNoButtons());
      } else {
        answer = AskAfterError(FormatStr(sfailedtoinstall, error.Message), RetryGiveUpButtons());
      }
      if (answer != mrRetry) {
        CloseWithoutAsking = true;
        Close();
      }
      return;
    }
  }
  ShowPage(static_cast<TPage>(p + 1));
  UpdateButtons();
}

void TInstallerForm::PreviousButtonClick() {
  ShowPage(static_cast<TPage>(PageIndex() - 1));
  UpdateButtons();
}

void TInstallerForm::InstallButtonClick() {
  ShowPage(pgProgress);
  UpdateButtons();
  Application().ProcessMessages();
  SetStatus(sinstallinprogress);
  InstallProgressMemo.Clear();

  enum { Success, Report, ReturnToProxy } outcome;
  for (;;) {
    try {
      if (OnInstall) OnInstall();
      outcome = Success;
      break;
    } catch (...) {
      const TErrorInfo error = CurrentError();
      AddProgressLine(error.Text);
      if (error.ClassName == "EDescriptorDownloadFailed") {
        const TModalResult answer = AskAfterError(smsger0043, RetryAsYesNoButtons());
        outcome = answer == mrAbort ? Report : ReturnToProxy;
        break;
      }
      const TModalResult answer = AskAfterError(FormatStr(sfailedtoinstall, error.Message), RetryGiveUpButtons());
      if (answer == mrAbort) {
        outcome = Report;
        break;
      }
    }
  }

  if (outcome == Success) {
    AddProgressLine(sinstallcomplete);
    SetStatus(sinstallcomplete);
    Application().ProcessMessages();
    if (Pause) Pause(1000);
  }
  // The next page, with the buttons the user goes on with, is shown from the
  // message loop once this handler has returned: a click on them is then
  // handled by the loop, never by the pumping of this handler, which would
  // run it halfway through.
  const TPage next = outcome == ReturnToProxy ? pgProxy : pgReport;
  QueueCall([this, next] {
    ShowPage(next);
    UpdateButtons();
  });
}

void TInstallerForm::InstallDirButtonClick() {
  std::string chosen;
  if (!SelectDirectory(sselectfoldertitle, InstallDirEdit.Text(), chosen)) return;
  InstallDirEdit.SetText(chosen);
  InstallDirEdit.SelectAll();  // selection start 0, length = the whole text
}

void TInstallerForm::InstallSummaryTabSheetShow() {
  InstallSummaryMemo.Clear();
  if (OnShowSummary) OnShowSummary();
}

void TInstallerForm::InstallReportTabSheetShow() {
  InstallReportMemo.Clear();
  if (OnShowReport) OnShowReport();
}

}  // namespace kiv
