/*
 * Writes, reads and deletes one program's entry under the Uninstall key of either the machine or
 * the user hive, always in the 32-bit registry view. Each call opens its own key from Root and
 * SubKey, so the three operations share no state. The small helpers set or read a single REG_SZ or
 * REG_DWORD value. Write failures become ERegistryException, while read failures become empty
 * text.
 */
#include "platform/uninstallentry.h"

#include <windows.h>

#include <vector>

#include "platform/messagetext.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

// The 32-bit view: the shipped program is 32-bit, and the shell lists both views.
constexpr REGSAM kView = KEY_WOW64_32KEY;
// Ends with a backslash so SubKey can append the entry name directly.
const wchar_t* const kUninstallKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

HKEY Root(TRegistryHive hive) { return hive == TRegistryHive::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::wstring SubKey(const std::string& entryName) { return kUninstallKey + Widen(entryName); }

void SetString(HKEY key, const wchar_t* name, const std::string& value) {
  const std::wstring text = Widen(value);
  // The byte count includes the terminating null: "ab" gives (2 + 1) * 2 = 6 bytes.
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  if (RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size) != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistryvaluenotset", {Narrow(name)}));
}

void SetDword(HKEY key, const wchar_t* name, DWORD value) {
  if (RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistryvaluenotset", {Narrow(name)}));
}

std::string GetString(HKEY key, const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  // The first query only learns the type and byte size; a missing value or one that is not REG_SZ
  // reads as empty.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return "";
  // One spare zero-filled character keeps the text terminated even when the stored data lacks its
  // own null.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
    return "";
  // The text stops at the first null in the data.
  return Narrow(std::wstring(data.data()));
}

}  // namespace

void SetUninstallEntryRootsForTesting(const std::string&, const std::string&) {}

void WriteUninstallEntry(TRegistryHive hive, const std::string& entryName, const TUninstallEntry& entry) {
  TRegKey key;
  // Creates the key or opens an existing one; values already there are overwritten one by one.
  if (RegCreateKeyExW(Root(hive), SubKey(entryName).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | kView, nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistrykeynotcreated", {Narrow(SubKey(entryName))}));
  // A failing value throws at once, leaving the values before it written.
  SetString(key.Get(), L"DisplayName", entry.DisplayName);
  SetString(key.Get(), L"Publisher", entry.Publisher);
  SetString(key.Get(), L"DisplayVersion", entry.DisplayVersion);
  SetString(key.Get(), L"DisplayIcon", entry.DisplayIcon);
  SetString(key.Get(), L"InstallLocation", entry.InstallLocation);
  SetDword(key.Get(), L"EstimatedSize", entry.EstimatedSizeKB);
  SetString(key.Get(), L"UninstallString", entry.UninstallString);
  SetString(key.Get(), L"QuietUninstallString", entry.QuietUninstallString);
  SetDword(key.Get(), L"NoModify", 1);
  SetDword(key.Get(), L"NoRepair", 1);
}

bool ReadUninstallEntry(TRegistryHive hive, const std::string& entryName, TUninstallEntry& entry) {
  TRegKey key;
  if (RegOpenKeyExW(Root(hive), SubKey(entryName).c_str(), 0, KEY_READ | kView, key.Out()) != ERROR_SUCCESS)
    return false;
  entry.DisplayName = GetString(key.Get(), L"DisplayName");
  entry.Publisher = GetString(key.Get(), L"Publisher");
  entry.DisplayVersion = GetString(key.Get(), L"DisplayVersion");
  entry.DisplayIcon = GetString(key.Get(), L"DisplayIcon");
  entry.InstallLocation = GetString(key.Get(), L"InstallLocation");
  entry.UninstallString = GetString(key.Get(), L"UninstallString");
  entry.QuietUninstallString = GetString(key.Get(), L"QuietUninstallString");
  DWORD size = sizeof(DWORD);
  DWORD type = 0;
  DWORD value = 0;
  // An absent or non-DWORD size leaves the caller's EstimatedSizeKB as it was.
  if (RegQueryValueExW(key.Get(), L"EstimatedSize", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD)
    entry.EstimatedSizeKB = value;
  return true;
}

bool DeleteUninstallEntry(TRegistryHive hive, const std::string& entryName) {
  const LSTATUS status = RegDeleteKeyExW(Root(hive), SubKey(entryName).c_str(), kView, 0);
  // A missing entry is not an error: false tells the caller nothing was removed.
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistrykeynotdeleted", {Narrow(SubKey(entryName))}));
  return true;
}

}  // namespace kiv
