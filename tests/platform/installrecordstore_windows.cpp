/*
 * Implements the test helpers against the real HKEY_LOCAL_MACHINE, always in the 32-bit view
 * (KEY_WOW64_32KEY), and ResetInstallRecordRoot has nothing to do here. Key paths come from
 * InstallRecordKey with the leading backslash dropped by substr(1), because the registry calls
 * take subkeys relative to the hive.
 */
#include <windows.h>

#include "platform/installrecord.h"
#include "platform/installrecordstore.h"
#include "platform/windows/wide.h"

namespace kiv::testsupport {

void ResetInstallRecordRoot() {}

void DeleteInstallRecord(const std::string& programName, const std::string& publisher) {
  const std::wstring key = kiv::Widen(kiv::InstallRecordKey(programName, publisher).substr(1));
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
  if (!publisher.empty())  // fails, as it should, while other keys remain below it
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kiv::Widen("SOFTWARE\\" + publisher).c_str(), KEY_WOW64_32KEY, 0);
}

void PlantNumberValue(const std::string& programName, const std::string& publisher, const std::string& valueName) {
  const std::wstring key = kiv::Widen(kiv::InstallRecordKey(programName, publisher).substr(1));
  HKEY handle = nullptr;
  // If the key cannot be created, nothing is planted and the helper returns without an error.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD value = 42;
  RegSetValueExW(handle, kiv::Widen(valueName).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(handle);
}

}  // namespace kiv::testsupport
