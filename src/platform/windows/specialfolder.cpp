#include "platform/specialfolder.h"

#include <windows.h>
// after windows.h: they rely on its macros
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/windows/wide.h"

namespace kiv {
namespace {

std::string WithoutTrailingDelimiters(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return Narrow(path);
}

}  // namespace

void SetSpecialFolderRootForTesting(const std::string&) {}

std::string GetSpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return "";
  return WithoutTrailingDelimiters(buffer);
}

std::string GetUserProgramFilesFolder() {
  PWSTR path = nullptr;
  // The buffer is the shell's, to be freed by CoTaskMemFree whatever the result.
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_UserProgramFiles, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::string folder;
  if (SUCCEEDED(result) && path && *path) folder = WithoutTrailingDelimiters(path);
  CoTaskMemFree(path);
  if (!folder.empty()) return folder;
  const std::string local = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
  return local.empty() ? "" : local + "\\Programs";
}

}  // namespace kiv
