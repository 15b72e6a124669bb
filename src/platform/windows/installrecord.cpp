#include "platform/installrecord.h"

#include <windows.h>

#include <vector>

#include "platform/messagetext.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

// The 32-bit view, so the 32-bit and 64-bit builds read and write one record.
constexpr REGSAM kView = KEY_WOW64_32KEY;

HKEY Root(TRegistryHive hive) { return hive == TRegistryHive::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

std::wstring SubKey(const std::string& programName, const std::string& publisher) {
  // The registry calls take the path below the root without the leading "\".
  return Widen(InstallRecordKey(programName, publisher).substr(1));
}

// A missing value, or one that cannot be read, gives "". A value of another
// type than a string raises, naming the value.
std::string ReadString(HKEY key, const wchar_t* name, const char* nameUtf8) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(MessageText("sregistryvaluetype", {nameUtf8}));
  std::vector<BYTE> data;
  do {  // the value may grow between the two calls
    data.assign(size + sizeof(wchar_t), 0);
    size = static_cast<DWORD>(data.size());
    status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
  } while (status == ERROR_MORE_DATA);
  if (status != ERROR_SUCCESS) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(MessageText("sregistryvaluetype", {nameUtf8}));
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
  // Stored strings normally carry their terminating null; stop at the first one.
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return Narrow(text);
}

void WriteString(HKEY key, const wchar_t* name, const char* nameUtf8, const std::string& value) {
  const std::wstring text = Widen(value);
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  if (RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size) != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistryvaluenotset", {nameUtf8}));
}

}  // namespace

void SetInstallRecordRootForTesting(const std::string&) {}

void ReadInstallDirs(std::string& launcherInstallDir, std::string& appInstallDir, const std::string& programName,
                     const std::string& publisher, TRegistryHive hive) {
  launcherInstallDir.clear();
  appInstallDir.clear();
  TRegKey key;
  if (RegOpenKeyExW(Root(hive), SubKey(programName, publisher).c_str(), 0, KEY_READ | kView, key.Out()) !=
      ERROR_SUCCESS)
    return;
  launcherInstallDir = ReadString(key.Get(), L"LauncherInstallDir", "LauncherInstallDir");
  appInstallDir = ReadString(key.Get(), L"AppInstallDir", "AppInstallDir");
}

void WriteInstallDirs(const std::string& launcherInstallDir, const std::string& appInstallDir,
                      const std::string& programName, const std::string& publisher, TRegistryHive hive) {
  TRegKey key;
  // Creates the key or opens the existing one. An existing key that cannot be
  // opened for writing is reported too: nothing would be recorded otherwise,
  // and the installation would look complete while the record is stale.
  if (RegCreateKeyExW(Root(hive), SubKey(programName, publisher).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | kView, nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistrykeynotcreated", {InstallRecordKey(programName, publisher)}));
  WriteString(key.Get(), L"LauncherInstallDir", "LauncherInstallDir", launcherInstallDir);
  WriteString(key.Get(), L"AppInstallDir", "AppInstallDir", appInstallDir);
}

bool DeleteInstallRecord(const std::string& programName, const std::string& publisher, TRegistryHive hive) {
  const HKEY root = Root(hive);
  const LSTATUS status = RegDeleteKeyExW(root, SubKey(programName, publisher).c_str(), kView, 0);
  if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS)
    throw ERegistryException(MessageText("sregistrykeynotdeleted", {InstallRecordKey(programName, publisher)}));
  // The publisher's key goes only when empty: the call refuses a key with subkeys.
  if (!publisher.empty()) {
    TRegKey parent;
    if (RegOpenKeyExW(root, (L"SOFTWARE\\" + Widen(publisher)).c_str(), 0, KEY_READ | kView, parent.Out()) ==
        ERROR_SUCCESS) {
      DWORD subkeys = 0;
      DWORD values = 0;
      if (RegQueryInfoKeyW(parent.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                           nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
          subkeys == 0 && values == 0)
        RegDeleteKeyExW(root, (L"SOFTWARE\\" + Widen(publisher)).c_str(), kView, 0);
    }
  }
  return true;
}

}  // namespace kiv
