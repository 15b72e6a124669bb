/*
 * The same test helpers on Windows, where install records are real registry keys under
 * HKEY_LOCAL_MACHINE in its 32-bit view. There is no folder root to restore, so
 * ResetInstallRecordRoot does nothing. Key paths come from kiv::InstallRecordKey, lose their first
 * character and are widened to UTF-16 before each registry call. Temporary folders work as on
 * POSIX and are returned as UTF-8 through kiv::PathUtf8.
 */
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/fspath.h"
#include "platform/installrecord.h"
#include "platform/support.h"
#include "platform/windows/wide.h"

namespace kivtest {

void ResetInstallRecordRoot() {}

void DeleteInstallRecord(const std::string& programName, const std::string& publisher) {
  // The first character of InstallRecordKey's result is dropped so the rest is taken relative to
  // HKEY_LOCAL_MACHINE.
  const std::wstring key = kiv::Widen(kiv::InstallRecordKey(programName, publisher).substr(1));
  // RegDeleteKeyExW removes only a key without subkeys, in the 32-bit view that PlantNumberValue
  // also uses; the result is ignored, so a missing key is no error.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
  if (!publisher.empty())  // fails, as it should, while other keys remain below it
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kiv::Widen("SOFTWARE\\" + publisher).c_str(), KEY_WOW64_32KEY, 0);
}

void PlantNumberValue(const std::string& programName, const std::string& publisher, const std::string& valueName) {
  const std::wstring key = kiv::Widen(kiv::InstallRecordKey(programName, publisher).substr(1));
  HKEY handle = nullptr;
  // Creates the key together with any missing parents, or opens it if it exists; on failure
  // nothing is planted.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD value = 42;
  // Stored as REG_DWORD with the four bytes of the DWORD.
  RegSetValueExW(handle, kiv::Widen(valueName).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof value);
  RegCloseKey(handle);
}

namespace {
// Every folder made for a test is removed when the test executable ends.
struct TTempFolders {
  std::vector<std::filesystem::path> Folders;
  ~TTempFolders() {
    std::error_code ignored;
    for (const auto& folder : Folders) std::filesystem::remove_all(folder, ignored);
  }
};
TTempFolders& TempFolders() {
  static TTempFolders folders;
  return folders;
}
}  // namespace

std::string MakeTempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kiv-test-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TempFolders().Folders.push_back(folder);
  // PathUtf8 rather than path::string(), which on Windows converts through the active code page
  // and would mangle non-ASCII names.
  return kiv::PathUtf8(folder);
}

}  // namespace kivtest
