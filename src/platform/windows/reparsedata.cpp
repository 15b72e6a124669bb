#include "platform/windows/reparsedata.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace kiv {

namespace {

// The layout of REPARSE_DATA_BUFFER (ntifs.h, not in the SDK's user-mode
// headers): a header, then for both kinds four USHORTs (offsets and lengths
// in bytes of the substitute and print names within the path buffer), the
// symbolic link's ULONG flags, then the path buffer.
constexpr std::size_t kHeader = 8;  // ULONG tag, USHORT data length, USHORT reserved
constexpr unsigned long kMountPoint = 0xA0000003UL;
constexpr unsigned long kSymbolicLink = 0xA000000CUL;
constexpr std::uint32_t kSymlinkRelative = 1;

std::uint16_t Word(const unsigned char* bytes) {
  std::uint16_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint32_t DoubleWord(const unsigned char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// "\??\" is the NT namespace of DOS devices; "\\?\" names the same for Win32.
std::wstring Win32Form(std::wstring path) {
  if (path.rfind(L"\\??\\", 0) == 0) path[1] = L'\\';
  return path;
}

}  // namespace

unsigned long ReparseTag(const void* data, std::size_t size) {
  return size >= 4 ? DoubleWord(static_cast<const unsigned char*>(data)) : 0;
}

bool ParseLinkTarget(const void* data, std::size_t size, TLinkTarget& target) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size < kHeader + 8) return false;
  target = TLinkTarget{};
  target.Tag = DoubleWord(bytes);
  const std::size_t dataLength = Word(bytes + 4);
  if (kHeader + dataLength > size) return false;
  std::size_t paths = kHeader + 8;
  if (target.Tag == kSymbolicLink) {
    if (dataLength < 12) return false;
    target.Relative = (DoubleWord(bytes + kHeader + 8) & kSymlinkRelative) != 0;
    paths += 4;
  } else if (target.Tag != kMountPoint) {
    return false;
  }
  const std::size_t offset = Word(bytes + kHeader);
  const std::size_t length = Word(bytes + kHeader + 2);
  if (length == 0 || length % sizeof(wchar_t) != 0 || paths + offset + length > kHeader + dataLength) return false;
  std::wstring path(length / sizeof(wchar_t), L'\0');
  std::memcpy(path.data(), bytes + paths + offset, length);
  target.Path = target.Relative ? path : Win32Form(path);
  if (!target.Relative && target.Path.rfind(L"\\\\?\\", 0) != 0) return false;  // a device path: not followed
  return true;
}

}  // namespace kiv
