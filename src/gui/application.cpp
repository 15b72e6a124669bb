/*
 * Runs the message loop and two queues of deferred calls. asyncCalls_ is filled on the loop's
 * thread and numbered so that a round runs only calls queued before it. posted_ is filled from any
 * thread under postedMutex_ and drained one call at a time. runDepth_ and loopEnd_ let closing or
 * destroying the main form end a running loop, and FormDestroyed drops the form's pending calls.
 */
#include "gui/application.h"

#include "gui/backend.h"

namespace kiv {

TApplication& Application() {
  static TApplication application;
  return application;
}

void TApplication::Initialize() { backend::Initialize(); }

void TApplication::Run() {
  if (terminated_ || !mainForm_ || !mainForm_->Visible()) return;
  loopEnd_ = false;
  ++runDepth_;
  while (!terminated_ && !loopEnd_ && mainForm_) {
    // Deferred work runs before the next wait, and continue rechecks the end flags, since a call
    // may close the main form or call Terminate.
    if (RunPostedCalls() || RunAsyncCalls()) continue;
    backend::HandleMessage();
  }
  --runDepth_;
  loopEnd_ = false;
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void TApplication::QueueAsyncCall(const void* owner, std::function<void()> call) {
  asyncCalls_.push_back(TAsyncCall{nextAsyncCall_++, owner, std::move(call)});
}

void TApplication::PostAsyncCall(const void* owner, std::function<void()> call) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.emplace_back(owner, std::move(call));
  }
  backend::WakeUp();
}

bool TApplication::RunPostedCalls() {
  bool ran = false;
  // One at a time: a call may destroy the owner of the next (which then drops it).
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return ran;
      call = std::move(posted_.front().second);
      posted_.pop_front();
    }
    ran = true;
    if (call) call();
  }
}

void TApplication::RemoveAsyncCalls(const void* owner) {
  std::erase_if(asyncCalls_, [owner](const TAsyncCall& queued) { return queued.Owner == owner; });
  std::lock_guard lock(postedMutex_);
  std::erase_if(posted_, [owner](const auto& queued) { return queued.first == owner; });
}

bool TApplication::RunAsyncCalls() {
  if (asyncCalls_.empty()) return false;
  // One at a time from the front: a call may remove others (those of a form
  // it destroys) or queue more, which wait for the next round.
  const std::uint64_t end = nextAsyncCall_;
  while (!asyncCalls_.empty() && asyncCalls_.front().Number < end) {
    TAsyncCall queued = std::move(asyncCalls_.front());
    asyncCalls_.pop_front();
    if (queued.Call) queued.Call();
  }
  return true;
}

void TApplication::Terminate() {
  terminated_ = true;
  backend::WakeUp();
}

int TApplication::ScreenWidth() const { return backend::ScreenSize().Width; }

int TApplication::ScreenHeight() const { return backend::ScreenSize().Height; }

void TApplication::FormClosed(TForm* form) {
  if (form != mainForm_) return;
  if (runDepth_ > 0) {
    loopEnd_ = true;
    backend::WakeUp();
  }
}

void TApplication::FormDestroyed(TForm* form) {
  RemoveAsyncCalls(form);
  if (activeForm_ == form) activeForm_ = nullptr;
  if (mainForm_ == form) {
    mainForm_ = nullptr;
    // A running loop must end once it has no main form; with no loop running, the flag stays
    // false.
    loopEnd_ = runDepth_ > 0;
  }
}

}  // namespace kiv
