// ShowMessage on Windows: the system message box with one OK button, titled
// with the program's name (the executable's file name without extension).

#include <windows.h>

#include <string>

#include "gui/dialogs.h"
#include "gui/win32/dialogowner.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

std::wstring ProgramTitle() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return L"";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

void ShowMessage(const std::string& text) {
  HWND owner = win32::DialogOwner();
  MessageBoxW(owner, Widen(text).c_str(), ProgramTitle().c_str(), MB_OK | (owner ? MB_APPLMODAL : MB_TASKMODAL));
}

}  // namespace kiv
