#include "platform/deferreddelete.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/commandline.h"
#include "platform/messagetext.h"
#include "platform/modulefile.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

void DeleteAfterExit(const std::string& file, const std::string& folder, const std::string& finishSwitch) {
  wchar_t tempFolder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, tempFolder);
  if (length == 0 || length > MAX_PATH) RaiseLastOSError(MessageText("stempfoldermissing"));
  // A name of our own making, created exclusively: nothing already there is run.
  std::wstring copy;
  const std::wstring source = WidePath(ModuleFileName());
  for (unsigned attempt = 0;; ++attempt) {
    copy = std::wstring(tempFolder) + L"kiv-uninstall-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt) + L".exe";
    if (CopyFileW(source.c_str(), copy.c_str(), TRUE)) break;
    if (GetLastError() != ERROR_FILE_EXISTS || attempt >= 100) RaiseLastOSError(MessageText("scannotcopylaunchertemp"));
  }
  std::wstring commandLine = Widen(BuildCommandLine(
      Narrow(copy), {finishSwitch, std::to_string(GetCurrentProcessId()), file, folder.empty() ? "-" : folder}));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(L'\0');
  if (!CreateProcessW(copy.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | DETACHED_PROCESS,
                      nullptr, tempFolder, &startup, &info)) {
    const DWORD code = GetLastError();
    DeleteFileW(copy.c_str());
    RaiseOSError(MessageText("scannotstartremoval"), code);
  }
  // Not waited for: the copy waits for this process.
  const TWinHandle thread(info.hThread);
  const TWinHandle process(info.hProcess);
}

bool WaitForProcessExit(std::uint32_t processId, unsigned timeoutMs) {
  TWinHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process.Valid()) return true;  // already gone
  return WaitForSingleObject(process.Get(), timeoutMs) == WAIT_OBJECT_0;
}

// A refusal (no administrator rights) is expected and leaves the copy to the
// clean-up of the temporary folder, as the header says: nothing to report.
void DeleteSelfAtRestart() { MoveFileExW(WidePath(ModuleFileName()).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT); }

}  // namespace kiv
