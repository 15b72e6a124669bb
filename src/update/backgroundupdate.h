#pragma once
// TBackgroundUpdate: while the client runs, the next release is fetched on
// a thread of its own and staged ahead (TFileSinchronizer::StageOnly,
// update/stagedrelease.h), so that the next start (or the client's end)
// only places it. Nothing in the client folder changes but its staging
// folder, and nothing is shown: no window, no question; what it did goes to
// the update log.
//
// Its thread checks first after a random delay (FirstCheckDelay: a thousand
// machines started at nine do not all ask at once), then every interval,
// until Stop. Each check:
//  - fetches nothing on a metered connection (platform/meteredconnection.h);
//  - runs at background priority (platform/backgroundpriority.h), one file
//    at a time, each held to the configured rate (libcurl's receive limit);
//  - goes through the proxy of the run (the settings the update before the
//    client used), never asking for another: a failure is logged and the
//    next interval tries again;
//  - is cut short by Stop: the transfer under way is cancelled, what was
//    staged (and the partial download) is kept for the next try;
//  - is cut short the same way when a synchronisation waits for the folder
//    (a second start of the launcher, the setup): it claims the folder
//    (TFileSinchronizer::Claimed) and gets it within moments, and the
//    next interval tries again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/logfile.h"
#include "proxy/proxyconfig.h"

namespace kiv {

struct TBackgroundSettings {
  std::string BaseURL;
  std::vector<std::string> IgnoreFiles;
  std::string LocalDir;
  std::string UpdatePublicKey;
  // The key that vouched for this launcher during a key transition, as the
  // update before the client had it (TFileSinchronizer::TransitionPublicKey).
  std::string TransitionPublicKey;
  TProxySettings Proxy;
  std::chrono::milliseconds FirstDelay{0};
  std::chrono::milliseconds Interval{0};
  std::int64_t MaxBytesPerSecond = 0;  // 0: no limit
};

class TBackgroundUpdate {
 public:
  // The log is borrowed (nullptr: none); nothing else writes it while the
  // thread runs.
  TBackgroundUpdate(TBackgroundSettings settings, TLogFile* log);
  // Stops.
  ~TBackgroundUpdate();
  TBackgroundUpdate(const TBackgroundUpdate&) = delete;
  TBackgroundUpdate& operator=(const TBackgroundUpdate&) = delete;

  // Starts the thread; once.
  void Start();
  // Cancels what is under way and waits for the thread to end. Idempotent.
  void Stop();

  // Whether the connection is metered, asked before each check (on the
  // thread, with COM initialised there).
  std::function<bool()> Metered;
  // Called on the thread after each check that left a release staged whole
  // (tests look at the client folder there, while the client still runs).
  std::function<void()> OnStaged;

 private:
  void Body();
  void CheckOnce();
  void Log(const std::string& line);
  // Waits `delay` or until Stop; false when stopped.
  bool WaitFor(std::chrono::milliseconds delay);

  TBackgroundSettings settings_;
  TLogFile* log_;
  std::atomic<bool> stop_{false};
  // The transfer's cancel: set by Stop, or when a start waits for the folder.
  std::atomic<bool> cancel_{false};
  // How often a check looks whether a start waits for the folder.
  static constexpr std::chrono::milliseconds kClaimPoll{250};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

// The wait before the first check: uniform over [0, min(interval,
// kFirstCheckSpread)) from `seed`. Spread over a quarter of an hour, a
// thousand clients started at once ask about once a second, and a short
// session still gets its check.
inline constexpr std::chrono::minutes kFirstCheckSpread{15};
std::chrono::milliseconds FirstCheckDelay(std::chrono::milliseconds interval, std::uint64_t seed);

}  // namespace kiv
