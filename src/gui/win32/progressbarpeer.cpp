// Progress bar: the common controls' msctls_progress32.

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "gui/comctrls.h"
#include "gui/win32/peer.h"

namespace kiv::win32 {
namespace {

class TProgressBarPeer : public TWin32Peer {
 public:
  explicit TProgressBarPeer(TControl& control) : TWin32Peer(control) {
    CreateChild(PROGRESS_CLASSW, Bar().Smooth() ? PBS_SMOOTH : 0, 0);
    ApplyRange();
    ApplyPosition();
  }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::Range:
        ApplyRange();
        break;
      case TChange::Position:
        ApplyPosition();
        break;
      case TChange::Smooth: {
        LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
        style = Bar().Smooth() ? (style | PBS_SMOOTH) : (style & ~static_cast<LONG_PTR>(PBS_SMOOTH));
        SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      }
      case TChange::Text:
        break;  // a progress bar shows no text
      default:
        TWin32Peer::Changed(what);
        break;
    }
  }

 private:
  const TProgressBar& Bar() const { return static_cast<const TProgressBar&>(control_); }
  void ApplyRange() { SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(Bar().Min()), Bar().Max()); }
  void ApplyPosition() {
    // The themed bar glides towards a new position; going one past it and
    // back makes it show the value at once (the bar moves back instantly).
    const int position = Bar().Position();
    if (position < Bar().Max()) {
      SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
    } else {
      SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(Bar().Min()), Bar().Max() + 1);
      SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
      SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(Bar().Min()), Bar().Max());
    }
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
};

}  // namespace

std::unique_ptr<TNativePeer> CreateProgressBarPeer(TControl& control) {
  return std::make_unique<TProgressBarPeer>(control);
}

}  // namespace kiv::win32
