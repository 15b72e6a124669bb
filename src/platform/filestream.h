#pragma once
// A file opened by UTF-8 path as a TStream (one RAII owner of the OS handle).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace kiv {

class TFileStream : public TStream {
 public:
  enum TMode { fmOpenRead, fmCreate, fmCreateNew };

  // fmOpenRead: an existing file, read only, others may read it too; raises
  // EFOpenError, scannotopenfile with the path, ": " and the system's text.
  // fmCreate: creates or truncates the file for writing; raises EFCreateError.
  // fmCreateNew: creates the file for writing only when nothing (not even a
  // link) stands at the path, so that a name chosen for a temporary file in a
  // folder other users may write to cannot be taken over; raises EFCreateError.
  TFileStream(const std::string& fileName, TMode mode);
  // Takes over a file the platform layer opened itself (a descriptor on
  // POSIX, a HANDLE on Windows, as std::intptr_t); `fileName` names it in
  // messages.
  TFileStream(const std::string& fileName, std::intptr_t osFile);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override;
  std::int64_t Size() const override;

  const std::string& FileName() const noexcept { return fileName_; }
  // Flushes and closes now, raising EWriteError when the data did not reach the
  // file; later calls do nothing. The destructor closes silently.
  void Close();
  // Makes what was written so far durable (fsync, FlushFileBuffers) before
  // anything that relies on it is done; raises EWriteError.
  void FlushToDisk();

 private:
  struct Handle;
  std::string fileName_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace kiv
