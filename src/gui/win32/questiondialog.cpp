// QuestionDlg on Windows: a dialog of our own (not MessageBox, which cannot
// carry custom captions), laid out at run time for the message and the DPI.
// White message area with the kind's system icon, grey footer with the buttons
// right-aligned in the given order. The dialog manager provides Tab, Enter
// (default button), Escape and the access letters of the captions.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/dialogs.h"
#include "gui/win32/dialogowner.h"
#include "gui/win32/dpi.h"
#include "gui/win32/gdiobject.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

using win32::Scale;

constexpr int kFirstButtonId = 100;
constexpr int kMessageId = 90;

struct TQuestion {
  std::wstring Title;
  std::wstring Message;
  TMsgDlgType Kind;
  const std::vector<TDialogButton>* Buttons;
  std::vector<int> Ids;  // control id of each button
  TModalResult Result = mrNone;
  win32::TFont Font;
  win32::TOwnedIcon OwnedIcon;
  HICON Icon = nullptr;
  int IconSize = 32;
  POINT IconAt{};
  int FooterTop = 0;
  DWORD CreateError = 0;  // set when a control of the dialog could not be created
};

LPCWSTR SystemIconName(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning:
      return IDI_WARNING;
    case TMsgDlgType::mtError:
      return IDI_ERROR;
    case TMsgDlgType::mtInformation:
      return IDI_INFORMATION;
    case TMsgDlgType::mtConfirmation:
      return IDI_QUESTION;
  }
  return IDI_INFORMATION;
}

UINT BeepFor(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning:
      return MB_ICONWARNING;
    case TMsgDlgType::mtError:
      return MB_ICONERROR;
    case TMsgDlgType::mtInformation:
      return MB_ICONINFORMATION;
    case TMsgDlgType::mtConfirmation:
      return MB_ICONQUESTION;
  }
  return MB_OK;
}

// The system icon at the wanted size: LoadIconWithScaleDown (common controls
// 6) draws it sharp at high DPI; LoadIconW's shared 32-pixel icon otherwise.
void LoadKindIcon(TQuestion& q, int size) {
  using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  if (!comctl) comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto scaleDown = comctl ? reinterpret_cast<LoadIconWithScaleDownFn>(
                                reinterpret_cast<void*>(GetProcAddress(comctl, "LoadIconWithScaleDown")))
                          : nullptr;
  HICON icon = nullptr;
  if (scaleDown && SUCCEEDED(scaleDown(nullptr, SystemIconName(q.Kind), size, size, &icon)) && icon) {
    q.OwnedIcon.Reset(icon);
    q.Icon = icon;
    q.IconSize = size;
    return;
  }
  q.Icon = LoadIconW(nullptr, SystemIconName(q.Kind));
  q.IconSize = size;
}

SIZE MeasureText(HDC dc, const std::wstring& text, int maxWidth, UINT format) {
  RECT rect{0, 0, maxWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// False (with q.CreateError set) when a control could not be created.
bool LayOut(HWND dlg, TQuestion& q) {
  const UINT dpi = win32::DpiOf(dlg);
  LOGFONTW logFont = win32::UiFont(dpi);
  q.Font.Reset(CreateFontIndirectW(&logFont));
  LoadKindIcon(q, win32::SystemMetric(SM_CXICON, dpi));

  const int margin = Scale(20, dpi);
  const int gap = Scale(14, dpi);
  const int buttonHeight = Scale(26, dpi);
  const int buttonMinWidth = Scale(88, dpi);
  const int buttonGap = Scale(8, dpi);
  const int footerPad = Scale(11, dpi);
  const int maxTextWidth = Scale(440, dpi);

  win32::TWindowDC dc(dlg);
  win32::TSelectObject useFont(dc.Get(), q.Font.Get());
  SIZE text = MeasureText(dc.Get(), q.Message.empty() ? std::wstring(L" ") : q.Message, maxTextWidth,
                          DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT);
  text.cx += Scale(2, dpi);  // rounding room: the static must not wrap differently

  const auto& buttons = *q.Buttons;
  std::vector<int> widths;
  int buttonsWidth = 0;
  for (const auto& button : buttons) {
    const SIZE caption = MeasureText(dc.Get(), Widen(button.Caption), 10000, DT_SINGLELINE);
    const int width = std::max(buttonMinWidth, static_cast<int>(caption.cx) + Scale(24, dpi));
    widths.push_back(width);
    buttonsWidth += width;
  }
  if (!buttons.empty()) buttonsWidth += buttonGap * static_cast<int>(buttons.size() - 1);

  const int contentWidth = margin + q.IconSize + gap + text.cx + margin;
  const int clientWidth = std::max({contentWidth, buttonsWidth + 2 * Scale(12, dpi), Scale(300, dpi)});
  const int contentHeight = std::max<int>(q.IconSize, text.cy);
  q.IconAt = POINT{margin, margin};
  const int textTop = margin + (contentHeight - text.cy) / 2;
  q.FooterTop = margin + contentHeight + margin;
  const int clientHeight = q.FooterTop + (buttons.empty() ? 0 : footerPad + buttonHeight + footerPad);

  HWND message = CreateWindowExW(0, L"STATIC", q.Message.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                 margin + q.IconSize + gap, textTop, text.cx, text.cy, dlg,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMessageId)), nullptr, nullptr);
  if (!message) {
    q.CreateError = GetLastError();
    return false;
  }
  SendMessageW(message, WM_SETFONT, reinterpret_cast<WPARAM>(q.Font.Get()), FALSE);

  // With no button marked, the first one takes the focus and so acts as the default.
  int defaultIndex = 0;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].IsDefault) {
      defaultIndex = static_cast<int>(i);
      break;
    }

  int x = clientWidth - Scale(12, dpi) - buttonsWidth;
  bool cancelTaken = false;
  HWND focus = nullptr;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // The button answering Cancel gets IDCANCEL, so Escape and the close box press it.
    int id = kFirstButtonId + static_cast<int>(i);
    if (buttons[i].Answer == mrCancel && !cancelTaken) {
      id = IDCANCEL;
      cancelTaken = true;
    }
    q.Ids.push_back(id);
    const bool isDefault = static_cast<int>(i) == defaultIndex;
    HWND button = CreateWindowExW(
        0, L"BUTTON", Widen(buttons[i].Caption).c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
        x, q.FooterTop + footerPad, widths[i], buttonHeight, dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        nullptr, nullptr);
    if (!button) {
      q.CreateError = GetLastError();
      return false;
    }
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(q.Font.Get()), FALSE);
    if (isDefault) {
      SendMessageW(dlg, DM_SETDEFID, static_cast<WPARAM>(id), 0);
      focus = button;
    }
    x += widths[i] + buttonGap;
  }

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
  const SIZE outer = win32::WindowSizeForClient(clientWidth, clientHeight, style, exStyle, dpi);
  const POINT at = win32::CentredPosition(GetWindow(dlg, GW_OWNER), outer);
  SetWindowPos(dlg, nullptr, at.x, at.y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(dlg, q.Title.c_str());
  if (focus) SetFocus(focus);
  return true;
}

