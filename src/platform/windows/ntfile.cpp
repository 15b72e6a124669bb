#include "platform/windows/ntfile.h"

#include <winternl.h>

#include <cstring>
#include <vector>

namespace kiv {

namespace {

// Information classes and flags of Windows 10 that the headers of the
// Windows 7 target leave out.
constexpr auto kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr auto kFileRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr ULONG kDispositionDelete = 0x1;
constexpr ULONG kDispositionPosixSemantics = 0x2;
constexpr ULONG kDispositionIgnoreReadOnly = 0x10;
constexpr ULONG kRenameReplaceIfExists = 0x1;
constexpr ULONG kRenamePosixSemantics = 0x2;

// FILE_RENAME_INFORMATION as the Windows 10 kernel reads it: the flags of the
// Ex class share their place with the old class's ReplaceIfExists.
struct TRenameInformation {
  union {
    BOOLEAN ReplaceIfExists;
    ULONG Flags;
  };
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

DWORD ToWin32(NTSTATUS status) { return status >= 0 ? ERROR_SUCCESS : RtlNtStatusToDosError(status); }

// What the system or the volume says when it does not know an Ex class or one
// of its flags: the Ex call is then made again in the old form.
bool ExClassRefused(DWORD code) {
  return code == ERROR_INVALID_PARAMETER || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION;
}

NTSTATUS SetInformation(HANDLE handle, void* data, ULONG size, FILE_INFORMATION_CLASS type) {
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(handle, &io, data, size, type);
}

}  // namespace

bool IsOneComponent(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  // A length that does not fit the UNICODE_STRING is no name either.
  if (name.size() > 32767) return false;
  for (const wchar_t c : name)
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
        c == L'>' || c == L'|')
      return false;
  return true;
}

TWinHandle OpenRelative(HANDLE folder, std::wstring_view name, const TRelativeOpen& how, DWORD& code) {
  TWinHandle handle;
  if (!IsOneComponent(name)) {
    code = ERROR_INVALID_NAME;
    return handle;
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES object{};
  object.Length = sizeof object;
  object.RootDirectory = folder;
  object.ObjectName = &text;
  // Names compare as Win32 compares them (CreateFileW passes the same flag).
  object.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  const ULONG options = how.Options | (how.FollowLink ? 0 : FILE_OPEN_REPARSE_POINT);
  const NTSTATUS status = NtCreateFile(&opened, how.Access, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, how.Share,
                                       how.Disposition, options, nullptr, 0);
  // Someone deleted the entry while holding it open: more to the point
  // than the "access denied" that the status would become.
  code = status == static_cast<NTSTATUS>(0xC0000056L) ? ERROR_DELETE_PENDING : ToWin32(status);
  if (status >= 0) handle.Reset(opened);
  return handle;
}

DWORD HandleAttributes(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(handle, &info) ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

DWORD DeleteOnClose(HANDLE handle) {
  ULONG flags = kDispositionDelete | kDispositionPosixSemantics | kDispositionIgnoreReadOnly;
  DWORD code = ToWin32(SetInformation(handle, &flags, sizeof flags, kFileDispositionInformationEx));
  if (!ExClassRefused(code)) return code;
  // The old class refuses a read-only file: the attribute goes first, through
  // a second handle to the same entry (ReOpenFile opens what `handle` holds,
  // not a name, and keeps the entry itself when it is a link).
  const DWORD attributes = HandleAttributes(handle);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    const TWinHandle writer(ReOpenFile(handle, FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT));
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (writer.Valid()) SetFileInformationByHandle(writer.Get(), FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ToWin32(SetInformation(handle, &disposition, sizeof disposition, FileDispositionInformation));
}

DWORD RenameInto(HANDLE handle, HANDLE folder, std::wstring_view name) {
  if (!IsOneComponent(name)) return ERROR_INVALID_NAME;
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  std::vector<std::uint64_t> buffer((offsetof(TRenameInformation, FileName) + bytes) / sizeof(std::uint64_t) + 1);
  auto* info = reinterpret_cast<TRenameInformation*>(buffer.data());
  // The target is named relative to the target folder's handle, so no path
  // is resolved again; a folder there is never replaced (the system refuses
  // to replace one with either class).
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->FileName, name.data(), bytes);
  const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
  info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  const DWORD code = ToWin32(SetInformation(handle, info, size, kFileRenameInformationEx));
  if (!ExClassRefused(code)) return code;
  info->Flags = 0;
  info->ReplaceIfExists = TRUE;
  return ToWin32(SetInformation(handle, info, size, FileRenameInformation));
}

}  // namespace kiv
