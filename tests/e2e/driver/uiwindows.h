// Finding the windows of other processes and describing their controls, as a
// user sees them: only visible windows count unless a function says otherwise.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kiv::e2e {

struct ControlInfo {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  std::wstring className;
  std::wstring text;
  int id = 0;
  LONG style = 0;
  bool visible = false;
  bool enabled = false;
  int checked = -1;   // check boxes and radio buttons: 0 or 1; -1 for other controls
  int position = -1;  // progress bars: the bar's position; -1 for other controls
  bool isDefault = false;
  bool multiLine = false;
  RECT rect{};  // screen coordinates
};

// Text of any window, also of an edit control in another process (WM_GETTEXT
// with a time-out, falling back to the stored caption when the owner is busy).
std::wstring ReadText(HWND hwnd);

bool IsClass(const ControlInfo& c, const wchar_t* name);  // case-insensitive

// Top-level windows in Z order; visibleOnly skips hidden ones.
std::vector<HWND> TopLevelWindows(bool visibleOnly);

// The visible top-level window whose caption matches (access keys ignored);
// an enabled one wins over a disabled one (a window under a modal dialog is
// disabled). nullptr when there is none.
HWND FindTopLevel(const std::wstring& caption);

// Every descendant control, in the order EnumChildWindows gives them.
std::vector<ControlInfo> Controls(HWND top);

// A button (push, check or radio) with the caption, visible; nullptr if none.
// Prefers an enabled one.
const ControlInfo* FindButton(const std::vector<ControlInfo>& controls, const std::wstring& caption);

// An edit control named by a selector: "#N" the N-th visible edit (0-based),
// "memo#N" the N-th visible multi-line edit, otherwise the text of a visible
// label (static control) beside or above the edit.
const ControlInfo* FindEdit(const std::vector<ControlInfo>& controls, const std::wstring& selector);

// One line per control: class, id, flags, rectangle relative to the window, text.
std::string Describe(HWND top, const std::vector<ControlInfo>& controls);

}  // namespace kiv::e2e
