#include "support/folderlink.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/fspath.h"
#include "platform/windows/wide.h"

namespace kiv::testsupport {

namespace {

// Wine's own export: the Unix file name behind a Windows path.
std::string UnixName(const std::string& path) {
  using TUnixName = char*(__cdecl*)(const wchar_t*);
  const auto convert = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return std::string();
  char* name = convert(kiv::Widen(path).c_str());
  if (name == nullptr) return std::string();
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a Unix program through Wine's start.exe (/unix); it may return before the program ends.
bool RunUnix(std::wstring commandLine) {
  std::wstring command = L"start.exe /wait /unix " + commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool PlantedLinksOutliveRemoval() { return !UnixName("C:\\").empty(); }

bool MakeFolderLink(const std::string& link, const std::string& target) {
  const std::string unixTarget = UnixName(target);
  const std::string unixLink = UnixName(link);
  if (unixTarget.empty() || unixLink.empty()) {
    // Real Windows: a symbolic link needs the privilege; the test then cannot plant one.
    return CreateSymbolicLinkW(kiv::Widen(link).c_str(), kiv::Widen(target).c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
  }
  if (!RunUnix(L"/bin/ln -s \"" + kiv::Widen(unixTarget) + L"\" \"" + kiv::Widen(unixLink) + L"\"")) return false;
  std::error_code error;
  for (int i = 0; i < 50 && !std::filesystem::exists(kiv::Utf8Path(link), error); ++i) Sleep(100);
  return std::filesystem::exists(kiv::Utf8Path(link), error);
}

// Wine keeps no owners: every link is the running user's.
bool MakeForeignFolderLink(const std::string&, const std::string&) { return false; }

void RemovePlantedLink(const std::string& link) {
  const std::string unixLink = UnixName(link);
  if (unixLink.empty()) {
    RemoveDirectoryW(kiv::Widen(link).c_str());
    return;
  }
  if (!RunUnix(L"/bin/rm -f \"" + kiv::Widen(unixLink) + L"\"")) return;
  for (int i = 0; i < 50 && GetFileAttributesW(kiv::Widen(link).c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
}

}  // namespace kiv::testsupport
