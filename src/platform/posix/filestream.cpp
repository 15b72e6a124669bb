/*
 * Implements TFileStream over a POSIX descriptor owned through TFd inside Handle. The constructors
 * open or adopt the descriptor, and Read, Write, Seek, Position and Size act on it. Close releases
 * it so that a close failure can be raised, after which the stream counts as closed. Failures
 * become EFOpenError, EFCreateError, EReadError, EWriteError or EStreamError, each carrying the
 * system's text.
 */
#include "platform/filestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/posix/fd.h"

namespace kiv {

struct TFileStream::Handle {
  TFd fd;
};

TFileStream::TFileStream(const std::string& fileName, TMode mode)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  if (mode == fmOpenRead) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts.
    handle_->fd.Reset(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle_->fd.Valid())
      throw EFOpenError(MessageText("scannotopenfile", {fileName}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  } else {
    // O_EXCL also refuses a link at the path, dangling or not.
    const int how = mode == fmCreateNew ? O_CREAT | O_EXCL | O_NOFOLLOW : O_CREAT | O_TRUNC;
    // fmCreateNew fails when anything exists at the path; other write modes create or empty the
    // file. New files get 0644 before the umask.
    handle_->fd.Reset(::open(fileName.c_str(), O_WRONLY | how | O_CLOEXEC, 0644));
    if (!handle_->fd.Valid())
      throw EFCreateError(MessageText("scannotcreatefile", {fileName}) + ": " + SystemErrorMessage(LastOSErrorCode()));
  }
}

TFileStream::TFileStream(const std::string& fileName, std::intptr_t osFile)
    : fileName_(fileName), handle_(std::make_unique<Handle>()) {
  // Adopts an already open descriptor, which is closed with the stream.
  handle_->fd.Reset(static_cast<int>(osFile));
}

// Destroying an unclosed stream closes the descriptor through TFd, dropping any close error.
TFileStream::~TFileStream() = default;

void TFileStream::Close() {
  // Close is repeatable: once released, the descriptor is invalid and later calls return at once.
  if (!handle_ || !handle_->fd.Valid()) return;
  // Releasing first means the descriptor is never closed twice, even when close fails; a failing
  // close can reveal lost writes, hence EWriteError.
  if (::close(handle_->fd.Release()) != 0)
    throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(errno));
}

void TFileStream::FlushToDisk() {
  // Forces written data to the device before returning.
  if (!handle_->fd.Valid() || ::fsync(handle_->fd.Get()) != 0)
    throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(errno));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (!handle_->fd.Valid()) throw EReadError(MessageText("sstreamreaderror"));
  // Retries when a signal interrupts the read; 0 means end of file, and fewer than count bytes may
  // arrive.
  for (;;) {
    const ssize_t got = ::read(handle_->fd.Get(), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw EReadError(MessageText("sstreamreaderror") + ": " + SystemErrorMessage(errno));
  }
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (!handle_->fd.Valid()) throw EWriteError(MessageText("sstreamwriteerror"));
  const auto* in = static_cast<const unsigned char*>(buffer);
  // write may take part of the buffer: with count 10 and a first write of 4, the loop writes the
  // remaining 6 from in + 4.
  while (count > 0) {
    const ssize_t put = ::write(handle_->fd.Get(), in, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(MessageText("scannotwritefile", {fileName_}) + ": " + SystemErrorMessage(errno));
    }
    in += put;
    count -= static_cast<std::size_t>(put);
  }
}

void TFileStream::Seek(std::int64_t position) {
  // Positions are absolute; lseek accepts one past the end.
  if (position < 0) throw EStreamError(MessageText("sinvalidstreamposition"));
  if (::lseek(handle_->fd.Get(), static_cast<off_t>(position), SEEK_SET) < 0)
    throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(errno));
}

std::int64_t TFileStream::Position() const {
  if (!handle_->fd.Valid()) return 0;  // closed
  // Seeking by 0 from the current position reads it without moving.
  const off_t at = ::lseek(handle_->fd.Get(), 0, SEEK_CUR);
  if (at < 0) throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(errno));
  return static_cast<std::int64_t>(at);
}

std::int64_t TFileStream::Size() const {
  struct stat info {};
  if (!handle_->fd.Valid()) return 0;  // closed
  if (::fstat(handle_->fd.Get(), &info) != 0)
    throw EStreamError(MessageText("sstreamseekerror") + ": " + SystemErrorMessage(errno));
  // The file's current size on disk, independent of the position.
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace kiv
