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
// gets it back, removed from the multi handle, when the request ended; its
// callbacks run on the multiplexer's thread meanwhile, while the client's
// thread waits. The multiplexer must outlive every client that uses it.

#include <memory>

namespace kiv {

class THTTPMultiplexer {
 public:
  THTTPMultiplexer();
  ~THTTPMultiplexer();
  THTTPMultiplexer(const THTTPMultiplexer&) = delete;
  THTTPMultiplexer& operator=(const THTTPMultiplexer&) = delete;

  // Runs the transfer of `easy` (a CURL* set up for a request) to its end
  // and returns its CURLcode (as an int: this header names no libcurl type).
  // Raises EHTTPClientError when the handle cannot be added.
  int Perform(void* easy);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiv
