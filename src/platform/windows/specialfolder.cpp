#include "platform/specialfolder.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv {

void SetSpecialFolderRootForTesting(const std::string&) {}

std::string GetSpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return "";
  std::wstring path(buffer);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return Narrow(path);
}

}  // namespace kiv
