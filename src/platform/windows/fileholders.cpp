#include "platform/fileholders.h"

#include <windows.h>
#include <restartmanager.h>

#include "platform/windows/wide.h"

namespace kiv {

namespace {

// A Restart Manager session, ended with its owner. Each lookup has its own:
// a session is the system's per-user resource (at most 64 at a time).
class TRestartSession {
 public:
  TRestartSession() {
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    started_ = RmStartSession(&session_, 0, key) == ERROR_SUCCESS;
  }
  ~TRestartSession() {
    if (started_) RmEndSession(session_);
  }
  TRestartSession(const TRestartSession&) = delete;
  TRestartSession& operator=(const TRestartSession&) = delete;
  bool Started() const { return started_; }
  DWORD Get() const { return session_; }

 private:
  DWORD session_ = 0;
  bool started_ = false;
};

// Holders may come and go between the call that sizes the list and the one
// that fills it: a few rounds, then nothing.
constexpr int kListRounds = 4;

}  // namespace

std::vector<TFileHolder> FileHolders(const std::string& path) {
  std::vector<TFileHolder> holders;
  const TRestartSession session;
  if (!session.Started()) return holders;
  const std::wstring wide = Widen(path);
  LPCWSTR files[] = {wide.c_str()};
  if (RmRegisterResources(session.Get(), 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return holders;
  std::vector<RM_PROCESS_INFO> found;
  for (int round = 0; round < kListRounds; ++round) {
    UINT needed = 0;
    UINT count = static_cast<UINT>(found.size());
    DWORD reasons = 0;
    const DWORD result = RmGetList(session.Get(), &needed, &count, found.empty() ? nullptr : found.data(), &reasons);
    if (result == ERROR_MORE_DATA) {
      found.resize(needed);
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    for (UINT i = 0; i < count && i < found.size(); ++i) {
      const RM_PROCESS_INFO& info = found[i];
      holders.push_back(TFileHolder{Narrow(info.strAppName), static_cast<TProcessId>(info.Process.dwProcessId)});
    }
    break;
  }
  return holders;
}

}  // namespace kiv
