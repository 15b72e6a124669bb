// SelectDirectory on Windows: the shell's item dialog in folder mode, or the
// older folder browser where the item dialog is not available.

#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

#include <string>
#include <utility>

#include "gui/dialogs.h"
#include "gui/win32/dialogowner.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

// A string the shell allocated with CoTaskMemAlloc.
class TCoString {
 public:
  TCoString() = default;
  TCoString(const TCoString&) = delete;
  TCoString& operator=(const TCoString&) = delete;
  ~TCoString() { CoTaskMemFree(text_); }
  // For an out-parameter: what was held is freed first.
  PWSTR* Out() {
    CoTaskMemFree(std::exchange(text_, nullptr));
    return &text_;
  }
  PCWSTR Get() const { return text_; }

 private:
  PWSTR text_ = nullptr;
};

// Keeps COM initialised for the call when the caller has not done it.
class TComScope {
 public:
  TComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;
  ~TComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

// Result of the item dialog: picked, cancelled, or not available here.
enum class TItemDialog { Picked, Cancelled, Unavailable };

TItemDialog PickWithItemDialog(HWND owner, const std::wstring& title, const std::wstring& initialDir,
                               std::wstring& chosen) {
  TComPtr<IFileOpenDialog> dialog;
  if (FAILED(
          CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.OutVoid())))
    return TItemDialog::Unavailable;
  FILEOPENDIALOGOPTIONS options = 0;
  // Without its options the dialog would pick a file: the folder browser then serves instead.
  if (FAILED(dialog->GetOptions(&options)) ||
      FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOTESTFILECREATE |
                                FOS_PATHMUSTEXIST)))
    return TItemDialog::Unavailable;
  if (!title.empty()) dialog->SetTitle(title.c_str());
  if (!initialDir.empty()) {
    TComPtr<IShellItem> folder;
    if (SUCCEEDED(SHCreateItemFromParsingName(initialDir.c_str(), nullptr, IID_IShellItem, folder.OutVoid())))
      dialog->SetFolder(folder.Get());
  }
  const HRESULT shown = dialog->Show(owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return TItemDialog::Cancelled;
  if (FAILED(shown)) return TItemDialog::Unavailable;
  TComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.Out()))) return TItemDialog::Cancelled;
  TCoString path;
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, path.Out())) || !path.Get()) return TItemDialog::Cancelled;
  chosen = path.Get();
  return TItemDialog::Picked;
}

int CALLBACK BrowseCallback(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

bool PickWithFolderBrowser(HWND owner, const std::wstring& title, const std::wstring& initialDir,
                           std::wstring& chosen) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = initialDir.empty() ? 0 : reinterpret_cast<LPARAM>(initialDir.c_str());
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
  if (!item) return false;
  std::wstring path(MAX_PATH, L'\0');
  const bool ok = SHGetPathFromIDListW(item, path.data());
  CoTaskMemFree(item);
  if (!ok) return false;
  path.resize(wcslen(path.c_str()));
  chosen = path;
  return !chosen.empty();
}

}  // namespace

bool SelectDirectory(const std::string& title, const std::string& initialDir, std::string& chosen) {
  TComScope com;
  HWND owner = win32::DialogOwner();
  const std::wstring wideTitle = Widen(title);
  const std::wstring wideInitial = Widen(initialDir);
  std::wstring picked;
  switch (PickWithItemDialog(owner, wideTitle, wideInitial, picked)) {
    case TItemDialog::Picked:
      chosen = Narrow(picked);
      return true;
    case TItemDialog::Cancelled:
      return false;
    case TItemDialog::Unavailable:
      break;
  }
  if (!PickWithFolderBrowser(owner, wideTitle, wideInitial, picked)) return false;
  chosen = Narrow(picked);
  return true;
}

}  // namespace kiv
