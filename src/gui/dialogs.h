#pragma once
// The question dialog: the one way questions, warnings and errors are shown,
// plus the plain message box and the folder chooser. The backend linked into
// the executable (win32 or headless) implements these.

#include <string>
#include <vector>

namespace kiv {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Answer values of a dialog. mrNone means the dialog was closed (close box or
// Escape) without pressing a button.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7
};

struct TDialogButton {
  TModalResult Answer;
  std::string Caption;  // "&" marks the access letter
  bool IsDefault = false;
};

// Shows a modal dialog and returns the answer of the pressed button.
// The kind chooses the system icon. Escape and the close box give mrCancel
// when a button answers mrCancel, otherwise mrNone.
TModalResult QuestionDlg(const std::string& title, const std::string& message, TMsgDlgType kind,
                         const std::vector<TDialogButton>& buttons);

// A plain modal message box with a single OK button.
void ShowMessage(const std::string& text);

// The folder chooser: a modal "browse for folder" box starting at initialDir
// (may be empty). Returns true and sets chosen when the user picked a folder;
// returns false and leaves chosen untouched when the user cancelled.
bool SelectDirectory(const std::string& title, const std::string& initialDir, std::string& chosen);

}  // namespace kiv
