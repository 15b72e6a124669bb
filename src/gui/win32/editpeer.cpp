// Edit and memo: EDIT windows. Typed characters go through the control's
// OnKeyPress first (it may discard them), then through the native rules
// (ES_NUMBER, the length limit), as in the headless backend. Pasting
// (Ctrl+V, the context menu) and clipboard keys bypass OnKeyPress; the
// length limit still applies to pasted text.

#include <algorithm>
#include <climits>

#include "gui/form.h"
#include "gui/stdctrls.h"
#include "gui/textutil.h"
#include "gui/win32/formpeer.h"
#include "gui/win32/peer.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv::win32 {
namespace {

// The name of the window property that keeps the EDIT class's own procedure. SubclassProc and the
// filters use it to pass messages on.
const wchar_t kOriginalProc[] = L"KivEditProc";

// A UTF-16 offset in text for a code-point offset, and back.
int Utf16Offset(const std::wstring& text, int codePoints) {
  int units = 0;
  for (int n = 0; n < codePoints && units < static_cast<int>(text.size()); ++n) {
    // A high surrogate advances two units for one code point. Example: for a surrogate pair
    // followed by 'a', code-point offset 1 gives unit 2, and offset 5 stops at the text's 3 units.
    units += (text[static_cast<size_t>(units)] >= 0xD800 && text[static_cast<size_t>(units)] <= 0xDBFF) ? 2 : 1;
  }
  return std::min(units, static_cast<int>(text.size()));
}

int CodePointOffset(const std::wstring& text, int units) {
  int points = 0;
  for (int i = 0; i < units && i < static_cast<int>(text.size()); ++i) {
    // Every unit except a low surrogate starts a code point, so a pair counts once.
    if (text[static_cast<size_t>(i)] < 0xDC00 || text[static_cast<size_t>(i)] > 0xDFFF) ++points;
  }
  return points;
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // One extra unit leaves room for the terminating null that GetWindowTextW writes. The string is
  // then cut to the count it reports, or to zero on failure.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

class TEditPeerBase : public TWin32Peer {
 public:
  using TWin32Peer::TWin32Peer;

  // The window procedure placed in front of the EDIT class's own.
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Read before any filtering, because the WM_NCDESTROY branch removes the property but still
    // needs the procedure to forward that last message.
    auto original = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOriginalProc));
    auto* self = static_cast<TEditPeerBase*>(TWin32Peer::FromHandle(hwnd));
    if (self) {
      LRESULT result = 0;
      if (self->Filter(message, wParam, lParam, result)) return result;
    }
    // On destruction the EDIT's own procedure is put back and the property removed before the
    // message is forwarded, and the peer is told that its window is gone.
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      RemovePropW(hwnd, kOriginalProc);
      if (self) self->WindowDestroyed();
    }
    return CallWindowProcW(original, hwnd, message, wParam, lParam);
  }

 protected:
  void Subclass() {
    if (!hwnd_) return;
    // Without the saved procedure the subclass could not pass messages on.
    if (!SetPropW(hwnd_, kOriginalProc, reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd_, GWLP_WNDPROC))))
      RaiseLastOSError("Cannot subclass the edit control \"" + control_.Name() + "\"");
    // Installed only after the old procedure is stored, so SubclassProc finds it from the first
    // message on.
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
  }

  // Returns true when the message is handled and result holds the reply; false lets the message
  // reach the EDIT class.
  virtual bool Filter(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }

  void SetStyleBit(DWORD bit, bool on) {
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = on ? (style | static_cast<LONG_PTR>(bit)) : (style & ~static_cast<LONG_PTR>(bit));
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
  }

  void FocusGained() {
    if (TForm* form = control_.ParentForm()) form->NativeFocusChanged(&control_);
  }
};

