#pragma once
// TInstallerForm: the setup wizard. Six pages in a fixed order (welcome,
// Internet access, install folder and options, summary, progress, report)
// with the buttons "Anterior", "Próximo"/"Instalar" and "Cancelar"/
// "Finalizar" below them. The window holds no installation logic: it asks
// its owner, the installer, through four events, enforces the page order
// and the input checks, and shows the dialogs for errors, retries and
// cancelling. It is the application's main window: when it closes, the
// message loop ends.
//
// Events (std::function; an empty one is skipped), set by the installer
// after creating the window:
//   OnShowSummary            each time the summary page (3) is shown, after
//                            the window emptied InstallSummaryMemo: fill it
//                            with AddSummaryLine.
//   OnCheckLauncherVersion   when the user leaves the proxy page (1) forwards,
//                            after the proxy fields passed their check: take
//                            the proxy fields (GetServidor... IsManualProxy)
//                            and return whether this launcher is the current
//                            one. May raise: an exception whose ClassName()
//                            is "EDownloadFailed" is shown as a connection
//                            problem, any other as an installation failure.
//   OnInstall                one installation attempt, when "Instalar" is
//                            pressed and again for every retry. Returns on
//                            success; raises on failure. While it runs it
//                            reports through SetStatus, SetProgress,
//                            AddProgressLine and must let the window process
//                            its messages (Application().ProcessMessages()).
//                            ClassName() "EDescriptorDownloadFailed" offers
//                            the return to the proxy page, any other retry.
//   OnShowReport             each time the report page (5) is shown, after the
//                            window emptied InstallReportMemo: fill it (e.g.
//                            CopyProgressToReport, then AddReportLine).
//   OnInstallScopeChange     when the user picks the other choice of whom the
//                            installation is for (IsCurrentUserInstall), on
//                            the folder page when SetInstallScopeChoice showed it.
// Error classes are told apart by ClassName() only: a subclass of either
// class takes the generic branch.
//
// A close request (Cancelar, the close box) on pages 0 to 4 asks whether to
// cancel, unless the wizard closes itself (CloseWithoutAsking) or page 5 is
// showing. A close accepted during an installation hides the window and
// ends the message loop, but the attempt under way runs to its end
// (including its dialogs); InstallButtonClick then returns normally.

#include <functional>
#include <memory>
#include <string>

#include "core/resources.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/form.h"
#include "gui/picture.h"
#include "gui/stdctrls.h"
#include "proxy/proxyfields.h"
#include "proxy/proxyfieldsdetection.h"

namespace kiv {

// The white header of pages 1 to 5: bold title, subtitle, empty 64 x 64 image.
struct TWizardHeader {
  TWizardHeader(TWinControl* page, const std::string& prefix, const std::string& title, const std::string& subtitle);
  TPanel Panel;
  TImage Image;
  TStaticText Title;
  TStaticText SubTitle;
};

class TInstallerForm : public TForm, public TProxyFieldAccess<TInstallerForm> {
 public:
  // How long "Próximo" on the proxy page waits for a proxy detection still
  // running before it goes on with the fields as they are.
  static constexpr int kProxyDetectionWaitSeconds = 30;
  // Page indexes, in their fixed order.
  enum TPage { pgWelcome = 0, pgProxy = 1, pgParams = 2, pgSummary = 3, pgProgress = 4, pgReport = 5 };

  TInstallerForm();
  ~TInstallerForm() override;

  // Events (see above).
  std::function<void()> OnShowReport;
  std::function<void()> OnShowSummary;
  std::function<void()> OnInstall;
  std::function<bool()> OnCheckLauncherVersion;
  std::function<void()> OnInstallScopeChange;
  // Set when the wizard closes itself: the close handler then does not ask.
  bool CloseWithoutAsking = false;
  // The pause after a successful installation, before the report page shows
  // (1000 ms). SleepMs by default; tests replace it.
  std::function<void(unsigned milliseconds)> Pause;

  // Accessors used by the installer (the proxy fields' come from TProxyFieldAccess).
  std::string GetInstallDir() const { return InstallDirEdit.Text(); }
  void SetInstallDir(const std::string& v) { InstallDirEdit.SetText(v); }
  bool IsCreateDesktopIcon() const { return CreateDesktopIconCheckBox.Checked(); }
  // Whom the installation is for: the group on the folder page is shown only
  // when the user may choose (`shown`); `currentUser` selects "only for me".
  void SetInstallScopeChoice(bool shown, bool currentUser);
  bool IsCurrentUserInstall() const { return CurrentUserRadioButton.Checked(); }
  // Copies the picture into WelcomeImage (null clears it).
  void SetWelcomePicture(const TPicture* picture) { WelcomeImage.SetPicture(picture); }
  void SetStatus(const std::string& text) { InstallProgressStateLabel.SetCaption(text); }
  void SetProgress(int value) { InstallProgressProgressBar.SetPosition(value); }
  // Appends a line, then scrolls to the last line.
  void AddProgressLine(const std::string& line);
  // Appends the lines, then scrolls to the last line (nothing for none).
  void AddProgressLines(const std::vector<std::string>& lines);
  void AddSummaryLine(const std::string& line);
  void AddReportLine(const std::string& line);
  // Appends every line of the progress memo to the report memo.
  void CopyProgressToReport();

  // Looks the system's proxy up away from the window's thread and fills the
  // proxy page in when it is known (proxy/proxyfieldsdetection.h).
  // "Próximo" on the proxy page waits for it. Call once the proxy fields
  // hold what to show meanwhile.
  void StartProxyDetection(TProxyDetector::TDetect detect);
  bool ProxyDetectionPending() const { return proxyDetection_ && proxyDetection_->Pending(); }

  // Internal operations, public for the tests.
  void UpdateButtons();
  bool ValidateInstallDir();
  bool ValidateFields();
  bool ConfirmLauncherVersion();
  void EnableFields();
  void DisableFields();
  void ClearFields();
  void SetVersionLabel();
  int PageIndex() const { return InstallerPageControl.ActivePageIndex(); }

  // Handlers, public so the tests can call them as the buttons do.
  void NextButtonClick();
  void PreviousButtonClick();
  void InstallButtonClick();
  void CancelButtonClick() { Close(); }
  void FinishButtonClick() { Close(); }
  void InstallDirButtonClick();

  // Components.
  TPageControl InstallerPageControl{this, "InstallerPageControl"};

  TTabSheet WelcomeTabSheet{&InstallerPageControl, "WelcomeTabSheet"};
  TImage WelcomeImage{&WelcomeTabSheet, "WelcomeImage"};
  TLabel WelcomeTitleLabel{&WelcomeTabSheet, "WelcomeTitleLabel"};
  TStaticText WelcomeMessageStaticText{&WelcomeTabSheet, "WelcomeMessageStaticText"};

  TTabSheet InstallProxyTabSheet{&InstallerPageControl, "InstallProxyTabSheet"};
  TWizardHeader InstallProxyHeader{&InstallProxyTabSheet, "InstallProxy", sproxytitle, sproxysubtitle};
  // Keyboard order: the four edits, then the choice.
  TProxyFields ProxyFields{&InstallProxyTabSheet, 0, 4};

  TTabSheet InstallParamsTabSheet{&InstallerPageControl, "InstallParamsTabSheet"};
  TWizardHeader InstallParamsHeader{&InstallParamsTabSheet, "InstallParams", sinstallparamstitle,
                                    sinstallparamssubtitle};
  TLabel InstallDirLabel{&InstallParamsTabSheet, "InstallDirLabel"};
  TEdit InstallDirEdit{&InstallParamsTabSheet, "InstallDirEdit"};
  TButton InstallDirButton{&InstallParamsTabSheet, "InstallDirButton"};
  TGroupBox AdditionalInstallParamsGroupBox{&InstallParamsTabSheet, "AdditionalInstallParamsGroupBox"};
  TCheckBox CreateDesktopIconCheckBox{&AdditionalInstallParamsGroupBox, "CreateDesktopIconCheckBox"};
  TGroupBox InstallScopeGroupBox{&InstallParamsTabSheet, "InstallScopeGroupBox"};
  TRadioButton AllUsersRadioButton{&InstallScopeGroupBox, "AllUsersRadioButton"};
  TRadioButton CurrentUserRadioButton{&InstallScopeGroupBox, "CurrentUserRadioButton"};

  TTabSheet InstallSummaryTabSheet{&InstallerPageControl, "InstallSummaryTabSheet"};
  TWizardHeader InstallSummaryHeader{&InstallSummaryTabSheet, "InstallSummary", ssummarytitle,
                                     ssummarysubtitle};
  TMemo InstallSummaryMemo{&InstallSummaryTabSheet, "InstallSummaryMemo"};

  TTabSheet InstallProgressTabSheet{&InstallerPageControl, "InstallProgressTabSheet"};
  TWizardHeader InstallProgressHeader{&InstallProgressTabSheet, "InstallProgress", sprogresstitle,
                                      sprogresssubtitle};
  TImage InternetImage{&InstallProgressTabSheet, "InternetImage"};
  TLabel InstallProgressStateLabel{&InstallProgressTabSheet, "InstallProgressStateLabel"};
  TProgressBar InstallProgressProgressBar{&InstallProgressTabSheet, "InstallProgressProgressBar"};
  TMemo InstallProgressMemo{&InstallProgressTabSheet, "InstallProgressMemo"};

  TTabSheet InstallReportTabSheet{&InstallerPageControl, "InstallReportTabSheet"};
  TWizardHeader InstallReportHeader{&InstallReportTabSheet, "InstallReport", sreporttitle,
                                    sreportsubtitle};
  TMemo InstallReportMemo{&InstallReportTabSheet, "InstallReportMemo"};

  TLabel LauncherVersionLabel{this, "LauncherVersionLabel"};
  TButton PreviousButton{this, "PreviousButton"};
  TButton NextButton{this, "NextButton"};
  TButton InstallButton{this, "InstallButton"};
  TButton CancelButton{this, "CancelButton"};
  TButton FinishButton{this, "FinishButton"};

 private:
  void FormCreate();
  void FormShow();
  void FormClose(TCloseAction& action);
  void SemProxyButtonClick() { DisableFields(); }
  void ManualProxyButtonClick() { EnableFields(); }
  void InstallSummaryTabSheetShow();
  void InstallReportTabSheetShow();
  void InstallSummaryMemoChange() {}
  void ShowPage(TPage page);

  // Last: destroyed first, so that its thread ends before the controls go.
  std::unique_ptr<TProxyFieldsDetection> proxyDetection_;
};

// The window while it exists (set by its constructor, cleared by its destructor).
extern TInstallerForm* InstallerForm;

}  // namespace kiv
