#include "net/httpmultiplexer.h"

#include <curl/curl.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "net/httpclient.h"

namespace kiv {

namespace {

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const noexcept { curl_multi_cleanup(handle); }
};

// How long the driving thread sleeps at most when nothing happens: time-outs
// of the transfers are checked at least this often.
constexpr int kPollMs = 1000;

}  // namespace

struct THTTPMultiplexer::Impl {
  std::unique_ptr<CURLM, CurlMultiDeleter> multi;
  std::mutex mutex;
  std::condition_variable finished;
  std::vector<CURL*> adding;                 // handed over, not yet in the multi handle
  std::unordered_map<CURL*, CURLcode> done;  // ended, not yet taken back
  std::unordered_set<CURL*> running;         // in the multi handle (driving thread only)
  bool stopping = false;
  std::thread thread;

  void Finish(CURL* easy, CURLcode code) {
    {
      std::lock_guard lock(mutex);
      done[easy] = code;
    }
    finished.notify_all();
  }

  void Drive() {
    for (;;) {
      std::vector<CURL*> added;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        added.swap(adding);
      }
      for (CURL* easy : added) {
        if (curl_multi_add_handle(multi.get(), easy) == CURLM_OK)
          running.insert(easy);
        else
          Finish(easy, CURLE_FAILED_INIT);
      }
      int active = 0;
      curl_multi_perform(multi.get(), &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi.get(), easy);
        running.erase(easy);
        Finish(easy, code);
      }
      curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }
    // Nobody should be waiting any more; whoever still is gets an aborted transfer.
    std::vector<CURL*> late;
    {
      std::lock_guard lock(mutex);
      late.swap(adding);
    }
    for (CURL* easy : late) Finish(easy, CURLE_ABORTED_BY_CALLBACK);
    for (CURL* easy : running) {
      curl_multi_remove_handle(multi.get(), easy);
      Finish(easy, CURLE_ABORTED_BY_CALLBACK);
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
  impl_->thread = std::thread([impl = impl_.get()] { impl->Drive(); });
}

THTTPMultiplexer::~THTTPMultiplexer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi.get());
  impl_->thread.join();
}

int THTTPMultiplexer::Perform(void* handle) {
  CURL* easy = static_cast<CURL*>(handle);
  std::unique_lock lock(impl_->mutex);
  if (impl_->stopping) throw EHTTPClientError("libcurl: the multiplexer is stopping");
  impl_->adding.push_back(easy);
  lock.unlock();
  curl_multi_wakeup(impl_->multi.get());
  lock.lock();
  impl_->finished.wait(lock, [&] { return impl_->done.count(easy) != 0; });
  const CURLcode code = impl_->done[easy];
  impl_->done.erase(easy);
  return static_cast<int>(code);
}

}  // namespace kiv
