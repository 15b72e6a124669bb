// Containers: panel, group box, page control and its pages. Each is a child
// window of the backend's container class that paints its colour and the
// pictures placed on it, and passes its children's notifications to their
// peers. Pages have no tabs: the portable side shows only the active page.

#include <algorithm>

#include "gui/control.h"
#include "gui/win32/formpeer.h"
#include "gui/win32/peer.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv::win32 {

const wchar_t kFormClass[] = L"KivForm";
const wchar_t kContainerClass[] = L"KivContainer";

void SortChildren(const TControl& control, HWND frame) {
  const auto* parent = dynamic_cast<const TWinControl*>(&control);
  if (!parent) return;
  std::vector<TControl*> children = parent->Controls();
  std::stable_sort(children.begin(), children.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  HWND previous = HWND_TOP;
  for (TControl* child : children) {
    auto* peer = static_cast<TWin32Peer*>(child->Peer());
    if (!peer || !peer->Handle()) continue;
    SetWindowPos(peer->Handle(), previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = peer->Handle();
  }
  if (frame) SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

namespace {

class TContainerPeer : public TWin32Peer {
 public:
  explicit TContainerPeer(TControl& control) : TWin32Peer(control) {
    // A group box's frame is a transparent child covering it all: the group
    // box must paint under it (no WS_CLIPCHILDREN), or the area keeps
    // whatever was on screen before.
    CreateChild(kContainerClass, control.Kind() == TControlKind::GroupBox ? 0 : WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
    if (control.Kind() == TControlKind::GroupBox && hwnd_) {
      // The frame with the caption is a real group box, so its caption is
      // native window text; it stays below the controls it frames.
      frame_ = CreateWindowExW(0, L"BUTTON", Widen(control.Text()).c_str(),
                               WS_CHILD | WS_VISIBLE | BS_GROUPBOX | WS_CLIPSIBLINGS, 0, 0, S(control.Width()),
                               S(control.Height()), hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
      if (!frame_) RaiseLastOSError("Cannot create the frame of group box \"" + control.Name() + "\"");
      SendMessageW(frame_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
    }
  }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::TabOrder:
        SortChildren(control_, frame_);
        TWin32Peer::Changed(what);
        return;
      case TChange::Text:
        TWin32Peer::Changed(what);
        if (frame_) SetWindowTextW(frame_, Widen(control_.Text()).c_str());
        return;
      case TChange::Color:
        brush_.Reset();
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return;
      default:
        TWin32Peer::Changed(what);
        return;
    }
  }

  void ApplyBounds() override {
    TWin32Peer::ApplyBounds();
    if (frame_)
      SetWindowPos(frame_, nullptr, 0, 0, S(control_.Width()), S(control_.Height()), SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void ApplyDpi() override {
    TWin32Peer::ApplyDpi();
    if (frame_) SendMessageW(frame_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
  }

  HBRUSH BackgroundBrush() override {
    const COLORREF color = EffectiveBackground(control_);
    if (!brush_ || brushColor_ != color) {
      brush_.Reset(CreateSolidBrush(color));
      brushColor_ = color;
    }
    return brush_.Get();
  }

  void PaintBackground(HDC dc, const RECT& area) override {
    RECT fill{0, 0, area.right - area.left, area.bottom - area.top};
    FillRect(dc, &fill, BackgroundBrush());
    PaintPictures(control_, dc, area);
  }

  HBRUSH CtlColor(HDC dc) override {
    // The group box frame asks for its background like a static.
    SetBkColor(dc, EffectiveBackground(control_));
    SetTextColor(dc, TextColor());
    return BackgroundBrush();
  }

  HWND Frame() const { return frame_; }

 private:
  HWND frame_ = nullptr;
  TBrush brush_;
  COLORREF brushColor_ = 0;
};

LRESULT CALLBACK ContainerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWin32Peer* self = TWin32Peer::FromHandle(hwnd);
  if (self) {
    LRESULT result = 0;
    if (ContainerMessage(*self, message, wParam, lParam, result)) return result;
    if (message == WM_NCDESTROY) self->WindowDestroyed();
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TFormPeer*>(TWin32Peer::FromHandle(hwnd));
  if (self) return self->WindowProc(message, wParam, lParam);
  return DefDlgProcW(hwnd, message, wParam, lParam);
}

// A class left over from an earlier attempt that failed half-way is fine.
void Register(const WNDCLASSEXW& windowClass) {
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastOSError("Cannot register the window class \"" + Narrow(windowClass.lpszClassName) + "\"");
}

HICON g_icon = nullptr;
HICON g_smallIcon = nullptr;

}  // namespace

HICON ApplicationIcon(bool small) { return small ? g_smallIcon : g_icon; }

void RegisterClasses() {
  static bool done = false;
  if (done) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  g_icon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                         GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  g_smallIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));

  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.lpfnWndProc = FormProc;
  form.cbWndExtra = DLGWINDOWEXTRA;  // run by DefDlgProc
  form.hInstance = instance;
  form.hIcon = g_icon;
  form.hIconSm = g_smallIcon;
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormClass;
  Register(form);

  WNDCLASSEXW container{};
  container.cbSize = sizeof(container);
  container.lpfnWndProc = ContainerProc;
  container.hInstance = instance;
  container.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  container.lpszClassName = kContainerClass;
  Register(container);
  done = true;
}

bool ContainerMessage(TWin32Peer& self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      TWin32Peer* child = TWin32Peer::FromHandle(reinterpret_cast<HWND>(lParam));
      if (!child) return false;
      Guarded([&] { child->Command(HIWORD(wParam)); });
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      TWin32Peer* child = TWin32Peer::FromHandle(reinterpret_cast<HWND>(lParam));
      HBRUSH brush = child ? child->CtlColor(reinterpret_cast<HDC>(wParam)) : nullptr;
      if (!brush && !child && message != WM_CTLCOLOREDIT) brush = self.CtlColor(reinterpret_cast<HDC>(wParam));
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_ERASEBKGND:
      result = 1;  // WM_PAINT paints everything
      return true;
    case WM_CLOSE:
      // A multi-line EDIT sends WM_CLOSE to its parent on Escape; only the
      // form's own close request counts (handled by the form).
      if (self.Control().Kind() == TControlKind::Form) return false;
      result = 0;
      return true;
    case WM_NEXTDLGCTL:
    case DM_GETDEFID:
      // Asked of a container by an EDIT inside it: the form's dialog manager answers.
      if (self.Control().Kind() == TControlKind::Form) return false;
      result = SendMessageW(GetAncestor(self.Handle(), GA_ROOT), message, wParam, lParam);
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(self.Handle(), &ps);
      RECT client;
      GetClientRect(self.Handle(), &client);
      // Off-screen first: no flicker while a progress label over a picture repaints.
      const int width = std::max<int>(client.right, 1);
      const int height = std::max<int>(client.bottom, 1);
      TMemoryDC memory(CreateCompatibleDC(dc));
      TBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
      {
        TSelectObject select(memory.Get(), bitmap.Get());
        self.PaintBackground(memory.Get(), client);
        BitBlt(dc, 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
      }
      EndPaint(self.Handle(), &ps);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

std::unique_ptr<TNativePeer> CreateContainerPeer(TControl& control) {
  return std::make_unique<TContainerPeer>(control);
}

}  // namespace kiv::win32
