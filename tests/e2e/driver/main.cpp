// e2e-driver: drives the launcher's windows from shell scripts, under Wine or
// Windows, the way a user would: finds windows by caption, presses buttons by
// caption, types into edits, reads labels and memos, answers dialogs; and reads
// back what an installation leaves (shortcuts, registry values, processes).
// Every wait has a time-out. Exit status: 0 done, 1 failed or timed out, 2 usage.
#include <windows.h>
// after windows.h: they rely on its macros
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "systemstate.h"
#include "text.h"
#include "uiwindows.h"

namespace kiv::e2e {
namespace {

constexpr double kDefaultTimeout = 30.0;

const char kUsage[] =
    "usage: e2e-driver <command> [arguments]\n"
    "Captions match ignoring '&' access-key markers; timeouts are in seconds (default 30).\n"
    "  windows [--all]                       list top-level windows: hwnd, pid, state, class, caption\n"
    "  wait-window <caption> [timeout]       wait until a visible window has the caption\n"
    "  wait-any <timeout> <caption>...       wait for the first of several windows; prints its caption\n"
    "  wait-gone <caption> [timeout]         wait until no visible window has the caption\n"
    "  exists <caption>                      status 0 when such a window is visible now\n"
    "  read <caption>                        dump every control: class, id, state, rectangle, text\n"
    "  texts <caption>                       the texts of the visible labels, one per line\n"
    "  wait-text <caption> <text> [timeout]  wait until a visible control's text contains <text>\n"
    "  click <caption> <button> [timeout]    press a visible, enabled button (push, radio or check)\n"
    "  checked <caption> <button>            prints 1 or 0: the check state of a radio or check box\n"
    "  type <caption> <edit> <text>          replace an edit's text by typing it character by character\n"
    "  set-text <caption> <edit> <text>      replace an edit's text at once (like pasting)\n"
    "  text <caption> <edit>                 print an edit's or memo's text\n"
    "      <edit> is #N (N-th visible edit), memo#N (N-th visible memo) or the label beside it\n"
    "  answer <title> <button> [timeout]     wait for a dialog, print its texts, press the button\n"
    "  close <caption> [timeout]             the window's close box (WM_SYSCOMMAND SC_CLOSE)\n"
    "  lnk <file.lnk>                        print target, arguments, working folder, icon of a shortcut\n"
    "  lnk-write <file.lnk> <target> <workdir> <icon>   write a shortcut (for the driver's self-test)\n"
    "  folder <csidl>                        print a shell folder (23 common programs, 25 common desktop)\n"
    "  reg-get <32|64> <key> <value>         print a string value (key like HKLM\\Software\\X)\n"
    "  reg-set <32|64> <key> <value> <data>  write a string value\n"
    "  reg-delete <32|64> <key>              delete a key and everything below it\n"
    "  procs                                 list processes: pid, image\n"
    "  wait-proc <image> [timeout]           wait until a process with that image runs\n"
    "  wait-no-proc <image> [timeout]        wait until none runs\n"
    "  kill <image>                          end every process with that image; prints the count\n"
    "  sleep <seconds>                       wait (keeps one Wine process warm in scripts)\n";

int Fail(const std::string& why) {
  Err("e2e-driver: " + why + "\n");
  return 1;
}

double ParseTimeout(const std::vector<std::wstring>& a, size_t index) {
  if (a.size() <= index) return kDefaultTimeout;
  return _wtof(a[index].c_str());
}

// Polls until the predicate holds or the time is up.
bool WaitFor(double seconds, const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(100);
  }
}

std::string Caption(const std::wstring& c) { return "\"" + Narrow(c) + "\""; }

HWND WaitWindow(const std::wstring& caption, double timeout) {
  HWND found = nullptr;
  WaitFor(timeout, [&] { return (found = FindTopLevel(caption)) != nullptr; });
  return found;
}

LRESULT SendWait(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(hwnd, msg, w, l, SMTO_ABORTIFHUNG, 5000, &result);
  return static_cast<LRESULT>(result);
}

std::string VisibleTexts(HWND top) {
  std::string out;
  for (const ControlInfo& c : Controls(top)) {
    if (c.visible && IsClass(c, L"Static") && !c.text.empty()) out += Narrow(c.text) + "\n";
  }
  return out;
}

int CmdWindows(const std::vector<std::wstring>& a) {
  bool all = a.size() > 1 && a[1] == L"--all";
  for (HWND h : TopLevelWindows(!all)) {
    wchar_t title[1024] = {}, cls[256] = {};
    GetWindowTextW(h, title, 1024);
    GetClassNameW(h, cls, 256);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char handle[32];
    wsprintfA(handle, "%p", static_cast<void*>(h));
    Out(std::string(handle) + "\t" + std::to_string(pid) + "\t" + (IsWindowVisible(h) ? "visible" : "hidden") + "\t" +
        (IsWindowEnabled(h) ? "enabled" : "disabled") + "\t" + Narrow(cls) + "\t" + Escape(title) + "\n");
  }
  return 0;
}

int CmdWaitWindow(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  if (!WaitWindow(a[1], ParseTimeout(a, 2))) return Fail("timeout: no window " + Caption(a[1]));
  return 0;
}

int CmdWaitAny(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  std::wstring seen;
  bool ok = WaitFor(_wtof(a[1].c_str()), [&] {
    for (size_t i = 2; i < a.size(); ++i) {
      if (FindTopLevel(a[i])) {
        seen = a[i];
        return true;
      }
    }
    return false;
  });
  if (!ok) return Fail("timeout: none of the windows appeared");
  Out(Narrow(seen) + "\n");
  return 0;
}

int CmdWaitGone(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  if (!WaitFor(ParseTimeout(a, 2), [&] { return FindTopLevel(a[1]) == nullptr; })) {
    return Fail("timeout: window " + Caption(a[1]) + " is still there");
  }
  return 0;
}

int CmdExists(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  return FindTopLevel(a[1]) ? 0 : 1;
}

int CmdRead(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  HWND top = FindTopLevel(a[1]);
  if (!top) return Fail("no window " + Caption(a[1]));
  Out(Describe(top, Controls(top)));
  return 0;
}

int CmdTexts(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  HWND top = FindTopLevel(a[1]);
  if (!top) return Fail("no window " + Caption(a[1]));
  Out(VisibleTexts(top));
  return 0;
}

int CmdWaitText(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  bool ok = WaitFor(ParseTimeout(a, 3), [&] {
    HWND top = FindTopLevel(a[1]);
    if (!top) return false;
    for (const ControlInfo& c : Controls(top)) {
      if (c.visible && c.text.find(a[2]) != std::wstring::npos) return true;
    }
    return false;
  });
  if (!ok) return Fail("timeout: no text " + Caption(a[2]) + " in window " + Caption(a[1]));
  return 0;
}

int CmdClick(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  HWND target = nullptr;
  std::string why = "no window " + Caption(a[1]);
  bool ok = WaitFor(ParseTimeout(a, 3), [&] {
    HWND top = FindTopLevel(a[1]);
    if (!top) return false;
    std::vector<ControlInfo> controls = Controls(top);
    const ControlInfo* b = FindButton(controls, a[2]);
    if (!b) {
      why = "no visible button " + Caption(a[2]) + " in " + Caption(a[1]);
      return false;
    }
    if (!b->enabled || !IsWindowEnabled(top)) {
      why = "button " + Caption(a[2]) + " is disabled";
      return false;
    }
    target = b->hwnd;
    return true;
  });
  if (!ok) return Fail("timeout: " + why);
  // Posted, not sent: the click may open a modal dialog, and a sent message
  // would only return when that dialog closes.
  if (!PostMessageW(target, BM_CLICK, 0, 0)) return Fail("cannot post the click");
  return 0;
}

int CmdChecked(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  HWND top = FindTopLevel(a[1]);
  if (!top) return Fail("no window " + Caption(a[1]));
  std::vector<ControlInfo> controls = Controls(top);
  const ControlInfo* b = FindButton(controls, a[2]);
  if (!b || b->checked < 0) return Fail("no check box or radio button " + Caption(a[2]));
  Out(b->checked == BST_CHECKED ? "1\n" : "0\n");
  return 0;
}

const ControlInfo* WaitEdit(const std::wstring& window, const std::wstring& selector, double timeout,
                            std::vector<ControlInfo>& controls, std::string& why) {
  const ControlInfo* found = nullptr;
  why = "no window " + Caption(window);
  WaitFor(timeout, [&] {
    HWND top = FindTopLevel(window);
    if (!top) return false;
    controls = Controls(top);
    found = FindEdit(controls, selector);
    if (!found) why = "no visible edit " + Caption(selector) + " in " + Caption(window);
    return found != nullptr;
  });
  return found;
}

int CmdType(const std::vector<std::wstring>& a, bool typed) {
  if (a.size() < 4) return 2;
  std::vector<ControlInfo> controls;
  std::string why;
  const ControlInfo* edit = WaitEdit(a[1], a[2], kDefaultTimeout, controls, why);
  if (!edit) return Fail("timeout: " + why);
  if (!edit->enabled) return Fail("edit " + Caption(a[2]) + " is disabled");
  if (typed) {
    SendWait(edit->hwnd, EM_SETSEL, 0, -1);
    SendWait(edit->hwnd, WM_CLEAR, 0, 0);
    for (wchar_t ch : a[3]) SendWait(edit->hwnd, WM_CHAR, ch, 1);
  } else {
    SendWait(edit->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[3].c_str()));
  }
  Out(Narrow(ReadText(edit->hwnd)) + "\n");
  return 0;
}

