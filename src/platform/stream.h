#pragma once
// Byte streams: the archive reader reads from one and extracts entries into
// others. TMemoryStream lives here; TFileStream (platform/filestream.h) opens
// files by UTF-8 path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EStreamError, Exception);
// Fewer bytes were available than a read needed.
KIV_DECLARE_EXCEPTION(EReadError, EStreamError);
// A write could not be completed.
KIV_DECLARE_EXCEPTION(EWriteError, EStreamError);
// A file could not be opened or created; the message names the path.
KIV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KIV_DECLARE_EXCEPTION(EFCreateError, EStreamError);

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to `count` bytes at the current position; returns how many were
  // read (0 at the end of the stream).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes all `count` bytes or raises EWriteError.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  // Moves to an absolute position (not past the end for reading); raises
  // EStreamError for a negative position.
  virtual void Seek(std::int64_t position) = 0;
  // Position and Size raise EStreamError when the system cannot tell them.
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;

  // Reads exactly `count` bytes or raises EReadError (sstreamreaderror).
  void ReadBuffer(void* buffer, std::size_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

  const std::string& Data() const noexcept { return data_; }
  std::string TakeData() noexcept;  // leaves the stream empty, at position 0

 private:
  std::string data_;
  std::int64_t position_ = 0;
};

}  // namespace kiv
