#pragma once
// A TCP relay on loopback that adds a fixed delay to every chunk in each
// direction (the kernel here has no netem): each chunk read on one side is
// written to the other side `delay` after it arrived, so the round trip grows
// by twice the delay while the throughput stays that of loopback.
// Benchmark use only (POSIX sockets, threads detached per connection).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

class TDelayRelay {
 public:
  TDelayRelay(int targetPort, std::chrono::milliseconds delay) : targetPort_(targetPort), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 64) != 0)
      throw std::runtime_error("relay: cannot listen");
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    std::thread([this] { Accept(); }).detach();
  }
  ~TDelayRelay() { ::shutdown(listener_, SHUT_RDWR); }  // connections end with their peers
  TDelayRelay(const TDelayRelay&) = delete;
  TDelayRelay& operator=(const TDelayRelay&) = delete;
  int Port() const { return port_; }

 private:
  struct TPipe {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> chunks;  // empty string: end
  };

  static void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  void Accept() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(targetPort_));
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      NoDelay(client);
      NoDelay(server);
      // Each descriptor is closed by the writer that writes to it, after the
      // reader of the other direction has ended too (shared ownership).
      auto fds = std::shared_ptr<int[]>(new int[2]{client, server}, [](int* p) {
        ::close(p[0]);
        ::close(p[1]);
        delete[] p;
      });
      Forward(fds, client, server);
      Forward(fds, server, client);
    }
  }

  void Forward(std::shared_ptr<int[]> fds, int from, int to) {
    auto pipe = std::make_shared<TPipe>();
    const auto delay = delay_;
    std::thread([fds, pipe, from, delay] {
      std::string buffer(1 << 16, '\0');
      for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        std::lock_guard lock(pipe->mutex);
        pipe->chunks.emplace_back(std::chrono::steady_clock::now() + delay,
                                  got > 0 ? buffer.substr(0, static_cast<std::size_t>(got)) : std::string());
        pipe->ready.notify_one();
        if (got <= 0) return;
      }
    }).detach();
    std::thread([fds, pipe, to] {
      for (;;) {
        std::pair<std::chrono::steady_clock::time_point, std::string> chunk;
        {
          std::unique_lock lock(pipe->mutex);
          pipe->ready.wait(lock, [&] { return !pipe->chunks.empty(); });
          chunk = std::move(pipe->chunks.front());
          pipe->chunks.pop_front();
        }
        std::this_thread::sleep_until(chunk.first);
        if (chunk.second.empty()) {
          ::shutdown(to, SHUT_WR);
          return;
        }
        for (std::size_t sent = 0; sent < chunk.second.size();) {
          const ssize_t put = ::send(to, chunk.second.data() + sent, chunk.second.size() - sent, MSG_NOSIGNAL);
          if (put <= 0) return;
          sent += static_cast<std::size_t>(put);
        }
      }
    }).detach();
  }

  int listener_ = -1;
  int port_ = 0;
  int targetPort_;
  std::chrono::milliseconds delay_;
};
