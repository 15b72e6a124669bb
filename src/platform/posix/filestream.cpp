#include "platform/filestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/oserror.h"
#include "platform/posix/fd.h"

namespace kiv {

struct TFileStream::Handle {
  TFd fd;
};

TFileStream::TFileStream(const std::string& fileName, TMode mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  if (mode == fmOpenRead) {
    handle_->fd.Reset(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle_->fd.Valid())
      throw EFOpenError("Unable to open file \"" + fileName + "\": " + SystemErrorMessage(LastOSErrorCode()));
  } else {
    // O_EXCL also refuses a link at the path, dangling or not.
    const int how = mode == fmCreateNew ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
    handle_->fd.Reset(::open(fileName.c_str(), O_WRONLY | how | O_CLOEXEC, 0644));
    if (!handle_->fd.Valid())
      throw EFCreateError("Unable to create file \"" + fileName + "\": " + SystemErrorMessage(LastOSErrorCode()));
  }
}

TFileStream::TFileStream(const std::string& fileName, std::intptr_t osFile)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  handle_->fd.Reset(static_cast<int>(osFile));
}

TFileStream::~TFileStream() = default;

void TFileStream::Close() {
  if (!handle_ || !handle_->fd.Valid()) return;
  if (::close(handle_->fd.Release()) != 0)
    throw EWriteError("Unable to write file \"" + fileName_ + "\": " + SystemErrorMessage(errno));
}

void TFileStream::FlushToDisk() {
  if (!handle_->fd.Valid() || ::fsync(handle_->fd.Get()) != 0)
    throw EWriteError("Unable to write file \"" + fileName_ + "\": " + SystemErrorMessage(errno));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (!handle_->fd.Valid()) throw EReadError("Stream read error");
  for (;;) {
    const ssize_t got = ::read(handle_->fd.Get(), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw EReadError("Stream read error: " + SystemErrorMessage(errno));
  }
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (!handle_->fd.Valid()) throw EWriteError("Stream write error");
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t put = ::write(handle_->fd.Get(), in, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Unable to write file \"" + fileName_ + "\": " + SystemErrorMessage(errno));
    }
    in += put;
    count -= static_cast<std::size_t>(put);
  }
}

void TFileStream::Seek(std::int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  if (::lseek(handle_->fd.Get(), static_cast<off_t>(position), SEEK_SET) < 0)
    throw EStreamError("Stream seek error: " + SystemErrorMessage(errno));
}

std::int64_t TFileStream::Position() const {
  if (!handle_->fd.Valid()) return 0;  // closed
  const off_t at = ::lseek(handle_->fd.Get(), 0, SEEK_CUR);
  if (at < 0) throw EStreamError("Stream position error: " + SystemErrorMessage(errno));
  return static_cast<std::int64_t>(at);
}

std::int64_t TFileStream::Size() const {
  struct stat info {};
  if (!handle_->fd.Valid()) return 0;  // closed
  if (::fstat(handle_->fd.Get(), &info) != 0) throw EStreamError("Stream size error: " + SystemErrorMessage(errno));
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace kiv
