#pragma once
// THTTPMultiplexer lets several HTTP clients, each blocked in its own thread
// on one request, share connections: their libcurl handles run in one curl
// multi handle, driven by the multiplexer's own thread. Over HTTPS a server
// that offers HTTP/2 (ALPN) then carries many requests as streams of one
// connection; a request that starts while the first connection is still
// being made waits for it rather than opening another, and with HTTP/1.1
// every client keeps a connection of its own from the shared cache.
//
// A client hands its handle over for one request at a time (Perform) and
// gets it back, removed from the multi handle, when the request ended. The
// handle's callbacks run on the multiplexer's thread. With a receiver they
// only queue what arrives (Queue), and the receiver takes it on the client's
// own thread: the one driving thread then does no more than move the bytes
// (TLS, HTTP/2 framing) for every stream, while the clients' threads digest
// and write their bodies side by side. The multiplexer must outlive every
// client that uses it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace kiv {

class THTTPMultiplexer {
 public:
  // What a transfer received: a header line (status lines included), or a
  // piece of the body.
  enum class TPart { Header, Body };
  // Takes one part on the thread waiting in Perform, in arrival order.
  // False aborts the transfer: what still arrives is dropped and the
  // transfer soon ends with a write error (or completes, when nothing more
  // came). An exception counts as false and leaves Perform once the
  // transfer ended.
  using TReceiver = std::function<bool(TPart part, const char* data, std::size_t size)>;

  // Body bytes queued for one transfer at most: a receiver that falls behind
  // holds the driving thread (and so the connection's other streams, as
  // when the callbacks did the work themselves) rather than memory.
  static constexpr std::size_t kQueuedBodyBytes = std::size_t{256} << 10;
  // Streams on one HTTP/2 connection at most (fewer when the server says
  // so; libcurl's own default): more requests at once open one more.
  static constexpr long kStreamsPerConnection = 100;

  THTTPMultiplexer();
  ~THTTPMultiplexer();
  THTTPMultiplexer(const THTTPMultiplexer&) = delete;
  THTTPMultiplexer& operator=(const THTTPMultiplexer&) = delete;

  // Runs the transfer of `easy` (a CURL* set up for a request) to its end
  // and returns its CURLcode (as an int: this header names no libcurl type).
  // With a receiver, the handle's header and write callbacks call Queue.
  // `cancel` (borrowed, may be null): once it is true the transfer is taken
  // out of the multi handle the next time the driving thread looks (at
  // once after Wake) and ends with CURLE_ABORTED_BY_CALLBACK. Raises
  // EHTTPClientError when the handle cannot be added, and what Queue could
  // not queue (std::bad_alloc) once the transfer ended.
  int Perform(void* easy, const TReceiver& receiver = nullptr, const std::atomic<bool>* cancel = nullptr);

  // Makes the driving thread look at the transfers' cancel flags now.
  // Any thread may call it.
  void Wake() noexcept;

  // At most `connections` connections to one server from now on: a request
  // beyond them waits for a stream or a connection to free up. Without it, a
  // request that finds every HTTP/2 connection at its stream limit opens a
  // connection of its own, however many are being opened already (libcurl 7.88
  // did so on a busy machine: 17 connections for 120 requests). Any
  // thread may call it; it takes effect before the next request is added.
  void LimitConnectionsPerServer(long connections);

  // For the header and write callbacks of a transfer run with a receiver (on
  // the multiplexer's thread): queues a copy of the part for the receiver,
  // first waiting, for a body part, while kQueuedBodyBytes of the transfer's
  // body are queued. False when the receiver aborted the transfer, it was
  // cancelled, the copy could not be made (the error is kept for Perform),
  // or `easy` runs in no Perform here: the callback then fails it. Never
  // throws: it runs inside libcurl's C callbacks.
  bool Queue(void* easy, TPart part, const char* data, std::size_t size) noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiv
