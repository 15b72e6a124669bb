#include "net/httpmultiplexer.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/httpclient.h"
#include "platform/backgroundpriority.h"

namespace kiv {

namespace {

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};

// How long the driving thread sleeps at most when nothing happens: time-outs
// of the transfers are checked at least this often.
constexpr int kPollMs = 1000;

// One Perform call, on its caller's stack: the caller waits on `changed` for
// parts or the end, the driving thread for room in the queue. Each transfer
// has its own: an ending transfer wakes its own caller only.
struct TTransfer {
  CURL* easy = nullptr;
  bool queued = false;  // run with a receiver
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<THTTPMultiplexer::TPart, std::string>> parts;
  std::size_t queuedBody = 0;
  const std::atomic<bool>* cancel = nullptr;
  bool aborted = false;      // the receiver refused a part
  std::exception_ptr error;  // what Queue could not queue, raised by Perform
  bool done = false;
  CURLcode code = CURLE_OK;
};

}  // namespace

struct THTTPMultiplexer::Impl {
  std::unique_ptr<CURLM, CurlMultiDeleter> multi;
  std::mutex mutex;
  std::vector<TTransfer*> adding;                 // handed over, not yet in the multi handle
  std::unordered_map<CURL*, TTransfer*> running;  // in the multi handle (driving thread only)
  bool stopping = false;
  long hostLimit = 0;  // connections per server asked for, not yet set (0: none)
  std::thread thread;

  // Notifies under the lock: the caller's TTransfer ends with its Perform,
  // which can return as soon as the lock is released.
  static void Finish(TTransfer& transfer, CURLcode code) {
    std::lock_guard lock(transfer.mutex);
    transfer.done = true;
    transfer.code = code;
    transfer.changed.notify_all();
  }

  void Drive() {
    for (;;) {
      std::vector<TTransfer*> added;
      long limit = 0;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        added.swap(adding);
        std::swap(limit, hostLimit);
      }
      // Options of the multi handle change only here, between its calls.
      if (limit > 0) curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, limit);
      for (TTransfer* transfer : added) {
        // An exception on this thread would end the process: the caller gets the failure instead.
        try {
          running[transfer->easy] = transfer;
        } catch (const std::bad_alloc&) {
          Finish(*transfer, CURLE_OUT_OF_MEMORY);
          continue;
        }
        if (curl_multi_add_handle(multi.get(), transfer->easy) != CURLM_OK) {
          running.erase(transfer->easy);
          Finish(*transfer, CURLE_FAILED_INIT);
        }
      }
      // Cancelled transfers leave at once, whatever their connection is doing.
      for (auto it = running.begin(); it != running.end();) {
        TTransfer* transfer = it->second;
        if (transfer->cancel == nullptr || !transfer->cancel->load()) {
          ++it;
          continue;
        }
        curl_multi_remove_handle(multi.get(), it->first);
        it = running.erase(it);
        Finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
      }
      int active = 0;
      curl_multi_perform(multi.get(), &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi.get(), easy);
        const auto found = running.find(easy);
        if (found == running.end()) continue;
        TTransfer* transfer = found->second;
        running.erase(found);
        Finish(*transfer, code);
      }
      curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    // Nobody should be waiting any more; whoever still is gets an aborted transfer.
    std::vector<TTransfer*> late;
    {
      std::lock_guard lock(mutex);
      late.swap(adding);
    }
    for (TTransfer* transfer : late) Finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
    for (const auto& [easy, transfer] : running) {
      curl_multi_remove_handle(multi.get(), easy);
      Finish(*transfer, CURLE_ABORTED_BY_CALLBACK);
    }
    running.clear();
  }
};

THTTPMultiplexer::THTTPMultiplexer() : impl_(std::make_unique<Impl>()) {
  THTTPClient::EnsureLibraryReady();
  impl_->multi.reset(curl_multi_init());
  if (!impl_->multi) throw EHTTPClientError("libcurl: cannot create a multi handle");
  // Requests to one server over HTTP/2 go as streams of one connection.
  curl_multi_setopt(impl_->multi.get(), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
  curl_multi_setopt(impl_->multi.get(), CURLMOPT_MAX_CONCURRENT_STREAMS, kStreamsPerConnection);
  // The transfers of a background fetch stay in the background.
  impl_->thread = StartThreadAtOwnPriority([impl = impl_.get()] { impl->Drive(); });
}

THTTPMultiplexer::~THTTPMultiplexer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi.get());
  impl_->thread.join();
}

void THTTPMultiplexer::Wake() noexcept { curl_multi_wakeup(impl_->multi.get()); }

void THTTPMultiplexer::LimitConnectionsPerServer(long connections) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->hostLimit = connections;
  }
  curl_multi_wakeup(impl_->multi.get());
}

int THTTPMultiplexer::Perform(void* handle, const TReceiver& receiver, const std::atomic<bool>* cancel) {
  TTransfer transfer;
  transfer.easy = static_cast<CURL*>(handle);
  transfer.queued = static_cast<bool>(receiver);
  transfer.cancel = cancel;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->stopping) throw EHTTPClientError("libcurl: the multiplexer is stopping");
    impl_->adding.push_back(&transfer);
  }
  curl_multi_wakeup(impl_->multi.get());
  std::exception_ptr error;
  std::unique_lock lock(transfer.mutex);
  for (;;) {
    transfer.changed.wait(lock, [&] { return transfer.done || !transfer.parts.empty(); });
    if (transfer.parts.empty()) break;  // ended, and everything taken
    const auto part = std::move(transfer.parts.front());
    transfer.parts.pop_front();
    if (part.first == TPart::Body) transfer.queuedBody -= part.second.size();
    transfer.changed.notify_all();  // room for the driving thread
    if (transfer.aborted) continue;
    lock.unlock();
    bool keep = false;
    try {
      keep = receiver(part.first, part.second.data(), part.second.size());
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (!keep && !transfer.aborted) {
      transfer.aborted = true;
      transfer.changed.notify_all();
    }
  }
  if (!error) error = transfer.error;
  if (error) std::rethrow_exception(error);
  return static_cast<int>(transfer.code);
}

bool THTTPMultiplexer::Queue(void* handle, TPart part, const char* data, std::size_t size) noexcept {
  const auto found = impl_->running.find(static_cast<CURL*>(handle));
  if (found == impl_->running.end() || !found->second->queued) return false;
  TTransfer& transfer = *found->second;
  const auto cancelled = [&] { return transfer.cancel != nullptr && transfer.cancel->load(); };
  std::unique_lock lock(transfer.mutex);
  if (part == TPart::Body)
    transfer.changed.wait(lock, [&] { return transfer.aborted || transfer.queuedBody < kQueuedBodyBytes; });
  if (transfer.aborted || cancelled()) return false;
  try {
    transfer.parts.emplace_back(part, std::string(data, size));
  } catch (...) {
    // Out of memory for the copy: the transfer fails, and its caller learns why.
    transfer.error = std::current_exception();
    transfer.aborted = true;
    transfer.changed.notify_all();
    return false;
  }
  if (part == TPart::Body) transfer.queuedBody += size;
  transfer.changed.notify_all();
  return true;
}

}  // namespace kiv
