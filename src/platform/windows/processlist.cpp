#include "platform/processlist.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>  // needs windows.h first
// clang-format on

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

TProcessId FindProcessByName(const std::string& executableName) {
  TWinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return 0;
  TProcessId found = 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    const std::string image = Narrow(entry.szExeFile);
    const size_t separator = image.find_last_of("\\/");
    const std::string base = separator == std::string::npos ? image : image.substr(separator + 1);
    if (SameProcessName(base, executableName) || SameProcessName(image, executableName)) found = entry.th32ProcessID;
  }
  return found;
}

void KillProcess(TProcessId processId) {
  if (processId == 0) return;
  TWinHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!process.Valid()) return;
  TerminateProcess(process.Get(), 0);
}

}  // namespace kiv