int CmdText(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  std::vector<ControlInfo> controls;
  std::string why;
  const ControlInfo* edit = WaitEdit(a[1], a[2], 0, controls, why);
  if (!edit) return Fail(why);
  std::string text = Narrow(ReadText(edit->hwnd));
  Out(text);
  if (text.empty() || text.back() != '\n') Out("\n");
  return 0;
}

int CmdAnswer(const std::vector<std::wstring>& a) {
  if (a.size() < 3) return 2;
  HWND dialog = WaitWindow(a[1], ParseTimeout(a, 3));
  if (!dialog) return Fail("timeout: no dialog " + Caption(a[1]));
  std::vector<ControlInfo> controls;
  const ControlInfo* button = nullptr;
  WaitFor(5, [&] {
    controls = Controls(dialog);
    button = FindButton(controls, a[2]);
    return button && button->enabled;
  });
  Out(VisibleTexts(dialog));
  if (!button) {
    std::string captions;
    for (const ControlInfo& c : controls) {
      if (IsClass(c, L"Button") && c.visible) captions += " " + Caption(c.text);
    }
    return Fail("dialog " + Caption(a[1]) + " has no button " + Caption(a[2]) + "; buttons:" + captions);
  }
  if (!PostMessageW(button->hwnd, BM_CLICK, 0, 0)) return Fail("cannot post the click");
  return 0;
}

