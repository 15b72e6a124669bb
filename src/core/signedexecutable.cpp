/*
 * Finds where a zip archive appended to a PE executable ends when an Authenticode certificate
 * table follows it. AppendedArchiveEnd gets the table's place from FindCertificateTable, then
 * steps back over zero padding, probing each candidate end with FindEndHeader on a TStreamPrefix
 * of the file. AppendedArchiveView wraps the stream in such a prefix, so the archive reader sees
 * the archive ending at the stream's end.
 */
#include "core/signedexecutable.h"

#include <algorithm>

#include "core/embeddedunzipper.h"
#include "core/peimage.h"
#include "core/resources.h"

namespace kiv {
namespace {

constexpr std::int64_t kMaxPadding = 7;

}  // namespace

TCertificateTable FindCertificateTable(TStream& file) {
  const std::optional<TDataDirectory> entry = ReadDataDirectory(file, kSecurityDirectory);
  if (!entry) return {};
  // The security directory holds a file offset, not a virtual address.
  TCertificateTable table{entry->Address, entry->Size};
  if (table.Size == 0 || table.Offset <= 0 || table.Offset + table.Size > file.Size()) return {};
  return table;
}

std::int64_t AppendedArchiveEnd(TStream& file) {
  const std::int64_t size = file.Size();
  const TCertificateTable table = FindCertificateTable(file);
  // A table that does not end the file has something appended after it: that
  // is read as before, from the end of the file.
  if (!table.Present() || table.Offset + table.Size != size) return size;
  unsigned char tail[kMaxPadding];
  // A table that starts before byte 7 narrows the look-back so that it stays inside the file.
  const std::int64_t padding = std::min(kMaxPadding, table.Offset);
  if (!ReadAt(file, table.Offset - padding, tail, static_cast<std::size_t>(padding))) return table.Offset;
  // k = 0 probes the table start, and each further k drops one more byte, but only while that
  // byte, at Offset - k, is zero. With three zeros before the table, k = 3 ends the prefix exactly
  // at the archive.
  for (std::int64_t k = 0; k <= padding; ++k) {
    if (k > 0 && tail[padding - k] != 0) break;
    const std::int64_t end = table.Offset - k;
    TStreamPrefix prefix(file, end);
    if (FindEndHeader(prefix) >= 0) return end;
  }
  return table.Offset;
}

TStreamPrefix::TStreamPrefix(TStream& stream, std::int64_t size)
    : stream_(stream), size_(std::min(size, stream.Size())) {}

TStreamPrefix::TStreamPrefix(std::unique_ptr<TStream> stream, std::int64_t size) : TStreamPrefix(*stream, size) {
  owned_ = std::move(stream);
}

std::size_t TStreamPrefix::Read(void* buffer, std::size_t count) {
  if (position_ >= size_) return 0;
  const std::size_t n =
      static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
  stream_.Seek(position_);
  const std::size_t got = stream_.Read(buffer, n);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

void TStreamPrefix::Write(const void*, std::size_t) { throw EWriteError(MessageOf(sstreamwriteerror)); }

void TStreamPrefix::Seek(std::int64_t position) {
  if (position < 0) throw EStreamError(MessageOf(sinvalidstreamposition));
  position_ = position;
}

std::unique_ptr<TStream> AppendedArchiveView(std::unique_ptr<TStream> stream) {
  const std::int64_t end = AppendedArchiveEnd(*stream);
  if (end == stream->Size()) return stream;
  return std::make_unique<TStreamPrefix>(std::move(stream), end);
}

}  // namespace kiv
