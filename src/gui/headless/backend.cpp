// The headless backend: no windows; peers only emulate the activation that
// Windows performs when a form is shown or a window over it goes away.

#include <deque>
#include <stdexcept>

#include "gui/headless/headless.h"
#include "gui/headless/state.h"

namespace kiv {
namespace headless {

TBackendState& BackendState() {
  // A function-local static: one shared state for the whole process, created on first use.
  static TBackendState state;
  return state;
}

void Fail(const std::string& message) {
  BackendState().Errors.push_back(message);
  // The error is recorded before throwing, so it stays visible even if the exception is caught.
  throw std::logic_error(message);
}

const std::vector<std::string>& Errors() { return BackendState().Errors; }

void ReactivateActiveForm() {
  TForm* form = Application().ActiveForm();
  if (form && form->IsShowing()) form->NativeActivated();
}

namespace {

class THeadlessPeer : public TNativePeer {
 public:
  explicit THeadlessPeer(TControl& control) : control_(control) {}
  void Changed(TChange what) override {
    // Counts every change per control and kind, including changes to controls that are not forms.
    ++BackendState().PeerChanges[{&control_, what}];
    if (control_.Kind() != TControlKind::Form || what != TChange::Visible) return;
    auto& form = static_cast<TForm&>(control_);
    // Showing a form activates it at once, as Windows does.
    if (form.Visible()) {
      form.NativeActivated();
    } else if (Application().ActiveForm() == &form) {
      // Windows activates another window; the main form here.
      TForm* main = Application().MainForm();
      // Only a showing main form other than the form being hidden is reactivated.
      if (main && main != &form && main->IsShowing()) main->NativeActivated();
    }
  }

 private:
  TControl& control_;
};

}  // namespace
}  // namespace headless

namespace backend {

std::unique_ptr<TNativePeer> CreatePeer(TControl& control) {
  return std::make_unique<headless::THeadlessPeer>(control);
}

void Initialize() {}

void ProcessMessages() {
  auto& st = headless::BackendState();
  ++st.ProcessMessagesCalls;
  // With no queued step it returns having done nothing; a null step is popped and skipped.
  if (st.PumpSteps.empty()) return;
  auto step = std::move(st.PumpSteps.front());
  st.PumpSteps.pop_front();
  if (step) step();
}

void HandleMessage() {
  auto& st = headless::BackendState();
  if (st.LoopSteps.empty()) {
    // With no step queued, a modal loop would spin forever, so it fails instead.
    headless::Fail("headless message loop: no queued step left, the window would wait forever");
  }
  auto step = std::move(st.LoopSteps.front());
  st.LoopSteps.pop_front();
  if (step) step();
}

// Nothing to wake: HandleMessage never blocks.
void WakeUp() {}

TSize ScreenSize() { return headless::BackendState().Screen; }

TSize NonClientSize(const TForm& form) {
  // Borderless forms have no frame, so outer size equals client size.
  if (form.BorderStyle() == TBorderStyle::bsNone) return {0, 0};
  return headless::kFrameSize;
}

}  // namespace backend
}  // namespace kiv
