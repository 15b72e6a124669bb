#pragma once
// Test API of the headless backend: drives windows the way a user would,
// without a display. Every action checks what a user could do and throws
// std::logic_error otherwise (clicking a hidden or disabled button, typing
// into a disabled edit...), so a test cannot pass by doing the impossible.
// Dialogs are scripted through dialogscript.h.
//
// Message loops: TApplication::Run and TForm::ShowModal run queued loop
// steps (QueueLoopStep), one per loop iteration, until their end condition
// holds. A loop that would wait with no step left throws std::logic_error
// (a real program would wait for the user forever).
//
// Activation: showing a form activates it at once (OnActivate), and every
// dialog re-activates the active form when it closes, as Windows does.

#include <functional>
#include <string>
#include <vector>

#include "gui/application.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/form.h"
#include "gui/headless/dialogscript.h"
#include "gui/stdctrls.h"

namespace kiv::headless {

// Clears the dialog script and record, the loop steps and the screen size
// (back to 1280 x 1024); the application's Terminated flag is cleared.
void Reset();

// The screen size reported to the toolkit (logical pixels).
void SetScreenSize(int width, int height);

// Frame size the headless backend reports for forms with a border
// (TForm::Width - ClientWidth, Height - ClientHeight): 16 x 39.
inline constexpr TSize kFrameSize{16, 39};

// Mouse click on a button, radio button or check box. Throws when the control
// is not showing or not enabled.
void Click(TButton& button);
void Click(TRadioButton& radio);
void Click(TCheckBox& box);

// Types characters (UTF-8) at the caret, one key at a time: OnKeyPress,
// then NumbersOnly, then MaxLength, as a real edit does; "\b" is backspace.
// The caret is at the end of the text unless a selection was set, which the
// first typed key replaces. The edit gets the focus first.
void Type(TEdit& edit, const std::string& keys);
// Pastes text over the selection / at the caret: no OnKeyPress, no
// NumbersOnly, cut at MaxLength; one OnChange.
void Paste(TEdit& edit, const std::string& text);
// Types into a memo (not read-only); "\n" is Enter, which inserts a line
// break only when WantReturns, else presses the form's default button.
void Type(TMemo& memo, const std::string& keys);

// The close box of the title bar (also Alt+F4). Throws when the form is not
// showing or has no system menu.
void ClickCloseBox(TForm& form);

// Enter: presses the focused button, or else the form's default button
// (nothing when there is none).
void PressEnter(TForm& form);

// Every misuse of the test API since Reset (each also threw
// std::logic_error). Check it is empty at the end of a test: a window's
// error guard may have caught the exception.
const std::vector<std::string>& Errors();

// Adds a step for the next iteration of a message loop.
void QueueLoopStep(std::function<void()> step);
std::size_t PendingLoopSteps();

// Adds a step for the next TApplication::ProcessMessages call: what the user
// does while a window busy with long work (a download, a wait) keeps
// processing its messages, e.g. pressing its close box.
void QueuePumpStep(std::function<void()> step);

// Counts of ProcessMessages calls since Reset (lets tests see that a window
// kept processing messages during long work).
std::size_t ProcessMessagesCount();

// How often the portable side told the control's peer that `what` changed
// since Reset: what a real window would have redrawn (a label's text, a bar's
// position). Counts only controls whose form was shown.
std::size_t PeerChanges(const TControl& control, TChange what);

}  // namespace kiv::headless