void Paint(HWND dlg, const TQuestion& q) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  RECT client;
  GetClientRect(dlg, &client);
  RECT content = client;
  content.bottom = q.FooterTop;
  FillRect(dc, &content, GetSysColorBrush(COLOR_WINDOW));
  RECT footer = client;
  footer.top = q.FooterTop;
  FillRect(dc, &footer, GetSysColorBrush(COLOR_3DFACE));
  if (q.Icon) DrawIconEx(dc, q.IconAt.x, q.IconAt.y, q.Icon, q.IconSize, q.IconSize, 0, nullptr, DI_NORMAL);
  EndPaint(dlg, &ps);
}

INT_PTR CALLBACK QuestionProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* q = reinterpret_cast<TQuestion*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      q = reinterpret_cast<TQuestion*>(lParam);
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      // An exception must not cross the dialog manager: the caller raises it.
      if (!LayOut(dlg, *q)) EndDialog(dlg, -1);
      return FALSE;  // the focus was set on the default button
    case WM_ERASEBKGND:
      return TRUE;  // WM_PAINT fills everything
    case WM_PAINT:
      if (!q) return FALSE;
      Paint(dlg, *q);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
    case WM_COMMAND: {
      if (!q || HIWORD(wParam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wParam);
      for (size_t i = 0; i < q->Ids.size(); ++i)
        if (q->Ids[i] == id) {
          q->Result = (*q->Buttons)[i].Answer;
          EndDialog(dlg, 1);
          return TRUE;
        }
      if (id == IDCANCEL) {  // Escape or the close box, and no button answers Cancel
        q->Result = mrNone;
        EndDialog(dlg, 1);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// An in-memory dialog template with no controls: they are created at run time.
std::vector<WORD> EmptyTemplate(bool ownTaskbarButton) {
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG | DS_SETFOREGROUND;
  header.dwExtendedStyle = WS_EX_DLGMODALFRAME | (ownTaskbarButton ? WS_EX_APPWINDOW : 0);
  header.cdit = 0;
  header.cx = 100;
  header.cy = 50;
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);  // + menu, class, title: none
  std::memcpy(words.data(), &header, sizeof(header));
  return words;
}

}  // namespace

TModalResult QuestionDlg(const std::string& title, const std::string& message, TMsgDlgType kind,
                         const std::vector<TDialogButton>& buttons) {
  TQuestion q;
  q.Title = Widen(title);
  q.Message = Widen(message);
  q.Kind = kind;
  q.Buttons = &buttons;
  HWND owner = win32::DialogOwner();
  std::vector<WORD> dialog = EmptyTemplate(owner == nullptr);
  MessageBeep(BeepFor(kind));
  const INT_PTR shown =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), owner,
                              QuestionProc, reinterpret_cast<LPARAM>(&q));
  // A dialog without its buttons would answer a question nobody saw.
  if (q.CreateError != 0) RaiseOSError("Cannot create the controls of the dialog \"" + title + "\"", q.CreateError);
  if (shown == -1) RaiseLastOSError("Cannot show the dialog \"" + title + "\"");
  if (shown <= 0) return mrNone;
  return q.Result;
}

}  // namespace kiv