int CmdClose(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  HWND top = WaitWindow(a[1], ParseTimeout(a, 2));
  if (!top) return Fail("timeout: no window " + Caption(a[1]));
  if (!PostMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0)) return Fail("cannot post the close");
  return 0;
}

int CmdLnk(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  ShortcutInfo info;
  std::string error;
  if (!ReadShortcut(a[1], info, error)) return Fail(error);
  Out("target=" + Narrow(info.target) + "\n");
  Out("arguments=" + Narrow(info.arguments) + "\n");
  Out("workdir=" + Narrow(info.workingDir) + "\n");
  Out("icon=" + Narrow(info.iconPath) + "\n");
  Out("iconindex=" + std::to_string(info.iconIndex) + "\n");
  return 0;
}

int CmdLnkWrite(const std::vector<std::wstring>& a) {
  if (a.size() < 5) return 2;
  ShortcutInfo info;
  info.target = a[2];
  info.workingDir = a[3];
  info.iconPath = a[4];
  std::string error;
  return WriteShortcut(a[1], info, error) ? 0 : Fail(error);
}

int CmdFolder(const std::vector<std::wstring>& a) {
  if (a.size() < 2) return 2;
  std::wstring path = SpecialFolder(_wtoi(a[1].c_str()));
  if (path.empty()) return Fail("no shell folder " + Narrow(a[1]));
  Out(Narrow(path) + "\n");
  return 0;
}

int ParseView(const std::wstring& v) { return v == L"32" ? 32 : v == L"64" ? 64 : 0; }

