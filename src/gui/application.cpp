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
  while (!terminated_ && !loopEnd_ && mainForm_) backend::HandleMessage();
  --runDepth_;
  loopEnd_ = false;
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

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
  if (activeForm_ == form) activeForm_ = nullptr;
  if (mainForm_ == form) {
    mainForm_ = nullptr;
    loopEnd_ = runDepth_ > 0;
  }
}

}  // namespace kiv
