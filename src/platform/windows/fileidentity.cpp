#include "platform/fileidentity.h"

#include <windows.h>

#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

bool ReadFileFacts(const std::string& path, TFileFacts& facts) {
  // Attributes only: no read access is asked for, and every sharing mode is
  // granted, so a file the client holds open is still examined.
  TWinHandle file(CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  facts.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.WriteTime = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                              info.ftLastWriteTime.dwLowDateTime);
  facts.Volume = info.dwVolumeSerialNumber;
  facts.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

std::int64_t WriteTimeTicksPerSecond() { return 10000000; }

}  // namespace kiv
