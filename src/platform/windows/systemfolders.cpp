/*
 * Collects the machine's shared folders and the roots of its user profiles as UTF-8 paths. The
 * shared program and data folders come from the shell, plus the 64-bit Program Files from the
 * registry. The Windows folder, the profiles folder and each profile's root follow. Registry reads
 * use the 64-bit view and expand environment variables. A folder that cannot be read becomes an
 * empty string, and that empty entry stays in its list.
 */
#include "platform/systemfolders.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/specialfolder.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

constexpr int kCsidlWindows = 0x24;          // CSIDL_WINDOWS
constexpr int kCsidlProgramFilesX86 = 0x2a;  // CSIDL_PROGRAM_FILESX86
constexpr int kCsidlProfile = 0x28;          // CSIDL_PROFILE

constexpr const wchar_t* kProfileList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// A string value, environment variables expanded; "" when missing.
std::string ReadPath(HKEY root, const wchar_t* subKey, const wchar_t* value) {
  // The 64-bit view: a 32-bit process would otherwise read a redirected copy.
  TRegKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Out()) != ERROR_SUCCESS) return "";
  wchar_t raw[1024] = {};
  // One character is held back from the zero-filled array, so the text stays terminated even when
  // the value fills the rest.
  DWORD size = sizeof raw - sizeof(wchar_t);
  // RRF_NOEXPAND returns REG_EXPAND_SZ text as stored, so it is expanded exactly once, below.
  if (RegGetValueW(key.Get(), nullptr, value, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, raw,
                   &size) != ERROR_SUCCESS)
    return "";
  wchar_t expanded[1024] = {};
  const DWORD length = ExpandEnvironmentStringsW(raw, expanded, 1024);
  // A result above 1024 is the size the expansion would need. A path too long therefore gives ""
  // rather than a truncated one.
  if (length == 0 || length > 1024) return "";
  return Narrow(expanded);
}

}  // namespace

TSystemFolders GetSystemFolders() {
  TSystemFolders folders;
  for (const int csidl : {CSIDL_PROGRAM_FILES_ID, kCsidlProgramFilesX86, CSIDL_COMMON_APPDATA_ID,
                          CSIDL_COMMON_PROGRAMS_ID, CSIDL_COMMON_DESKTOPDIRECTORY_ID})
    folders.Shared.push_back(GetSpecialFolder(csidl));
  // The 64-bit Program Files, which a 32-bit process is shown as the other one.
  folders.Shared.push_back(
      ReadPath(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramW6432Dir"));
  folders.Windows = GetSpecialFolder(kCsidlWindows);
  folders.Profiles = ReadPath(HKEY_LOCAL_MACHINE, kProfileList, L"ProfilesDirectory");
  // The current user's profile comes first, and it may appear again among the entries read below.
  folders.ProfileRoots.push_back(GetSpecialFolder(kCsidlProfile));
  TRegKey list;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ | KEY_WOW64_64KEY, list.Out()) == ERROR_SUCCESS) {
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      // Each subkey of ProfileList is one profile. Enumeration stops at the first error: the end
      // of the list, or a key name longer than the 256-character buffer.
      if (RegEnumKeyExW(list.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      folders.ProfileRoots.push_back(ReadPath(list.Get(), name, L"ProfileImagePath"));
    }
  }
  return folders;
}

}  // namespace kiv
