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
    if (RunAsyncCalls()) continue;
    backend::HandleMessage();
  }
  --runDepth_;
  loopEnd_ = false;
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void TApplication::QueueAsyncCall(const void* owner, std::function<void()> call) {
  asyncCalls_.push_back(TAsyncCall{nextAsyncCall_++, owner, std::move(call)});
}

void TApplication::RemoveAsyncCalls(const void* owner) {
  std::erase_if(asyncCalls_, [owner](const TAsyncCall& queued) { return queued.Owner == owner; });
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
    loopEnd_ = runDepth_ > 0;
  }
}

}  // namespace kiv
