// e2e-democlient: the client application of the demo. It writes a few lines
// to standard output and standard error (the launcher appends them to its log
// file), shows a small window with what it received for a few seconds
// (%KIV_DEMO_SECONDS%, default 6), and exits with code 0.
#include <windows.h>
// after windows.h: they rely on its macros
#include <shellapi.h>

#include <string>

namespace {

// The text the window shows. wWinMain fills it before the window exists, and Proc reads it on each
// paint.
std::wstring g_text;

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Makes a single WriteFile call. Without a standard handle, as for a GUI process started without
// redirection, nothing is written.
void WriteStd(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // Leaves a 16 px margin inside the client area; DT_WORDBREAK wraps long arguments within it.
      InflateRect(&r, -16, -16);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextW(dc, g_text.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_WORDBREAK);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The only timer is the one wWinMain sets, so its first tick closes the window. WM_DESTROY
    // then posts the quit that ends the message loop.
    case WM_TIMER:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  g_text = L"KIV demo client is running.\r\n\r\nWorking folder: " + std::wstring(cwd) + L"\r\nArguments:";
  std::string out = "demo client: started in " + Narrow(cwd) + "\n";
  for (int i = 1; i < argc; ++i) {
    g_text += L"\r\n  " + std::to_wstring(i) + L". " + argv[i];
    out += "demo client: argument " + std::to_string(i) + ": " + Narrow(argv[i]) + "\n";
  }
  LocalFree(argv);
  g_text += L"\r\n\r\nIts output goes to the launcher's log file.";
  WriteStd(STD_OUTPUT_HANDLE, out);
  WriteStd(STD_ERROR_HANDLE, "demo client: a line on standard error\n");

  wchar_t secondsText[16] = {};
  // A value that isn't a number reads as 0 through _wtoi. Like any value not above 0, that skips
  // the window: the program writes its lines and exits at once.
  int seconds = GetEnvironmentVariableW(L"KIV_DEMO_SECONDS", secondsText, 16) ? _wtoi(secondsText) : 6;

  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"KivDemoClient";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowW(L"KivDemoClient", L"KIV Demo Client", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                            520, 300, nullptr, nullptr, instance, nullptr);
  if (hwnd && seconds > 0) {
    SetTimer(hwnd, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // Written after the loop, so this line follows the window's closing.
  WriteStd(STD_OUTPUT_HANDLE, "demo client: finished, exit code 0\n");
  return 0;
}
