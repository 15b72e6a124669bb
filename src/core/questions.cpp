/*
 * Builds the launcher's dialog button sets, each a list of result, catalogue caption and default
 * flag, and wraps QuestionDlg with the fixed titles, icons and button sets of its common
 * questions.
 */
#include "core/questions.h"

#include "core/resources.h"

namespace kiv {

std::vector<TDialogButton> YesNoButtons() { return {{mrYes, syesbutton, true}, {mrNo, snobutton, false}}; }

std::vector<TDialogButton> YesNaoButtons() { return {{mrYes, syesbutton, true}, {mrNo, snobuttonplain, false}}; }

std::vector<TDialogButton> RetryAsYesNoButtons() { return {{mrRetry, syesbutton, true}, {mrAbort, snobutton, false}}; }

std::vector<TDialogButton> RetryGiveUpButtons() {
  return {{mrRetry, sretrybutton, true}, {mrAbort, sgiveupbutton, false}};
}

std::vector<TDialogButton> RetryStartCurrentButtons() {
  return {{mrRetry, sretrybutton, true}, {mrIgnore, sstartcurrentbutton, false}};
}

std::vector<TDialogButton> CloseOkButton() { return {{mrCancel, sokbutton, true}}; }

std::vector<TDialogButton> OkButton() { return {{mrOk, sokbutton, true}}; }

// The false flag leaves this set without a default button; every other set here marks its first
// button true.
std::vector<TDialogButton> WarningOkButton() { return {{mrOk, sokbuttonwarning, false}}; }

TModalResult AskConfirmation(const std::string& message) {
  return QuestionDlg(sconfirmationtitle, message, TMsgDlgType::mtConfirmation, YesNoButtons());
}

TModalResult AskAfterError(const std::string& message, const std::vector<TDialogButton>& buttons) {
  return QuestionDlg(serrortitle, message, TMsgDlgType::mtError, buttons);
}

void ShowError(const std::string& title, const std::string& message) {
  // The answer is dropped: with one button, every way of closing the dialog ends it the same.
  QuestionDlg(title, message, TMsgDlgType::mtError, CloseOkButton());
}

}  // namespace kiv
