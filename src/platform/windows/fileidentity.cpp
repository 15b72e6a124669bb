#include "platform/fileidentity.h"

#include <windows.h>
#include <winioctl.h>

#include "platform/windows/filefacts.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

// The leading fields of the records FSCTL_READ_FILE_USN_DATA returns: version
// 2 with 64-bit file references (NTFS), version 3 with 128-bit ones (ReFS).
struct TUsnRecordHeader {
  DWORD RecordLength;
  WORD MajorVersion;
  WORD MinorVersion;
};
struct TUsnRecordV2 {
  TUsnRecordHeader Header;
  DWORDLONG FileReferenceNumber;
  DWORDLONG ParentFileReferenceNumber;
  LONGLONG Usn;
};
struct TUsnRecordV3 {
  TUsnRecordHeader Header;
  BYTE FileReferenceNumber[16];
  BYTE ParentFileReferenceNumber[16];
  LONGLONG Usn;
};

// Attributes only: no read access is asked for, and every sharing mode is
// granted, so a file the client holds open is still examined.
TWinHandle OpenForAttributes(const std::string& path) {
  return TWinHandle(CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

TChangeStamp JournalNumber(HANDLE file, std::uint64_t& usn) {
  // Room for the record and the longest file name.
  alignas(8) BYTE buffer[sizeof(TUsnRecordV3) + 2 * (MAX_PATH + 8)] = {};
  DWORD returned = 0;
  if (!DeviceIoControl(file, FSCTL_READ_FILE_USN_DATA, nullptr, 0, buffer, sizeof buffer, &returned, nullptr)) {
    switch (GetLastError()) {
      case ERROR_INVALID_FUNCTION:  // a file system without journals (FAT, network shares)
      case ERROR_NOT_SUPPORTED:
      case ERROR_INVALID_PARAMETER:
      case ERROR_JOURNAL_NOT_ACTIVE:
      case ERROR_JOURNAL_DELETE_IN_PROGRESS:
        return TChangeStamp::NotKept;
      default:
        return TChangeStamp::Failed;
    }
  }
  const auto* header = reinterpret_cast<const TUsnRecordHeader*>(buffer);
  LONGLONG number = 0;
  if (header->MajorVersion == 2 && returned >= sizeof(TUsnRecordV2)) {
    number = reinterpret_cast<const TUsnRecordV2*>(buffer)->Usn;
  } else if (header->MajorVersion >= 3 && returned >= sizeof(TUsnRecordV3)) {
    number = reinterpret_cast<const TUsnRecordV3*>(buffer)->Usn;
  } else {
    return TChangeStamp::NotKept;
  }
  // 0: no change of the file has been journalled, which is also what every
  // file shows where the journal was never started or has been deleted: no
  // stamp to rely on.
  usn = number > 0 ? static_cast<std::uint64_t>(number) : 0;
  return TChangeStamp::Read;
}

bool ReadFileFacts(const std::string& path, TFileFacts& facts) {
  const TWinHandle file = OpenForAttributes(path);
  if (!file.Valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandle(file.Get(), &info) ||
      !GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic))
    return false;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  facts.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.WriteTime = FileTimeValue(basic.LastWriteTime);
  facts.ChangeTime = FileTimeValue(basic.ChangeTime);
  facts.Volume = info.dwVolumeSerialNumber;
  facts.Index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.ChangeStamp = 0;
  JournalNumber(file.Get(), facts.ChangeStamp);
  return true;
}

bool ListingsCarryChangeStamps() { return false; }

TChangeStamp ReadChangeStamp(const std::string& path, std::uint64_t& stamp) {
  const TWinHandle file = OpenForAttributes(path);
  if (!file.Valid()) return TChangeStamp::Failed;
  stamp = 0;
  return JournalNumber(file.Get(), stamp);
}

std::int64_t WriteTimeTicksPerSecond() { return 10000000; }

}  // namespace kiv
