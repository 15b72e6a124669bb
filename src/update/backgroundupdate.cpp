/*
 * Runs background update checks on a thread of its own. Start launches Body, which waits a first
 * delay and then calls CheckOnce every interval. WaitFor sleeps on a condition variable that Stop
 * wakes. Each check drives a stage-only synchronisation, cancelled through the shared cancel_ flag
 * by Stop or by a watcher thread that sees another start claim the folder. The outcome of each
 * check goes only to the log.
 */
#include "update/backgroundupdate.h"

#include <algorithm>
#include <random>
#include <system_error>

#include "platform/backgroundpriority.h"
#include "platform/comapartment.h"
#include "platform/meteredconnection.h"
#include "update/filesynchronizer.h"
#include "update/staging.h"
#include "update/updatelog.h"

namespace kiv {

std::chrono::milliseconds FirstCheckDelay(std::chrono::milliseconds interval, std::uint64_t seed) {
  const std::chrono::milliseconds spread =
      std::min<std::chrono::milliseconds>(interval, std::chrono::duration_cast<std::chrono::milliseconds>(kFirstCheckSpread));
  // A zero or negative interval gives no delay. Example: an interval of 10 min gives spread =
  // min(600000, 900000) = 600000 ms, and the draw is in [0, 599999]. The same seed gives the same
  // delay with the same standard library.
  if (spread.count() <= 0) return std::chrono::milliseconds(0);
  std::mt19937_64 generator(seed);
  return std::chrono::milliseconds(
      std::uniform_int_distribution<std::int64_t>(0, spread.count() - 1)(generator));
}

TBackgroundUpdate::TBackgroundUpdate(TBackgroundSettings settings, TLogFile* log)
    : Metered(IsMeteredConnection), settings_(std::move(settings)), log_(log) {}

TBackgroundUpdate::~TBackgroundUpdate() { Stop(); }

void TBackgroundUpdate::Start() {
  // A second Start while the thread runs does nothing.
  if (thread_.joinable()) return;
  try {
    thread_ = std::thread([this] { Body(); });
  } catch (const std::system_error& error) {
    Log(std::string("Verificação em segundo plano não iniciada: ") + error.what());
  }
}

void TBackgroundUpdate::Stop() {
  {
    // stop_ is set under the mutex, so WaitFor cannot test the predicate, miss this change and
    // then sleep through the notify.
    std::lock_guard lock(mutex_);
    stop_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  // A second Stop finds the thread already joined, which makes Stop idempotent.
  if (thread_.joinable()) thread_.join();
}

void TBackgroundUpdate::Log(const std::string& line) {
  if (log_) log_->Write(line);
}

bool TBackgroundUpdate::WaitFor(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // wait_for yields the predicate: true when stop_ ended the wait, so the negation is false on
  // Stop and true on a full timeout.
  return !wake_.wait_for(lock, delay, [this] { return stop_.load(); });
}

void TBackgroundUpdate::Body() {
  // The network cost is a COM object; the apartment is this thread's own.
  const TComApartment com;
  const TBackgroundPriority priority;
  // A refused low priority is only logged; the checks run anyway.
  if (!priority.Lowered()) Log("Verificação em segundo plano: a prioridade baixa não foi aceita pelo sistema");
  if (!WaitFor(settings_.FirstDelay)) return;
  do {
    // stop_ is tested before waiting, so a Stop during a check ends the loop without another wait.
    CheckOnce();
  } while (!stop_ && WaitFor(settings_.Interval));
}

void TBackgroundUpdate::CheckOnce() {
  // An empty Metered function counts as unmetered.
  if (Metered && Metered()) {
    Log("Verificação em segundo plano: conexão tarifada; nada foi baixado");
    return;
  }
  TFileSinchronizer sync;
  sync.StageOnly = true;
  // One file at a time, so that the rate holds for the whole fetch.
  sync.Transfers = 1;
  sync.UpdatePublicKey = settings_.UpdatePublicKey;
  sync.TransitionPublicKey = settings_.TransitionPublicKey;
  sync.Downloader().HTTPSender().MaxReceiveBytesPerSecond = settings_.MaxBytesPerSecond;
  // Each check starts uncancelled unless Stop already came, which clears a cancel left by an
  // earlier yield.
  cancel_ = stop_.load();
  sync.Downloader().HTTPSender().Cancel = &cancel_;
  TProxyConfig proxy;
  proxy.SetProxy(settings_.Proxy);
  std::unique_ptr<TUpdateLogObserver> observer;
  if (log_) {
    // Registered before any line of this check is written.
    log_->AddSecret(proxy.Password);
    observer = std::make_unique<TUpdateLogObserver>(*log_);
  }
  // The observer is captured by reference and outlives Synchronize, which is the only caller of
  // this callback.
  sync.OnUpdateProgress = [&observer](TFileSinchronizer*, const std::string& text, std::int32_t) {
    if (observer && !text.empty()) observer->Progress(text);
  };
  Log("Verificação em segundo plano em " + RedactURLCredentials(settings_.BaseURL) +
      (proxy.HasProxy() ? " via proxy " + proxy.Host + ":" + proxy.Port : " sem proxy") +
      (settings_.MaxBytesPerSecond > 0 ? "; até " + std::to_string(settings_.MaxBytesPerSecond / 1024) + " KB/s"
                                       : std::string()));
  const auto started = std::chrono::steady_clock::now();
  // A start of the launcher that waits for the folder (another user's, or
  // one with UniqueInstance off) must not wait for this fetch: it claims the
  // folder, and the fetch gives it up, keeping what it staged.
  std::atomic<bool> checked{false}, yielded{false};
  std::thread watcher;
  try {
    // Polls every kClaimPoll until the check ends. A claim on the folder sets yielded and cancels
    // the transfer, which makes Synchronize throw.
    watcher = StartThreadAtOwnPriority([&] {
      while (!checked) {
        if (TFileSinchronizer::Claimed(settings_.LocalDir)) {
          yielded = true;
          cancel_ = true;
          return;
        }
        std::this_thread::sleep_for(kClaimPoll);
      }
    });
  } catch (const std::system_error&) {
    // Without the watcher a waiting start waits for the fetch, as a second update would.
  }
  // Must run on both paths: it stops the watcher and joins it before the locals it references go,
  // and a joinable std::thread destroyed would terminate the program.
  const auto endWatch = [&] {
    checked = true;
    if (watcher.joinable()) watcher.join();
  };
  try {
    sync.Synchronize(settings_.BaseURL, settings_.IgnoreFiles, settings_.LocalDir, proxy, "");
    endWatch();
  } catch (const std::exception& error) {
    endWatch();
    // Stop wins over a yield when both happened.
    if (yielded && !stop_) {
      Log("Verificação em segundo plano interrompida: outro início do lançador precisa da pasta; o que foi baixado "
          "fica para a próxima vez");
    } else if (stop_) {
      Log("Verificação em segundo plano interrompida: a aplicação terminou; o que foi baixado fica para a próxima vez");
    } else {
      Log("Verificação em segundo plano falhou: " + ErrorLogText(error) + "; nova tentativa no próximo intervalo");
    }
    return;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  switch (sync.StageOutcome()) {
    case TFileSinchronizer::TStageOutcome::Staged: {
      const std::int64_t bytes = sync.BytesDownloaded();
      // Example: 10485760 bytes in 4 s gives 10485760 / 4 / 1024 = 2560 KB/s; zero seconds gives 0
      // and no division.
      const std::int64_t rate = seconds > 0 ? static_cast<std::int64_t>(static_cast<double>(bytes) / seconds / 1024) : 0;
      // Clamped at 0 before the unsigned cast, so a negative count cannot wrap.
      Log("Nova versão baixada em segundo plano: " + ByteCountText(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0))) +
          " em " + std::to_string(static_cast<std::int64_t>(seconds)) + " s (" + std::to_string(rate) +
          " KB/s); será instalada quando a aplicação terminar ou no próximo início");
      break;
    }
    case TFileSinchronizer::TStageOutcome::AlreadyStaged:
      Log("Verificação em segundo plano: a versão publicada já está baixada");
      break;
    case TFileSinchronizer::TStageOutcome::InStep:
      Log("Verificação em segundo plano: nenhuma versão nova");
      return;
    case TFileSinchronizer::TStageOutcome::NotNow:
      Log("Verificação em segundo plano adiada: outra atualização usa a pasta, ou uma instalação interrompida "
          "espera o próximo início");
      return;
  }
  // Only Staged and AlreadyStaged reach here; the other outcomes return above.
  if (OnStaged) OnStaged();
}

}  // namespace kiv
