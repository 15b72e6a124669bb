/*
 * Asks the shell to start a program with administrator rights, waits for it to finish and returns
 * its exit code; it also tells whether this process already runs elevated. RunElevated quotes each
 * argument and joins them with single spaces, then hands the line to RunElevatedLine, which holds
 * the child's handle until it has read the exit code.
 */
#include "platform/elevation.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>  // needs windows.h first
// clang-format on

#include "platform/commandline.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

bool IsProcessElevated() {
  TWinHandle token;
  // Any failure to read the token counts as not elevated rather than as an error.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out())) return false;
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

std::int32_t RunElevated(const std::string& executable, const std::vector<std::string>& arguments) {
  std::string parameters;
  for (const std::string& argument : arguments) {
    if (!parameters.empty()) parameters += ' ';
    parameters += QuoteArgument(argument);
  }
  return RunElevatedLine(executable, parameters);
}

std::int32_t RunElevatedLine(const std::string& executable, const std::string& parameters) {
  const std::wstring file = Widen(executable);
  const std::wstring params = Widen(parameters);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS returns the child's handle for the wait below; FLAG_NO_UI keeps the shell from
  // showing its own error dialog.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = params.empty() ? nullptr : params.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) RaiseLastOSError(MessageText("scannotstartadmin", {executable}));
  TWinHandle process(info.hProcess);
  if (!process.Valid()) RaiseOSError(MessageText("scannotstartadmin", {executable}), ERROR_INVALID_HANDLE);
  // Without the wait the exit code read next would be STILL_ACTIVE, not the elevated run's answer.
  if (WaitForSingleObject(process.Get(), INFINITE) == WAIT_FAILED) RaiseLastOSError(MessageText("scannotwaitprocess"));
  DWORD code = 0;
  if (!GetExitCodeProcess(process.Get(), &code)) RaiseLastOSError(MessageText("scannotreadexitcode"));
  // The DWORD exit code is reinterpreted as signed: 0xFFFFFFFF comes back as -1.
  return static_cast<std::int32_t>(code);
}

}  // namespace kiv