int CmdReg(const std::vector<std::wstring>& a) {
  const std::wstring& cmd = a[0];
  if (a.size() < 3 || !ParseView(a[1])) return 2;
  int view = ParseView(a[1]);
  std::string error;
  if (cmd == L"reg-get") {
    if (a.size() < 4) return 2;
    std::wstring data;
    if (!RegGet(view, a[2], a[3], data, error)) return Fail(error);
    Out(Narrow(data) + "\n");
    return 0;
  }
  if (cmd == L"reg-set") {
    if (a.size() < 5) return 2;
    return RegSet(view, a[2], a[3], a[4], error) ? 0 : Fail(error);
  }
  return RegDeleteTree(view, a[2], error) ? 0 : Fail(error);
}

int CmdProcs() {
  for (const ProcessInfo& p : Processes()) Out(std::to_string(p.pid) + "\t" + Narrow(p.image) + "\n");
  return 0;
}

int CmdWaitProc(const std::vector<std::wstring>& a, bool present) {
  if (a.size() < 2) return 2;
  bool ok = WaitFor(ParseTimeout(a, 2), [&] { return FindProcesses(a[1]).empty() != present; });
  if (!ok) return Fail("timeout: process " + Caption(a[1]) + (present ? " not running" : " still running"));
  return 0;
}

int Run(const std::vector<std::wstring>& a) {
  if (a.empty() || a[0] == L"--help" || a[0] == L"-h") {
    Out(kUsage);
    return a.empty() ? 2 : 0;
  }
  const std::wstring& cmd = a[0];
  int rc = 2;
  if (cmd == L"windows")
    rc = CmdWindows(a);
  else if (cmd == L"wait-window")
    rc = CmdWaitWindow(a);
  else if (cmd == L"wait-any")
    rc = CmdWaitAny(a);
  else if (cmd == L"wait-gone")
    rc = CmdWaitGone(a);
  else if (cmd == L"exists")
    rc = CmdExists(a);
  else if (cmd == L"read")
    rc = CmdRead(a);
  else if (cmd == L"texts")
    rc = CmdTexts(a);
  else if (cmd == L"wait-text")
    rc = CmdWaitText(a);
  else if (cmd == L"click")
    rc = CmdClick(a);
  else if (cmd == L"checked")
    rc = CmdChecked(a);
  else if (cmd == L"type")
    rc = CmdType(a, true);
  else if (cmd == L"set-text")
    rc = CmdType(a, false);
  else if (cmd == L"text")
    rc = CmdText(a);
  else if (cmd == L"answer")
    rc = CmdAnswer(a);
  else if (cmd == L"close")
    rc = CmdClose(a);
  else if (cmd == L"lnk")
    rc = CmdLnk(a);
  else if (cmd == L"lnk-write")
    rc = CmdLnkWrite(a);
  else if (cmd == L"folder")
    rc = CmdFolder(a);
  else if (cmd == L"reg-get" || cmd == L"reg-set" || cmd == L"reg-delete")
    rc = CmdReg(a);
  else if (cmd == L"procs")
    rc = CmdProcs();
  else if (cmd == L"wait-proc")
    rc = CmdWaitProc(a, true);
  else if (cmd == L"wait-no-proc")
    rc = CmdWaitProc(a, false);
  else if (cmd == L"kill" && a.size() >= 2) {
    Out(std::to_string(KillProcesses(a[1])) + "\n");
    rc = 0;
  } else if (cmd == L"sleep" && a.size() >= 2) {
    Sleep(static_cast<DWORD>(_wtof(a[1].c_str()) * 1000.0));
    rc = 0;
  }
  if (rc == 2) Err("e2e-driver: bad arguments for " + Narrow(cmd) + "\n" + kUsage);
  return rc;
}

}  // namespace
}  // namespace kiv::e2e

// The harness's trace of one call (KIV_E2E_CALL_TRACE, a file of its own per
// call): "started" when main begins and the exit code when it returns. A call
// that ends with nothing printed then shows whether the driver ran at all, and
// how far.
void TraceCall(const std::string& line) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"KIV_E2E_CALL_TRACE", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const std::string text = line + "\n";
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

int main() {
  TraceCall("started");
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);
  CoInitialize(nullptr);
  int rc = kiv::e2e::Run(args);
  CoUninitialize();
  TraceCall("returns " + std::to_string(rc));
  return rc;
}
