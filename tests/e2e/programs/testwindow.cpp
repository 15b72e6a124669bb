// e2e-testwindow: a small window of standard Win32 controls on which the
// end-to-end driver tests itself: labelled edits (one digits-only with a
// length limit), a radio group, a check box, a memo that logs every event, a
// progress bar, a default button, a hidden and a disabled button, a modal
// question with custom buttons, and a close box that asks first.
#include <windows.h>
// after windows.h: they rely on its macros
#include <commctrl.h>

#include <string>

namespace {

// Control IDs count up one at a time from 101, so kServidor is 101, kHidden is 111 and kCount is
// 113. The question's buttons use 1 and 2, and the labels use 0, so none of them clash.
// CheckRadioButton later relies on kSem (104) and kManual (105) being adjacent.
enum : int {
  kServidor = 101,
  kPorta,
  kInstallDir,
  kSem,
  kManual,
  kDesktop,
  kMemo,
  kProgress,
  kNext,
  kAsk,
  kHidden,
  kDisabled,
  kCount
};

// Set once in wWinMain before the message loop starts, so MainProc and Log can always use g_main,
// g_memo and g_count.
HINSTANCE g_instance;
HWND g_main, g_memo, g_count;
int g_clicks = 0;

// Moving the caret to the end and then replacing the empty selection appends the line without
// rewriting the memo, and the view follows the new text. The "\r\n" separator is added only when
// the memo already has text, so the first line has no leading break.
void Log(const std::wstring& line) {
  int len = GetWindowTextLengthW(g_memo);
  SendMessageW(g_memo, EM_SETSEL, len, len);
  std::wstring text = (len > 0 ? L"\r\n" : L"") + line;
  SendMessageW(g_memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

// Every control gets WS_CHILD | WS_VISIBLE on top of `style`. Its ID travels through the HMENU
// argument, which is how CreateWindowExW passes a child's control ID. It is then given the stock
// GUI font in place of the default system font.
HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id, HWND parent,
          DWORD ex = 0) {
  HWND hwnd = CreateWindowExW(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return hwnd;
}

// A modal question built the way a toolkit builds one: an owned popup with a
// label and custom buttons, the owner disabled while it runs.
int g_answer = 0;
// A button click stores that button's control ID (1 or 2), and the close box stores -1. Both paths
// destroy the popup, which is what ends the loop in Ask.
LRESULT CALLBACK QuestionProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
    g_answer = LOWORD(w);
    DestroyWindow(hwnd);
    return 0;
  }
  if (msg == WM_CLOSE) {
    g_answer = -1;
    DestroyWindow(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

// Ask returns 1 or 2 for a button, -1 for the close box, and 0 if WM_QUIT ends the loop before any
// answer. The owner is disabled for the whole nested loop so only the popup takes input. It is
// re-enabled before SetActiveWindow, because a disabled window cannot be activated.
int Ask(const wchar_t* title, const wchar_t* message) {
  HWND dlg = CreateWindowExW(WS_EX_DLGMODALFRAME, L"E2EQuestion", title, WS_POPUP | WS_CAPTION | WS_SYSMENU, 300, 300,
                             360, 140, g_main, nullptr, g_instance, nullptr);
  Make(L"Static", message, 0, 16, 16, 320, 20, 0, dlg);
  Make(L"Button", L"Sim", BS_DEFPUSHBUTTON | WS_TABSTOP, 80, 60, 90, 26, 1, dlg);
  Make(L"Button", L"Não", BS_PUSHBUTTON | WS_TABSTOP, 190, 60, 90, 26, 2, dlg);
  g_answer = 0;
  EnableWindow(g_main, FALSE);
  ShowWindow(dlg, SW_SHOW);
  MSG msg;
  // IsWindow is tested first so the loop stops as soon as QuestionProc destroys the popup.
  // IsDialogMessageW gives the popup Tab navigation between its buttons.
  while (IsWindow(dlg) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EnableWindow(g_main, TRUE);
  SetActiveWindow(g_main);
  return g_answer;
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(w) == BN_CLICKED) {
        switch (LOWORD(w)) {
          case kNext:
            ++g_clicks;
            SetWindowTextW(g_count, (L"Cliques: " + std::to_wstring(g_clicks)).c_str());
            Log(L"clicked Próximo");
            break;
          case kAsk: {
            // The question runs its nested loop inside this handler. Ask's answer maps to the log
            // text: 1 gives the first button's text, 2 the second, and anything else "none".
            int answer = Ask(L"Confirmação", L"Deseja continuar?");
            Log(answer == 1 ? L"answer Sim" : answer == 2 ? L"answer Não" : L"answer none");
            break;
          }
          case kSem:
            Log(L"radio Sem proxy");
            break;
          case kManual:
            Log(L"radio manual");
            break;
          case kDesktop:
            Log(L"desktop toggled");
            break;
          default:
            // Any other click is logged by its number; for example, a click reaching the hidden
            // button would log "clicked 111".
            Log(L"clicked " + std::to_wstring(LOWORD(w)));
        }
      } else if (HIWORD(w) == EN_CHANGE && LOWORD(w) == kPorta) {
        // The Porta edit holds at most 5 characters, so 32 wide characters always fit with the
        // terminator.
        wchar_t buf[32] = {};
        GetWindowTextW(reinterpret_cast<HWND>(l), buf, 32);
        Log(std::wstring(L"porta changed: ") + buf);
      }
      return 0;
    case WM_CLOSE:
      // Only the first button (answer 1) lets the window go. The second button and the question's
      // close box (-1) both keep it open and log the refusal.
      if (Ask(L"Confirmação", L"Deseja realmente sair?") == 1)
        DestroyWindow(hwnd);
      else
        Log(L"close refused");
      return 0;
    case WM_DESTROY:
      // Posting WM_QUIT makes GetMessageW return 0, which ends the loop in wWinMain.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_instance = instance;
  // The progress bar class must be registered before PROGRESS_CLASSW can be created.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // Class backgrounds take a system colour index plus one in place of a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"E2ETestWindow";
  RegisterClassW(&wc);
  // The same WNDCLASSW is reused; only the procedure and the name differ for the question popup.
  wc.lpfnWndProc = QuestionProc;
  wc.lpszClassName = L"E2EQuestion";
  RegisterClassW(&wc);

  g_main = CreateWindowW(L"E2ETestWindow", L"E2E Test Window", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 100, 100, 520,
                         460, nullptr, nullptr, instance, nullptr);
  Make(L"Static", L"Servidor", 0, 20, 20, 70, 20, 0, g_main);
  Make(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 100, 16, 200, 24, kServidor, g_main);
  Make(L"Static", L"Porta", 0, 20, 52, 70, 20, 0, g_main);
  HWND porta = Make(L"Edit", L"", WS_BORDER | ES_NUMBER | WS_TABSTOP, 100, 48, 80, 24, kPorta, g_main);
  // Together with ES_NUMBER, this lets the edit accept only digits, at most five of them.
  SendMessageW(porta, EM_LIMITTEXT, 5, 0);
  Make(L"Static", L"Instalar em:", 0, 20, 84, 200, 20, 0, g_main);
  Make(L"Edit", L"C:\\Program Files\\KIV", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 20, 106, 300, 24, kInstallDir,
       g_main);
  // WS_GROUP on the first radio button starts the group, and the second one, without WS_GROUP,
  // joins it.
  Make(L"Button", L"Sem proxy", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 340, 16, 150, 20, kSem, g_main);
  Make(L"Button", L"Configuração manual de proxy", BS_AUTORADIOBUTTON, 340, 40, 170, 20, kManual, g_main);
  CheckRadioButton(g_main, kSem, kManual, kSem);
  HWND desktop = Make(L"Button", L"Criar um ícone na área de trabalho.", BS_AUTOCHECKBOX | WS_TABSTOP, 340, 70, 170, 20,
                      kDesktop, g_main);
  SendMessageW(desktop, BM_SETCHECK, BST_CHECKED, 0);
  g_memo = Make(L"Edit", L"", WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 20, 140, 470, 150, kMemo, g_main);
  HWND progress = Make(PROGRESS_CLASSW, L"", 0, 20, 300, 470, 14, kProgress, g_main);
  // The default range is 0 to 100, so the bar shows 42 %.
  SendMessageW(progress, PBM_SETPOS, 42, 0);
  g_count = Make(L"Static", L"Cliques: 0", 0, 20, 324, 200, 20, kCount, g_main);
  Make(L"Button", L"&Próximo", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 360, 110, 26, kNext, g_main);
  Make(L"Button", L"&Perguntar", BS_PUSHBUTTON | WS_TABSTOP, 140, 360, 110, 26, kAsk, g_main);
  HWND hidden = Make(L"Button", L"&Instalar", BS_PUSHBUTTON, 260, 360, 110, 26, kHidden, g_main);
  // The button is created visible like every Make child and then hidden, so it exists but cannot
  // be seen.
  ShowWindow(hidden, SW_HIDE);
  HWND disabled = Make(L"Button", L"Desativado", BS_PUSHBUTTON, 380, 360, 110, 26, kDisabled, g_main);
  EnableWindow(disabled, FALSE);
  ShowWindow(g_main, show);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Passing messages through IsDialogMessageW gives the main window Tab navigation over its
    // WS_TABSTOP controls.
    if (!IsDialogMessageW(g_main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}