class TEditPeer : public TEditPeerBase {
 public:
  explicit TEditPeer(TControl& control) : TEditPeerBase(control) {
    DWORD style = ES_AUTOHSCROLL;
    // These styles are fixed before the window exists, and later changes arrive through Changed.
    if (Edit().NumbersOnly()) style |= ES_NUMBER;
    if (Edit().PasswordChar() != 0) style |= ES_PASSWORD;
    if (Edit().ReadOnly()) style |= ES_READONLY;
    CreateChild(L"EDIT", style, WS_EX_CLIENTEDGE);
    Subclass();
    ApplyMaxLength();
    ApplyPasswordChar();
  }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::MaxLength:
        ApplyMaxLength();
        break;
      case TChange::NumbersOnly:
        SetStyleBit(ES_NUMBER, Edit().NumbersOnly());
        break;
      case TChange::PasswordChar:
        ApplyPasswordChar();
        InvalidateRect(hwnd_, nullptr, TRUE);
        break;
      case TChange::ReadOnly:
        SendMessageW(hwnd_, EM_SETREADONLY, Edit().ReadOnly(), 0);
        break;
      case TChange::Selection: {
        const std::wstring text = WindowText(hwnd_);
        // The portable side counts in code points, while the EDIT counts UTF-16 units.
        const int start = Utf16Offset(text, Edit().SelStart());
        const int end = Utf16Offset(text, Edit().SelStart() + Edit().SelLength());
        SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), end);
        break;
      }
      case TChange::Text:
        // The caret goes where the portable side put it (after the text).
        pushing_ = true;
        ApplyText();
        pushing_ = false;
        Changed(TChange::Selection);
        break;
      default:
        TEditPeerBase::Changed(what);
        break;
    }
  }

  void Command(WORD code) override {
    if (code == EN_SETFOCUS) {
      FocusGained();
    } else if (code == EN_CHANGE && !pushing_) {
      const std::wstring text = WindowText(hwnd_);
      DWORD start = 0, end = 0;
      SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      const int from = CodePointOffset(text, static_cast<int>(start));
      Edit().NativeSelectionChanged(from, CodePointOffset(text, static_cast<int>(end)) - from);
      Edit().NativeTextChanged(Narrow(text));
    }
  }

 protected:
  bool Filter(UINT message, WPARAM wParam, LPARAM, LRESULT& result) override {
    if (message != WM_CHAR) return false;
    char32_t key = static_cast<char32_t>(wParam);
    // Control characters other than backspace are keyboard commands
    // (Ctrl+V pastes, Ctrl+C copies...), not typed characters.
    if (key < 0x20 && key != 8) return false;
    if (key == 0x7F) return false;
    if (key >= 0xD800 && key <= 0xDBFF) {  // first half of a pair: wait for the second
      pendingHigh_ = static_cast<wchar_t>(key);
      result = 0;
      return true;
    }
    if (key >= 0xDC00 && key <= 0xDFFF && pendingHigh_) {
      // Example: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      key = 0x10000 + ((static_cast<char32_t>(pendingHigh_) - 0xD800) << 10) + (key - 0xDC00);
    }
    // Cleared here so that a later low surrogate is never joined to an older high one.
    pendingHigh_ = 0;
    char32_t allowed = 0;
    // allowed starts at 0, so the key is discarded unless NativeKeyPress returns a character.
    Guarded([&] { allowed = Edit().NativeKeyPress(key); });
    result = 0;
    if (allowed == 0) return true;                               // discarded by OnKeyPress
    // The comparison is with the raw unit, so an accepted character made from a pair differs from
    // it and is re-sent below rather than passed on.
    if (allowed == static_cast<char32_t>(wParam)) return false;  // unchanged: the edit takes it
    // The replacement is converted to UTF-16, and each unit goes straight to the EDIT class's
    // procedure. That path skips this filter, so OnKeyPress does not run a second time.
    const std::wstring units = Widen(gui::EncodeUtf8(std::u32string(1, allowed)));
    for (wchar_t unit : units)
      CallWindowProcW(reinterpret_cast<WNDPROC>(GetPropW(hwnd_, kOriginalProc)), hwnd_, WM_CHAR, unit, 0);
    return true;
  }

 private:
  TEdit& Edit() const { return static_cast<TEdit&>(control_); }
  void ApplyMaxLength() { SendMessageW(hwnd_, EM_LIMITTEXT, static_cast<WPARAM>(Edit().MaxLength()), 0); }
  void ApplyPasswordChar() {
    const char32_t c = Edit().PasswordChar();
    // EM_SETPASSWORDCHAR takes one UTF-16 unit, so a character above 0xFFFF shows as an asterisk.
    SendMessageW(hwnd_, EM_SETPASSWORDCHAR, c <= 0xFFFF ? static_cast<WPARAM>(c) : L'*', 0);
  }

  // The high surrogate waiting for its low half, or 0 when none is waiting.
  wchar_t pendingHigh_ = 0;
  bool pushing_ = false;
};

