/*
 * Inspects the windows of other processes as a user sees them. Controls copies every descendant of
 * a top-level window into ControlInfo records, reading text and state through messages that time
 * out. FindButton and FindEdit choose from that copy and return pointers into the vector, which
 * stay valid only while the vector lives unchanged. Describe prints the same records as a listing,
 * and FindTopLevel finds the window to start from.
 */
#include "uiwindows.h"

#include <commctrl.h>

#include <climits>
#include <cwctype>

#include "text.h"

namespace kiv::e2e {

namespace {

// Each message to another process waits at most this long, so a hung or busy target can't stall
// the driver.
constexpr UINT kSendTimeoutMs = 2000;

// Returns TRUE so the enumeration continues through every window.
BOOL CALLBACK CollectTop(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buf[256] = {};
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

bool EqualNoCase(const std::wstring& a, const wchar_t* b) {
  std::wstring other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(other[i])) return false;
  }
  return true;
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM w, LPARAM l, bool* ok) {
  DWORD_PTR result = 0;
  // SMTO_ABORTIFHUNG returns at once for a window the system considers hung. On a time-out or
  // failure, ok is false and 0 is returned.
  LRESULT sent = SendMessageTimeoutW(hwnd, msg, w, l, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs, &result);
  if (ok) *ok = sent != 0;
  return static_cast<LRESULT>(result);
}

bool IsButtonWithCheck(LONG style) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

// Drops trailing blanks and colons but only leading blanks, so a label matches with or without its
// colon. Example: "  Name: " loses the space and the colon at the end, then its two leading
// blanks, giving "Name".
std::wstring Trimmed(std::wstring s) {
  while (!s.empty() && (s.back() == L' ' || s.back() == L':')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && s[start] == L' ') ++start;
  return s.substr(start);
}

}  // namespace

std::wstring ReadText(HWND hwnd) {
  bool ok = false;
  LRESULT len = Send(hwnd, WM_GETTEXTLENGTH, 0, 0, &ok);
  if (ok && len >= 0) {
    // One extra character holds the terminator WM_GETTEXT writes. The count it returns leaves that
    // terminator out, so the resize drops it.
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    LRESULT got = Send(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), &ok);
    if (ok) {
      buf.resize(static_cast<size_t>(got));
      return buf;
    }
  }
  // Used when either message fails; a caption longer than 4095 characters is cut.
  wchar_t fallback[4096] = {};
  GetWindowTextW(hwnd, fallback, 4096);
  return fallback;
}

bool IsClass(const ControlInfo& c, const wchar_t* name) { return EqualNoCase(c.className, name); }

std::vector<HWND> TopLevelWindows(bool visibleOnly) {
  std::vector<HWND> all;
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&all));
  if (!visibleOnly) return all;
  std::vector<HWND> visible;
  for (HWND h : all) {
    if (IsWindowVisible(h)) visible.push_back(h);
  }
  return visible;
}

// Walks the visible windows in Z order, so the topmost enabled match wins; without one, the
// topmost disabled match is returned.
HWND FindTopLevel(const std::wstring& caption) {
  HWND disabledMatch = nullptr;
  for (HWND h : TopLevelWindows(true)) {
    wchar_t buf[1024] = {};
    GetWindowTextW(h, buf, 1024);
    if (!SameCaption(buf, caption)) continue;
    if (IsWindowEnabled(h)) return h;
    if (!disabledMatch) disabledMatch = h;
  }
  return disabledMatch;
}

std::vector<ControlInfo> Controls(HWND top) {
  std::vector<HWND> handles;
  EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&handles));
  std::vector<ControlInfo> out;
  for (HWND h : handles) {
    ControlInfo c;
    c.hwnd = h;
    c.parent = GetParent(h);
    c.className = ClassOf(h);
    c.id = GetDlgCtrlID(h);
    c.style = GetWindowLongW(h, GWL_STYLE);
    c.visible = IsWindowVisible(h) != FALSE;
    c.enabled = IsWindowEnabled(h) != FALSE;
    GetWindowRect(h, &c.rect);
    c.text = ReadText(h);
    if (IsClass(c, L"Button")) {
      LONG type = c.style & BS_TYPEMASK;
      c.isDefault = type == BS_DEFPUSHBUTTON;
      // Buttons without a check state keep checked at -1; if the message fails, the result reads
      // as 0.
      if (IsButtonWithCheck(c.style)) c.checked = static_cast<int>(Send(h, BM_GETCHECK, 0, 0, nullptr));
    } else if (IsClass(c, L"Edit")) {
      c.multiLine = (c.style & ES_MULTILINE) != 0;
    } else if (IsClass(c, PROGRESS_CLASSW)) {
      c.position = static_cast<int>(Send(h, PBM_GETPOS, 0, 0, nullptr));
    }
    out.push_back(c);
  }
  return out;
}

