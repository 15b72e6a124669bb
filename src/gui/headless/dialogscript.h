#pragma once
// Test API of the headless backend for dialogs. No dialog is ever displayed:
// every call of QuestionDlg, ShowMessage and SelectDirectory is recorded and
// answered from a script the test prepares beforehand.
//
//   kiv::headless::ResetDialogs();                 // in SetUp: empty script and record
//   kiv::headless::QueueAnswer(kiv::mrNo);         // next question: the button answering No
//   kiv::headless::QueuePress("Sim");              // or: the button with this caption
//   ... run the code under test ...
//   auto& shown = kiv::headless::ShownDialogs();   // title, text, kind, buttons of each
//
// When the script is empty, a question is answered as Enter would answer it:
// with its default button, or mrNone when it has none. Scripting an answer or a
// caption that none of the dialog's buttons carries is a test error: the dialog
// throws std::logic_error and records it in headless::Errors() (headless.h),
// so the mistake cannot pass unnoticed even when a window's guard catches it.
// Everything here runs on the one GUI thread; nothing is synchronised.

#include <functional>
#include <string>
#include <vector>

#include "gui/dialogs.h"

namespace kiv::headless {

enum class TDialogKind { Question, Message, FolderChooser };

struct TShownDialog {
  TDialogKind Kind = TDialogKind::Question;
  std::string Title;  // empty for ShowMessage
  std::string Text;   // the message; the initial folder for the folder chooser
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  std::vector<TDialogButton> Buttons;  // ShowMessage records one button: mrOk "OK", default
  TModalResult Answer = mrNone;        // what the dialog returned
};

// Clears the script, the record and the handler.
void ResetDialogs();

// Script entries, consumed in order by questions and message boxes.
void QueueAnswer(TModalResult answer);        // press the button with this answer value
void QueuePress(const std::string& caption);  // press the button with this caption ("&" ignored)
void QueueCloseBox();                         // close with the close box / Escape

// Answers for the folder chooser, consumed in order by SelectDirectory.
void QueueFolder(const std::string& folder);  // the user picks this folder
void QueueFolderCancel();                     // the user cancels

// Optional: called for each question or message box after the script is
// exhausted, instead of the default-button rule. Lets a test act while the
// dialog is "open" (e.g. check a window's state) and decide the answer.
void SetDialogHandler(std::function<TModalResult(const TShownDialog&)> handler);

// Every dialog shown since the last ResetDialogs, in order.
const std::vector<TShownDialog>& ShownDialogs();

// Number of script entries not consumed yet (questions and folders).
std::size_t PendingAnswers();

// The caption with its "&" access markers removed ("&&" stays one "&").
std::string StripAccel(const std::string& caption);

}  // namespace kiv::headless
