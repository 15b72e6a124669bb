#pragma once
// The button sets of the launcher's dialogs, and the dialogs that always come
// with the same title, icon and buttons. Captions come from the catalogue;
// the first button of a set is the default unless said otherwise.

#include <string>
#include <vector>

#include "gui/dialogs.h"

namespace kiv {

// Yes "Sim" (default), No "Não".
std::vector<TDialogButton> YesNoButtons();
// Yes "Sim" (default), No "Nao": the running-instance question.
std::vector<TDialogButton> YesNaoButtons();
// Retry "Sim" (default), Abort "Não": a yes/no question whose yes tries again.
std::vector<TDialogButton> RetryAsYesNoButtons();
// Retry "Tentar novamente" (default), Abort "Desistir".
std::vector<TDialogButton> RetryGiveUpButtons();
// Retry "Tentar novamente" (default), Ignore "Iniciar a versão atual": after
// an update that was undone, the release before it is whole and may start.
std::vector<TDialogButton> RetryStartCurrentButtons();
// One "OK" answering Cancel (default), so Escape and the close box also
// close a dialog that only informs.
std::vector<TDialogButton> CloseOkButton();
// One "OK" answering Ok (default).
std::vector<TDialogButton> OkButton();
// One "Ok" answering Ok, not default: the field warning.
std::vector<TDialogButton> WarningOkButton();

// "Confirmação", confirmation icon, YesNoButtons(); returns the answer
// (mrNone when closed without a button).
TModalResult AskConfirmation(const std::string& message);
// "Erro", error icon, the given buttons; returns the answer.
TModalResult AskAfterError(const std::string& message, const std::vector<TDialogButton>& buttons);
// An error that only informs: `title`, error icon, CloseOkButton().
void ShowError(const std::string& title, const std::string& message);

}  // namespace kiv
