// The Win32 backend's entry points (gui/backend.h): start-up, the message
// loop steps, screen metrics and the peer factory.

#include <windows.h>
// after windows.h
#include <commctrl.h>

#include "gui/backend.h"
#include "gui/form.h"
#include "gui/win32/dpi.h"
#include "gui/win32/formpeer.h"
#include "gui/win32/peer.h"

namespace kiv {
namespace win32 {

DWORD FormStyle(const TForm& form);
DWORD FormExStyle(const TForm& form);
UINT ScreenDpi();

namespace {

// The dialog manager of our form under the message's window handles the
// keyboard (Tab, Enter, access letters); everything else is dispatched.
void Dispatch(MSG& msg) {
  if (msg.hwnd) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    TWin32Peer* peer = TWin32Peer::FromHandle(root);
    if (peer && peer->Control().Kind() == TControlKind::Form && IsDialogMessageW(root, &msg)) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

void DeclareDpiAwareness() {
  // The manifest declares it; this covers programs built without it.
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto setContext = user32 ? reinterpret_cast<SetContextFn>(
                                 reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                           : nullptr;
  if (setContext) setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per monitor, version 2
}

}  // namespace
}  // namespace win32

namespace backend {

std::unique_ptr<TNativePeer> CreatePeer(TControl& control) {
  switch (control.Kind()) {
    case TControlKind::Form:
      return win32::CreateFormPeer(control);
    case TControlKind::Panel:
    case TControlKind::GroupBox:
    case TControlKind::PageControl:
    case TControlKind::TabSheet:
      return win32::CreateContainerPeer(control);
    case TControlKind::Label:
    case TControlKind::StaticText:
      return win32::CreateLabelPeer(control);
    case TControlKind::Edit:
      return win32::CreateEditPeer(control);
    case TControlKind::Memo:
      return win32::CreateMemoPeer(control);
    case TControlKind::Button:
    case TControlKind::RadioButton:
    case TControlKind::CheckBox:
      return win32::CreateButtonPeer(control);
    case TControlKind::ProgressBar:
      return win32::CreateProgressBarPeer(control);
    case TControlKind::Image:
      return win32::CreateImagePeer(control);
  }
  return nullptr;
}

// The thread whose loops WakeUp wakes: the one that initialised the toolkit.
static DWORD LoopThread() {
  static const DWORD thread = GetCurrentThreadId();
  return thread;
}

void Initialize() {
  LoopThread();  // this one
  win32::DeclareDpiAwareness();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);
  win32::RegisterClasses();
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that owns it
      break;
    }
    win32::Dispatch(msg);
  }
  win32::RethrowKept();
}

void HandleMessage() {
  win32::RethrowKept();
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got > 0) win32::Dispatch(msg);
  if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
  win32::RethrowKept();
}

void WakeUp() { PostThreadMessageW(LoopThread(), WM_NULL, 0, 0); }

TSize ScreenSize() {
  const int dpi = static_cast<int>(win32::ScreenDpi());
  return TSize{MulDiv(GetSystemMetrics(SM_CXSCREEN), win32::kDesignDpi, dpi),
               MulDiv(GetSystemMetrics(SM_CYSCREEN), win32::kDesignDpi, dpi)};
}

TSize NonClientSize(const TForm& form) {
  if (form.BorderStyle() == TBorderStyle::bsNone) return {0, 0};
  const SIZE outer =
      win32::WindowSizeForClient(100, 100, win32::FormStyle(form), win32::FormExStyle(form), win32::kDesignDpi);
  return TSize{outer.cx - 100, outer.cy - 100};
}

}  // namespace backend
}  // namespace kiv