const ControlInfo* FindButton(const std::vector<ControlInfo>& controls, const std::wstring& caption) {
  const ControlInfo* disabled = nullptr;
  for (const ControlInfo& c : controls) {
    if (!IsClass(c, L"Button") || !c.visible || !SameCaption(c.text, caption)) continue;
    if (c.enabled) return &c;
    if (!disabled) disabled = &c;
  }
  return disabled;
}

const ControlInfo* FindEdit(const std::vector<ControlInfo>& controls, const std::wstring& selector) {
  // Picks the N-th visible edit counting from 0, or the N-th multi-line one. _wtoi turns non-digit
  // text into 0, so "memo#" alone picks the first multi-line edit.
  auto indexed = [&](bool multiOnly, const std::wstring& digits) -> const ControlInfo* {
    int wanted = _wtoi(digits.c_str());
    int n = 0;
    for (const ControlInfo& c : controls) {
      if (!IsClass(c, L"Edit") || !c.visible || (multiOnly && !c.multiLine)) continue;
      if (n++ == wanted) return &c;
    }
    return nullptr;
  };
  // The size check makes a bare "#" count as a label text.
  if (selector.size() > 1 && selector[0] == L'#') return indexed(false, selector.substr(1));
  if (selector.rfind(L"memo#", 0) == 0) return indexed(true, selector.substr(5));

  // A label: the edit to its right on the same row wins; otherwise the nearest
  // edit below it that overlaps it horizontally.
  const std::wstring wanted = Trimmed(StripAccelerator(selector));
  // Labels are tried in enumeration order. A matching label with no edit beside or below it is
  // passed over for the next match.
  for (const ControlInfo& label : controls) {
    if (!IsClass(label, L"Static") || !label.visible) continue;
    if (Trimmed(StripAccelerator(label.text)) != wanted) continue;
    const ControlInfo* best = nullptr;
    long bestScore = LONG_MAX;
    const long labelMid = (label.rect.top + label.rect.bottom) / 2;
    for (const ControlInfo& e : controls) {
      if (!IsClass(e, L"Edit") || !e.visible) continue;
      long score = LONG_MAX;
      // An edit to the right starts no more than 2 px left of the label's right edge and spans the
      // label's vertical middle, with 4 px of slack; its score is the horizontal gap. An edit
      // below starts at least 2 px under the label's top and overlaps it horizontally. Its score
      // adds 100000 to the vertical gap, so an edit to the right outranks it. Example: for a label
      // at 10,10-60,30 (middle 20), an edit at left 70, top 12, bottom 28 scores 10, while one at
      // top 40 scores 100010.
      if (e.rect.left >= label.rect.right - 2 && labelMid >= e.rect.top - 4 && labelMid <= e.rect.bottom + 4) {
        score = e.rect.left - label.rect.right;
      } else if (e.rect.top >= label.rect.top + 2 && e.rect.left < label.rect.right && e.rect.right > label.rect.left) {
        score = 100000 + (e.rect.top - label.rect.bottom);
      }
      if (score < bestScore) {
        bestScore = score;
        best = &e;
      }
    }
    if (best) return best;
  }
  return nullptr;
}

std::string Describe(HWND top, const std::vector<ControlInfo>& controls) {
  POINT origin{0, 0};
  // The client-area origin in screen coordinates turns screen rectangles into window-relative
  // ones: with origin 100,200, a rect of 110,230-210,253 prints as [10,30 100x23].
  ClientToScreen(top, &origin);
  std::string out;
  for (const ControlInfo& c : controls) {
    std::string line = Narrow(c.className);
    line += "\tid=" + std::to_string(c.id);
    line += c.visible ? "\tvisible" : "\thidden";
    line += c.enabled ? "\tenabled" : "\tdisabled";
    if (c.checked >= 0) line += c.checked == BST_CHECKED ? "\tchecked" : "\tunchecked";
    if (c.isDefault) line += "\tdefault";
    // ES_PASSWORD is tested only on edits because the same style bit has other meanings in other
    // window classes.
    if (IsClass(c, L"Edit") && (c.style & ES_PASSWORD)) line += "\tpassword";
    if (c.multiLine) line += "\tmultiline";
    if (c.position >= 0) line += "\tpos=" + std::to_string(c.position);
    line += "\t[" + std::to_string(c.rect.left - origin.x) + "," + std::to_string(c.rect.top - origin.y) + " " +
            std::to_string(c.rect.right - c.rect.left) + "x" + std::to_string(c.rect.bottom - c.rect.top) + "]";
    line += "\t" + Escape(c.text) + "\n";
    out += line;
  }
  return out;
}

}  // namespace kiv::e2e
