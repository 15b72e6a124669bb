#include "support/folderlink.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/fspath.h"
#include "platform/windows/wide.h"

namespace kiv::testsupport {

namespace {

// Wine's own exports: the Unix file name behind a Windows path, and back.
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

std::wstring DosName(const char* unixPath) {
  using TDosName = wchar_t*(__cdecl*)(const char*);
  const auto convert = reinterpret_cast<TDosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (convert == nullptr) return std::wstring();
  wchar_t* name = convert(unixPath);
  if (name == nullptr) return std::wstring();
  std::wstring result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// A word for /bin/sh, whatever it holds.
std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs `script` (lines for /bin/sh) as one Unix process and waits until it has
// run to its end; returns what its commands printed. Wine starts a Unix
// program named by CreateProcess directly (no start.exe, a Wine process of its
// own) but gives no handle to wait on, so the script's last act marks its end.
std::string RunUnixScript(const std::string& script) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  std::ostringstream name;
  name << kiv::Narrow(std::wstring(folder, length)) << "kiv-links-" << GetCurrentProcessId() << "-"
       << GetTickCount64();
  const std::string scriptFile = name.str() + ".sh", outputFile = name.str() + ".out", endFile = name.str() + ".end";
  {
    std::ofstream file(kiv::Utf8Path(scriptFile), std::ios::binary);
    file << "exec >" << ShellQuoted(UnixName(outputFile)) << "\n"
         << script << ": >" << ShellQuoted(UnixName(endFile)) << "\n";
  }
  std::wstring command = L"\"" + DosName("/bin/sh") + L"\" \"" + kiv::Widen(UnixName(scriptFile)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::error_code error;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    for (int i = 0; i < 1000 && !std::filesystem::exists(kiv::Utf8Path(endFile), error); ++i) Sleep(10);
  }
  std::ifstream file(kiv::Utf8Path(outputFile), std::ios::binary);
  std::ostringstream output;
  output << file.rdbuf();
  file.close();
  for (const std::string& made : {scriptFile, outputFile, endFile}) std::filesystem::remove(kiv::Utf8Path(made), error);
  return output.str();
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
  RunUnixScript("ln -s -- " + ShellQuoted(unixTarget) + " " + ShellQuoted(unixLink) + "\n");
  std::error_code error;
  return std::filesystem::exists(kiv::Utf8Path(link), error);
}

// Wine keeps no owners: every link is the running user's.
bool MakeForeignFolderLink(const std::string&, const std::string&) { return false; }

void RemovePlantedLink(const std::string& link) { RemovePlantedLinks({link}); }

std::vector<std::string> SwapFoldersForLinks(const std::vector<std::string>& folders, const std::string& target) {
  std::vector<std::string> links;
  const std::string unixTarget = UnixName(target);
  if (unixTarget.empty()) {
    for (const std::string& folder : folders) {
      if (MoveFileW(kiv::Widen(folder).c_str(), kiv::Widen(folder + "-aside").c_str()) &&
          MakeFolderLink(folder, target))
        links.push_back(folder);
    }
    return links;
  }
  // One line per folder, in the order given; each prints its index once its
  // link is there.
  std::string script;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string unixFolder = UnixName(folders[i]);
    if (unixFolder.empty()) continue;
    script += "mv -T -- " + ShellQuoted(unixFolder) + " " + ShellQuoted(unixFolder + "-aside") + " && ln -s -- " +
              ShellQuoted(unixTarget) + " " + ShellQuoted(unixFolder) + " && echo " + std::to_string(i) + "\n";
  }
  std::istringstream made(RunUnixScript(script));
  for (std::size_t index; made >> index;)
    if (index < folders.size()) links.push_back(folders[index]);
  return links;
}

void RemovePlantedLinks(const std::vector<std::string>& links) {
  std::string script;
  for (const std::string& link : links) {
    const std::string unixLink = UnixName(link);
    if (unixLink.empty())
      RemoveDirectoryW(kiv::Widen(link).c_str());  // real Windows removes its own links so
    else
      script += "rm -f -- " + ShellQuoted(unixLink) + "\n";
  }
  if (!script.empty()) RunUnixScript(script);
}

}  // namespace kiv::testsupport
