// Label and static text: STATIC windows holding the caption. A label is
// transparent (the parent's surface, pictures included, shows behind its
// text) and sizes itself to its text like an auto-sized label: a one-line
// label widens, a word-wrapped one grows downward. A static text keeps its
// bounds and paints its own colour.

#include <algorithm>

#include "gui/stdctrls.h"
#include "gui/win32/peer.h"
#include "platform/windows/wide.h"

namespace kiv::win32 {
namespace {

class TLabelPeer : public TWin32Peer {
 public:
  explicit TLabelPeer(TControl& control) : TWin32Peer(control) { CreateChild(L"STATIC", Style(), 0); }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::WordWrap:
        SetWindowLongPtrW(hwnd_, GWL_STYLE,
                          (GetWindowLongPtrW(hwnd_, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | Style());
        ApplyBounds();
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      case TChange::Text:
      case TChange::Font:
        TWin32Peer::Changed(what);
        ApplyBounds();
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      default:
        TWin32Peer::Changed(what);
        break;
    }
  }

  HBRUSH CtlColor(HDC dc) override {
    SetTextColor(dc, TextColor());
    if (IsLabel()) {
      // The text itself is drawn without a background box.
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, EffectiveBackground(*control_.Parent()));
      return ParentSurfaceBrush(dc);
    }
    const COLORREF color = EffectiveBackground(control_);
    SetBkColor(dc, color);
    if (!ownBrush_ || ownColor_ != color) {
      ownBrush_.Reset(CreateSolidBrush(color));
      ownColor_ = color;
    }
    return ownBrush_.Get();
  }

 protected:
  void ApplyBounds() override {
    if (!hwnd_) return;
    RECT r = ScaledBounds();
    if (IsLabel() && !control_.Text().empty()) {
      const std::wstring text = Widen(control_.Text());
      HDC dc = GetDC(hwnd_);
      {
        TSelectObject select(dc, font_.Get());
        const bool wrap = static_cast<const TLabel&>(control_).WordWrap();
        RECT measure{0, 0, wrap ? r.right - r.left : 0, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE));
        if (!wrap) r.right = std::max<LONG>(r.right, r.left + measure.right);
        r.bottom = std::max<LONG>(r.bottom, r.top + measure.bottom);
      }
      ReleaseDC(hwnd_, dc);
    }
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  bool IsLabel() const { return control_.Kind() == TControlKind::Label; }
  DWORD Style() const {
    DWORD style = SS_NOPREFIX;
    if (IsLabel() && !static_cast<const TLabel&>(control_).WordWrap()) return style | SS_LEFTNOWORDWRAP;
    return style | SS_LEFT;
  }

  COLORREF ownColor_ = 0;
};

}  // namespace

std::unique_ptr<TNativePeer> CreateLabelPeer(TControl& control) { return std::make_unique<TLabelPeer>(control); }

}  // namespace kiv::win32
