#include "core/signedexecutable.h"

#include <algorithm>

#include "core/embeddedunzipper.h"

namespace kiv {
namespace {

constexpr std::int64_t kMaxPadding = 7;
constexpr std::uint32_t kSecurityDirectory = 4;

bool ReadAt(TStream& file, std::int64_t position, unsigned char* buffer, std::size_t count) {
  if (position < 0 || position + static_cast<std::int64_t>(count) > file.Size()) return false;
  file.Seek(position);
  file.ReadBuffer(buffer, count);
  return true;
}

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

TCertificateTable FindCertificateTable(TStream& file) {
  unsigned char buffer[8];
  if (!ReadAt(file, 0, buffer, 2) || buffer[0] != 'M' || buffer[1] != 'Z') return {};
  if (!ReadAt(file, 0x3C, buffer, 4)) return {};
  const std::int64_t pe = Le32(buffer);
  if (!ReadAt(file, pe, buffer, 4) || Le32(buffer) != 0x00004550) return {};  // "PE\0\0"
  // COFF file header (20 bytes) after the signature; its size of the optional header at 16.
  if (!ReadAt(file, pe + 4 + 16, buffer, 2)) return {};
  const std::uint16_t optionalSize = Le16(buffer);
  const std::int64_t optional = pe + 24;
  if (!ReadAt(file, optional, buffer, 2)) return {};
  std::int64_t countAt = 0;
  std::int64_t directories = 0;
  switch (Le16(buffer)) {
    case 0x10B:  // PE32
      countAt = 92;
      directories = 96;
      break;
    case 0x20B:  // PE32+
      countAt = 108;
      directories = 112;
      break;
    default:
      return {};
  }
  if (!ReadAt(file, optional + countAt, buffer, 4) || Le32(buffer) <= kSecurityDirectory) return {};
  const std::int64_t entry = directories + kSecurityDirectory * 8;
  if (entry + 8 > optionalSize || !ReadAt(file, optional + entry, buffer, 8)) return {};
  // The security directory holds a file offset, not a virtual address.
  TCertificateTable table{Le32(buffer), Le32(buffer + 4)};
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
  const std::int64_t padding = std::min(kMaxPadding, table.Offset);
  if (!ReadAt(file, table.Offset - padding, tail, static_cast<std::size_t>(padding))) return table.Offset;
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

void TStreamPrefix::Write(const void*, std::size_t) { throw EWriteError("Stream write error"); }

void TStreamPrefix::Seek(std::int64_t position) {
  if (position < 0) throw EStreamError("Invalid stream position");
  position_ = position;
}

std::unique_ptr<TStream> AppendedArchiveView(std::unique_ptr<TStream> stream) {
  const std::int64_t end = AppendedArchiveEnd(*stream);
  if (end == stream->Size()) return stream;
  return std::make_unique<TStreamPrefix>(std::move(stream), end);
}

}  // namespace kiv
