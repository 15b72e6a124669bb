#include "platform/processlist.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>  // needs windows.h first
// clang-format on

#include <string>
#include <vector>

#include "platform/filewalk.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

// The TOKEN_USER of a process's token; empty when the token cannot be read
// (a process of higher integrity, a protected one).
std::vector<char> ReadTokenUser(HANDLE process) {
  TWinHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, token.Out())) return {};
  DWORD size = 0;
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<char> user(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, user.data(), size, &size)) return {};
  return user;
}

PSID UserSid(std::vector<char>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

// Whether a process runs in `session` for the user of `ownUser`. A process
// whose token cannot be read counts when its session is ours: an elevated
// copy of the user's own client is one such.
bool SameUserAndSession(DWORD processId, DWORD session, std::vector<char>& ownUser) {
  DWORD processSession = 0;
  if (!ProcessIdToSessionId(processId, &processSession) || processSession != session) return false;
  TWinHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.Valid() || ownUser.empty()) return true;
  std::vector<char> user = ReadTokenUser(process.Get());
  return user.empty() || EqualSid(UserSid(user), UserSid(ownUser));
}

// The full path of a process's image in the Win32 form; "" when the process
// cannot be opened (a protected one) or has ended.
std::string ImagePath(DWORD processId) {
  TWinHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.Valid()) return std::string();
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    if (QueryFullProcessImageNameW(process.Get(), 0, buffer.data(), &size)) return Narrow(buffer.substr(0, size));
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

TProcessId FindProcessByName(const std::string& executablePath) {
  const size_t slash = executablePath.find_last_of("\\/");
  const std::string wantedName =
      FileNameKey(slash == std::string::npos ? executablePath : executablePath.substr(slash + 1));
  if (wantedName.empty()) return 0;
  TWinHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return 0;
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return 0;
  std::vector<char> ownUser = ReadTokenUser(GetCurrentProcess());
  TProcessId found = 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    // The snapshot's name narrows the list; only the full path decides.
    const std::string name = Narrow(entry.szExeFile);
    const size_t separator = name.find_last_of("\\/");
    if (FileNameKey(separator == std::string::npos ? name : name.substr(separator + 1)) != wantedName) continue;
    if (!SameUserAndSession(entry.th32ProcessID, session, ownUser)) continue;
    if (SameImagePath(ImagePath(entry.th32ProcessID), executablePath)) found = entry.th32ProcessID;
  }
  return found;
}

void KillProcess(TProcessId processId) {
  if (processId == 0) return;
  const TMessage context = MessageText("scannotendprocess", {std::to_string(processId)});
  TWinHandle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process.Valid()) {
    if (GetLastError() == ERROR_INVALID_PARAMETER) return;  // no process has this id
    RaiseLastOSError(context);
  }
  if (TerminateProcess(process.Get(), 0)) return;
  const DWORD code = GetLastError();
  // A process that has ended but is still held open refuses (access denied).
  DWORD exitCode = 0;
  if (GetExitCodeProcess(process.Get(), &exitCode) && exitCode != STILL_ACTIVE) return;
  RaiseOSError(context, code);
}

}  // namespace kiv
