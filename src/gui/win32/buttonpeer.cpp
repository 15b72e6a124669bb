// Push button, radio button and check box: BUTTON windows with the caption
// ("&" underlines the access letter). Radio buttons and check boxes are not
// automatic: a click goes to the portable side, which sets the checked
// state (and clears the other radio buttons of the group) and tells the
// peers.

#include "gui/stdctrls.h"
#include "gui/win32/formpeer.h"
#include "gui/win32/peer.h"

namespace kiv::win32 {
namespace {

class TButtonPeer : public TWin32Peer {
 public:
  explicit TButtonPeer(TControl& control) : TWin32Peer(control) {
    DWORD style = BS_NOTIFY;
    switch (control.Kind()) {
      case TControlKind::RadioButton:
        style |= BS_RADIOBUTTON;
        break;
      case TControlKind::CheckBox:
        style |= BS_CHECKBOX;
        break;
      default:
        style |= BS_PUSHBUTTON;
        break;
    }
    CreateChild(L"BUTTON", style, 0);
    if (control.Kind() != TControlKind::Button) ApplyChecked();
    if (TFormPeer* form = FormPeer()) form->UpdateDefaultButton();
  }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::Checked:
        ApplyChecked();
        break;
      case TChange::Default:
        if (TFormPeer* form = FormPeer()) form->UpdateDefaultButton();
        break;
      default:
        TWin32Peer::Changed(what);
        break;
    }
  }

  void Command(WORD code) override {
    switch (code) {
      case BN_CLICKED:
        switch (control_.Kind()) {
          case TControlKind::RadioButton:
            static_cast<TRadioButton&>(control_).NativeClick();
            break;
          case TControlKind::CheckBox:
            static_cast<TCheckBox&>(control_).NativeClick();
            break;
          default:
            static_cast<TButton&>(control_).NativeClick();
            break;
        }
        break;
      case BN_SETFOCUS:
        if (TForm* form = control_.ParentForm()) form->NativeFocusChanged(&control_);
        break;
      default:
        break;
    }
  }

  HBRUSH CtlColor(HDC dc) override {
    SetTextColor(dc, TextColor());
    SetBkColor(dc, EffectiveBackground(*control_.Parent()));
    return ParentSurfaceBrush(dc);
  }

 private:
  void ApplyChecked() {
    const bool checked = static_cast<const TButtonControl&>(control_).Checked();
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
};

}  // namespace

std::unique_ptr<TNativePeer> CreateButtonPeer(TControl& control) { return std::make_unique<TButtonPeer>(control); }

}  // namespace kiv::win32
