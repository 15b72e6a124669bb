#pragma once
// The few parts of a PE image (PE32 and PE32+) the launcher reads from an
// executable file: a data directory entry and the file position of a
// virtual address. Read through a stream, so that a package on disk is
// read the same way on every system (the publisher's tool runs on Linux).
// Nothing here raises for a file that is no executable; only the stream's
// own read errors pass through.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/stream.h"

namespace kiv {

// Data directory indexes of the optional header.
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kSecurityDirectory = 4;

struct TDataDirectory {
  std::uint32_t Address = 0;  // a virtual address; the security directory's is a file offset
  std::uint32_t Size = 0;
};

// The data directory `index` of `file`; nothing when the file is no PE image
// or has no such entry.
std::optional<TDataDirectory> ReadDataDirectory(TStream& file, std::uint32_t index);

// The file position of the virtual address `address` (a section's raw data
// holding `size` bytes from it); nothing when no section holds them.
std::optional<std::int64_t> FileOffsetOfAddress(TStream& file, std::uint32_t address, std::uint32_t size);

// Reads `count` bytes at `position`; false when they are not all in the file.
bool ReadAt(TStream& file, std::int64_t position, unsigned char* buffer, std::size_t count);

inline std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace kiv
