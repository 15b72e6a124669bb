#include <shlobj.h>
#include <windows.h>

#include <string>

#include "platform/windows/wide.h"

namespace kiv {

// %LOCALAPPDATA%: per user, not roaming, writable by that user alone.
std::string UserLocalDataFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, FALSE)) return "";
  std::wstring path(buffer);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return "";
  return Narrow(path) + "\\KIV";
}

// The folder inherits the access list of the user's profile, which only the
// user, the system and administrators may write.
void KeepToUser(const std::string&) {}

}  // namespace kiv
