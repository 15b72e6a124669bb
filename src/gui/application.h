#pragma once
// The application object: one per process, reached through Application().
// It never shows a window by itself: the code that creates the main form
// shows it before calling Run.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "gui/form.h"

namespace kiv {

class TApplication {
 public:
  // Initialises the backend (common controls, DPI, the application icon
  // from the "MAINICON" resource). Call once before creating forms.
  void Initialize();

  // The main form: the first form created through CreateForm while there
  // is none. Cleared when that form is destroyed.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

  // Runs the message loop until the main form closes (a close that
  // proceeds) or Terminate is called. Returns at once when there is no main
  // form, when it is not showing, or after Terminate. May be called again
  // with a new main form.
  void Run();

  // Dispatches the pending messages and returns. Queued calls (below) do
  // not run here.
  void ProcessMessages();

  // Runs `call` from the loop of Run once the message being handled has been
  // handled: the loop runs queued calls, in order, before it waits for the
  // next message. So a handler that pumps messages (ProcessMessages) never
  // runs its own queued calls, and what a call shows is only there once the
  // handler has returned. `owner` names what the call uses:
  // RemoveAsyncCalls(owner) drops its calls unrun (a form does so when it is
  // destroyed).
  void QueueAsyncCall(const void* owner, std::function<void()> call);
  // From any thread (a worker handing its result to the window's thread):
  // `call` runs on the loop's thread from the next round of any loop, Run's
  // or a modal form's (a worker's result is not the handler's own work, and
  // a modal window may be waiting for it); a loop waiting for a message is
  // woken for it. RemoveAsyncCalls drops it too.
  void PostAsyncCall(const void* owner, std::function<void()> call);
  // Runs the calls posted so far; false when there were none. The loops,
  // and test backends standing in for them.
  bool RunPostedCalls();
  void RemoveAsyncCalls(const void* owner);
  // Runs the calls queued so far (not those they queue); false when there
  // were none. The loop of Run, and test backends standing in for it.
  bool RunAsyncCalls();

  // Ends every running loop (Run, ShowModal); later Run calls return at once.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // The primary screen's size in logical (96-DPI) pixels.
  int ScreenWidth() const;
  int ScreenHeight() const;

  // The form last activated (null when it was destroyed).
  TForm* ActiveForm() const { return activeForm_; }

  // Backend and TForm side.
  void FormActivated(TForm* form) { activeForm_ = form; }
  void FormClosed(TForm* form);
  void FormDestroyed(TForm* form);
  bool LoopEndRequested() const { return loopEnd_; }
  // Test backends only: a fresh start after Terminate.
  void ResetTerminated() { terminated_ = false; }

 private:
  struct TAsyncCall {
    std::uint64_t Number;
    const void* Owner;
    std::function<void()> Call;
  };
  std::deque<TAsyncCall> asyncCalls_;
  std::mutex postedMutex_;
  std::deque<std::pair<const void*, std::function<void()>>> posted_;  // under postedMutex_
  std::uint64_t nextAsyncCall_ = 0;
  TForm* mainForm_ = nullptr;
  TForm* activeForm_ = nullptr;
  bool terminated_ = false;
  bool loopEnd_ = false;
  int runDepth_ = 0;
};

TApplication& Application();

// The form-creation call: constructs a T, makes it the main form when there
// is none yet, then runs its OnCreate. The caller owns the form.
template <class T, class... Args>
std::unique_ptr<T> CreateForm(Args&&... args) {
  auto form = std::make_unique<T>(std::forward<Args>(args)...);
  if (!Application().MainForm()) Application().SetMainForm(form.get());
  form->DoCreate();
  return form;
}

}  // namespace kiv