class TMemoPeer : public TEditPeerBase {
 public:
  explicit TMemoPeer(TControl& control) : TEditPeerBase(control) {
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ScrollStyle();
    if (Memo().WantReturns()) style |= ES_WANTRETURN;
    if (Memo().ReadOnly()) style |= ES_READONLY;
    // Horizontal auto-scroll is on when lines do not wrap or when both scroll bars are asked for.
    if (!Memo().WordWrap() || Memo().ScrollBars() == TScrollStyle::ssAutoBoth) style |= ES_AUTOHSCROLL;
    CreateChild(L"EDIT", style, WS_EX_CLIENTEDGE);
    Subclass();
    SendMessageW(hwnd_, EM_LIMITTEXT, 0, 0);  // no 32 KB cap on long progress logs
  }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::Lines:
        ApplyText();
        break;
      case TChange::LineAdded: {
        const auto& lines = Memo().Lines();
        // LastAdded is capped at the line count, so the loop never starts before the first line.
        const std::size_t added = std::min(Memo().LastAdded(), lines.size());
        std::string text;
        for (std::size_t i = lines.size() - added; i < lines.size(); ++i) {
          // Each added line except the memo's very first is preceded by CR LF, so the tail
          // continues the existing text.
          if (i > 0) text += "\r\n";
          text += lines[i];
        }
        const std::wstring tail = Widen(text);
        const int end = GetWindowTextLengthW(hwnd_);
        // The caret goes to the end, and the tail replaces the empty selection there. This appends
        // without resetting the whole text.
        SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(tail.c_str()));
        break;
      }
      case TChange::ReadOnly:
        SendMessageW(hwnd_, EM_SETREADONLY, Memo().ReadOnly(), 0);
        break;
      case TChange::WantReturns:
        SetStyleBit(ES_WANTRETURN, Memo().WantReturns());
        break;
      case TChange::ScrollBars:
        // Both scroll bits are cleared before the wanted ones are set, and SWP_FRAMECHANGED makes
        // the window apply the new frame.
        SetStyleBit(WS_VSCROLL | WS_HSCROLL, false);
        SetStyleBit(ScrollStyle(), true);
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        break;
      case TChange::ScrollPos: {
        // A position at or above INT_MAX / 2 means the bottom of the text. Otherwise the memo
        // scrolls by the difference from the first visible line; for example, a first line of 10
        // and a wanted position of 4 scroll by -6.
        if (Memo().VertScrollPos() >= INT_MAX / 2) {
          SendMessageW(hwnd_, WM_VSCROLL, SB_BOTTOM, 0);
        } else {
          const auto first = static_cast<int>(SendMessageW(hwnd_, EM_GETFIRSTVISIBLELINE, 0, 0));
          SendMessageW(hwnd_, EM_LINESCROLL, 0, Memo().VertScrollPos() - first);
        }
        break;
      }
      default:
        TEditPeerBase::Changed(what);
        break;
    }
  }

  void Command(WORD code) override {
    if (code == EN_SETFOCUS) {
      FocusGained();
    } else if (code == EN_CHANGE) {
      Memo().NativeTextChanged(Narrow(WindowText(hwnd_)));
    }
  }

 protected:
  bool Filter(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
    if (message != WM_GETDLGCODE) return false;
    // The EDIT class's own answer is taken first and then narrowed.
    result = CallWindowProcW(reinterpret_cast<WNDPROC>(GetPropW(hwnd_, kOriginalProc)), hwnd_, message, wParam, lParam);
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Getting the focus does not select the whole text of a memo (the
    // dialog manager would, as for a one-line edit).
    result &= ~static_cast<LRESULT>(DLGC_HASSETSEL);
    // Without WantReturns, Enter belongs to the form's default button.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && !Memo().WantReturns())
      result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    // Always reported as handled, because the original procedure has already answered.
    return true;
  }

 private:
  TMemo& Memo() const { return static_cast<TMemo&>(control_); }
  DWORD ScrollStyle() const {
    switch (Memo().ScrollBars()) {
      case TScrollStyle::ssAutoVertical:
        return WS_VSCROLL;
      case TScrollStyle::ssAutoBoth:
        return WS_VSCROLL | WS_HSCROLL;
      case TScrollStyle::ssNone:
        break;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<TNativePeer> CreateEditPeer(TControl& control) { return std::make_unique<TEditPeer>(control); }
std::unique_ptr<TNativePeer> CreateMemoPeer(TControl& control) { return std::make_unique<TMemoPeer>(control); }

}  // namespace kiv::win32
