// What an installation leaves in Windows, read back for the checks: shortcut
// files, shell folders, registry values (in a chosen registry view), and the
// process list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kiv::e2e {

struct ShortcutInfo {
  std::wstring target, arguments, workingDir, iconPath;
  int iconIndex = 0;
};

// Reads a .lnk file through IShellLinkW/IPersistFile; false with a reason on failure.
bool ReadShortcut(const std::wstring& path, ShortcutInfo& out, std::string& error);

// Writes a .lnk file (the driver's self-test uses it to check ReadShortcut).
bool WriteShortcut(const std::wstring& path, const ShortcutInfo& info, std::string& error);

// SHGetSpecialFolderPathW of a CSIDL, without a trailing delimiter.
std::wstring SpecialFolder(int csidl);

// Registry views: 32 reads and writes the view a 32-bit program sees, 64 the native one.
bool RegGet(int view, const std::wstring& key, const std::wstring& value, std::wstring& data, std::string& error);
bool RegSet(int view, const std::wstring& key, const std::wstring& value, const std::wstring& data, std::string& error);
bool RegDeleteTree(int view, const std::wstring& key, std::string& error);

struct ProcessInfo {
  DWORD pid = 0;
  std::wstring image;
};
std::vector<ProcessInfo> Processes();

// Image name match ignoring case: "kiv-cliente.exe".
std::vector<DWORD> FindProcesses(const std::wstring& image);
int KillProcesses(const std::wstring& image);

}  // namespace kiv::e2e
