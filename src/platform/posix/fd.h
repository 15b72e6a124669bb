#pragma once
// The RAII owner of a POSIX file descriptor, the counterpart of windows/handles.h.
// Only code under platform/posix includes this.

#include <unistd.h>

#include <utility>

namespace kiv {

// An open file descriptor (file, pipe end); -1 means "none". Closing errors
// are not reported here: code that must know whether written data reached
// the file takes the descriptor with Release() and closes it itself.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  TFd& operator=(TFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  // The descriptor, no longer owned.
  int Release() noexcept { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace kiv
