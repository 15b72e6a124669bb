#include "platform/windows/folderlisting.h"

#include "platform/windows/filefacts.h"
#include "platform/windows/wide.h"

namespace kiv {

TPathKind KindOfAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return TPathKind::None;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return folder ? TPathKind::Link : TPathKind::File;
  if (folder) return TPathKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return TPathKind::Other;
  return TPathKind::File;
}

std::vector<TFolderEntry> ListOpenFolder(HANDLE folder) {
  // The folder's index gives every entry's attributes, size, times and file
  // id in large batches, and its own handle the volume serial: no entry is
  // opened. An entry's own attributes are given, never its target's, so a
  // link is seen as a link.
  std::vector<TFolderEntry> entries;
  BY_HANDLE_FILE_INFORMATION own{};
  if (!GetFileInformationByHandle(folder, &own) || (own.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return entries;
  // 64 KiB: the most a network folder returns in one batch.
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
  // The first batch restarts the scan: a handle listed before would go on
  // where it stopped.
  FILE_INFO_BY_HANDLE_CLASS batch = FileIdBothDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, batch, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t)))) {
    batch = FileIdBothDirectoryInfo;
    const auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      const std::wstring_view name(info->FileName, info->FileNameLength / sizeof(WCHAR));
      if (name != L"." && name != L"..") {
        TFolderEntry entry;
        entry.Name = Narrow(name);
        entry.Kind = KindOfAttributes(info->FileAttributes);
        // A file link's own entry says nothing about the file it leads to:
        // its facts are read through the link (ReadFileFacts).
        if (entry.Kind == TPathKind::File && (info->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
          entry.HasFacts = true;
          entry.Facts.Size = static_cast<std::uint64_t>(info->EndOfFile.QuadPart);
          entry.Facts.WriteTime = FileTimeValue(info->LastWriteTime);
          entry.Facts.ChangeTime = FileTimeValue(info->ChangeTime);
          entry.Facts.Volume = own.dwVolumeSerialNumber;
          entry.Facts.Index = static_cast<std::uint64_t>(info->FileId.QuadPart);
        }
        entries.push_back(std::move(entry));
      }
      if (info->NextEntryOffset == 0) break;
      bytes += info->NextEntryOffset;
    }
  }
  return entries;
}

}  // namespace kiv
