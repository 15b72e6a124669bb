#pragma once
// Where data appended to a Windows executable ends when the executable also
// carries an Authenticode signature. Signing tools put the signature (the
// "certificate table" named by the security directory of the PE header) after
// everything else, padded to a multiple of 8 bytes, so a package signed after
// it was built reads: executable, archive, zero padding, certificate table.

#include <cstdint>
#include <memory>

#include "platform/stream.h"

namespace kiv {

// The file position and size of the certificate table; Size 0 when the stream
// is no PE file or its security directory is empty or points outside the file.
struct TCertificateTable {
  std::int64_t Offset = 0;
  std::int64_t Size = 0;
  bool Present() const noexcept { return Size > 0; }
};

// Reads the PE header of `file` (PE32 and PE32+); never raises for a file that
// is no executable, only for read errors of the stream itself.
TCertificateTable FindCertificateTable(TStream& file);

// Where an archive appended to `file` ends: the end of the file, unless a
// certificate table ends the file, in which case the table's start, less the
// zero bytes (at most 7) the signing tool padded with when the archive's end
// record is found right before them.
std::int64_t AppendedArchiveEnd(TStream& file);

// A read-only view of the first `size` bytes of a stream, owned or borrowed.
class TStreamPrefix : public TStream {
 public:
  TStreamPrefix(TStream& stream, std::int64_t size);
  TStreamPrefix(std::unique_ptr<TStream> stream, std::int64_t size);
  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;  // raises EWriteError
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }

 private:
  std::unique_ptr<TStream> owned_;
  TStream& stream_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

// `stream` limited to AppendedArchiveEnd(*stream); the stream itself when nothing follows the archive.
std::unique_ptr<TStream> AppendedArchiveView(std::unique_ptr<TStream> stream);

}  // namespace kiv
