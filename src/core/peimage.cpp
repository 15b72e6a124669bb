/*
 * Finds PE data directories and maps virtual addresses to file positions by reading fixed header
 * fields through a bounds-checked ReadAt. ReadHeaders follows the DOS header to the PE signature,
 * takes the section count and optional-header size, and picks the directory offsets by the
 * optional header's magic. Both public functions call it anew on each use and return nullopt
 * whenever a field lies outside the file or the image is neither PE32 nor PE32+.
 */
#include "core/peimage.h"

namespace kiv {
namespace {

struct THeaders {
  std::int64_t Optional = 0;  // file position of the optional header
  std::uint16_t OptionalSize = 0;
  std::uint16_t Sections = 0;
  std::int64_t CountAt = 0;        // NumberOfRvaAndSizes, relative to Optional
  std::int64_t DirectoriesAt = 0;  // the first data directory, relative to Optional
};

std::optional<THeaders> ReadHeaders(TStream& file) {
  unsigned char buffer[4];
  if (!ReadAt(file, 0, buffer, 2) || buffer[0] != 'M' || buffer[1] != 'Z') return std::nullopt;
  if (!ReadAt(file, 0x3C, buffer, 4)) return std::nullopt;
  const std::int64_t pe = Le32(buffer);
  if (!ReadAt(file, pe, buffer, 4) || Le32(buffer) != 0x00004550) return std::nullopt;  // "PE\0\0"
  THeaders headers;
  // COFF file header (20 bytes) after the signature: the section count at 2,
  // the size of the optional header at 16.
  if (!ReadAt(file, pe + 4 + 2, buffer, 2)) return std::nullopt;
  headers.Sections = Le16(buffer);
  if (!ReadAt(file, pe + 4 + 16, buffer, 2)) return std::nullopt;
  headers.OptionalSize = Le16(buffer);
  // The 4 signature bytes plus the 20-byte COFF header put the optional header 24 bytes after the
  // signature.
  headers.Optional = pe + 24;
  if (!ReadAt(file, headers.Optional, buffer, 2)) return std::nullopt;
  switch (Le16(buffer)) {
    case 0x10B:  // PE32
      // The 64-bit fields that come earlier in PE32+ move both offsets 16 bytes later than in
      // PE32.
      headers.CountAt = 92;
      headers.DirectoriesAt = 96;
      break;
    case 0x20B:  // PE32+
      headers.CountAt = 108;
      headers.DirectoriesAt = 112;
      break;
    default:
      return std::nullopt;
  }
  return headers;
}

}  // namespace

bool ReadAt(TStream& file, std::int64_t position, unsigned char* buffer, std::size_t count) {
  // Checked before seeking, so a negative position or a range past the end gives false without
  // touching the stream.
  if (position < 0 || position + static_cast<std::int64_t>(count) > file.Size()) return false;
  file.Seek(position);
  file.ReadBuffer(buffer, count);
  return true;
}

std::optional<TDataDirectory> ReadDataDirectory(TStream& file, std::uint32_t index) {
  const std::optional<THeaders> headers = ReadHeaders(file);
  if (!headers) return std::nullopt;
  unsigned char buffer[8];
  if (!ReadAt(file, headers->Optional + headers->CountAt, buffer, 4) || Le32(buffer) <= index) return std::nullopt;
  const std::int64_t entry = headers->DirectoriesAt + std::int64_t{index} * 8;
  // Each entry is 8 bytes, address then size, and must lie inside the declared optional header:
  // PE32 index 4 starts at 96 + 32 = 128 and needs an OptionalSize of at least 136.
  if (entry + 8 > headers->OptionalSize || !ReadAt(file, headers->Optional + entry, buffer, 8)) return std::nullopt;
  return TDataDirectory{Le32(buffer), Le32(buffer + 4)};
}

std::optional<std::int64_t> FileOffsetOfAddress(TStream& file, std::uint32_t address, std::uint32_t size) {
  const std::optional<THeaders> headers = ReadHeaders(file);
  if (!headers) return std::nullopt;
  const std::int64_t table = headers->Optional + headers->OptionalSize;
  for (std::uint16_t i = 0; i < headers->Sections; ++i) {
    // A section header: virtual size at 8, virtual address at 12, raw size at 16, raw position at 20.
    unsigned char section[40];
    if (!ReadAt(file, table + std::int64_t{i} * 40, section, sizeof section)) return std::nullopt;
    const std::uint64_t start = Le32(section + 12);
    const std::uint64_t rawSize = Le32(section + 16);
    // Checked against the raw size, so bytes that exist only in memory do not match; the 64-bit
    // sum keeps address + size from wrapping.
    if (address < start || std::uint64_t{address} + size > start + rawSize) continue;
    // The first section that holds the range decides: start 0x2000 at raw position 0x600 maps
    // address 0x2100 to 0x700.
    return static_cast<std::int64_t>(Le32(section + 20) + (address - start));
  }
  return std::nullopt;
}

}  // namespace kiv
