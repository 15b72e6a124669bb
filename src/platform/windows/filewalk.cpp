#include "platform/filewalk.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/windows/folderlisting.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

DWORD Attributes(const std::string& path) {
  return path.empty() ? kNoAttributes : GetFileAttributesW(WidePath(path).c_str());
}

}  // namespace

TPathKind PathKind(const std::string& path) { return KindOfAttributes(Attributes(path)); }

std::vector<TFolderEntry> ListFolder(const std::string& folder, TListing) {
  const TWinHandle handle(CreateFileW(WidePath(folder).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return {};
  return ListOpenFolder(handle.Get());
}

bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (path.empty() || !GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  // A reparse point's own size is that of its data, not of what it leads to.
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool CreateFolder(const std::string& path) {
  return CreateDirectoryW(WidePath(path).c_str(), nullptr) || DirectoryExists(path);
}

bool RemoveEmptyFolder(const std::string& path) {
  // RemoveDirectoryW on a junction would remove the junction: only real folders here.
  return PathKind(path) == TPathKind::Folder && RemoveDirectoryW(WidePath(path).c_str());
}

bool RemoveLink(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == kNoAttributes || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  // A folder link goes with RemoveDirectoryW, which removes the link and
  // leaves its target alone; a file link with DeleteFileW.
  const std::wstring wide = WidePath(path);
  // Wine keeps a folder link as a Unix symbolic link, which only DeleteFileW
  // takes away; on Windows DeleteFileW refuses a folder link and touches nothing.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && RemoveDirectoryW(wide.c_str())) return true;
  return DeleteFileW(wide.c_str()) != 0;
}

std::string RealPath(const std::string& path) {
  const TWinHandle file(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return std::string();
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.assign(length + 1, L'\0');
  }
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) return Narrow(L"\\\\" + buffer.substr(8));
  if (buffer.rfind(L"\\\\?\\", 0) == 0) return Narrow(buffer.substr(4));
  return Narrow(buffer);
}

// std::filesystem (which takes these) stumbles on the verbatim form of a
// short path; the system's calls get it from WidePath whatever the length.
std::string LongPath(const std::string& path) {
  return path.size() < MAX_PATH - 12 ? path : Narrow(WidePath(path));
}

std::string FileNameKey(const std::string& pathIn) {
  std::string path = ToForwardSlashes(pathIn);
  // Names in ASCII, nearly all of them, are upper-cased here at no cost (every
  // mapping agrees on those letters); others go through the system's.
  bool ascii = true;
  for (char& c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (ascii) return path;
  std::wstring wide = Widen(path);
  if (wide.empty()) return path;
  // NTFS compares names by upper-casing them character by character, without
  // regard to the user's language: the invariant mapping is the closest match.
  std::wstring upper(wide.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                                   upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return path;
  upper.resize(static_cast<std::size_t>(length));
  return Narrow(upper);
}

}  // namespace kiv
