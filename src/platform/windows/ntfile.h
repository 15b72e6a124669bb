#pragma once
// Files opened, deleted and renamed relative to a folder handle, through the
// native calls of ntdll (Win32 has no relative open). Only code under
// platform/windows includes this.
//
// Every call here takes one name component and hands it to the system as it
// is: no trimming of trailing dots or blanks, no "/" turned into "\", nothing
// resolved. Results are Win32 error codes (RtlNtStatusToDosError), 0 for
// success.

#include <windows.h>

#include <string_view>

#include "platform/windows/handles.h"

namespace kiv {

// True when `name` can be given to OpenRelative: not empty, not "." or "..",
// and free of delimiters, a stream separator and the characters the system
// takes as wildcards or refuses in names.
bool IsOneComponent(std::wstring_view name);

// What a relative open is asked to do.
struct TRelativeOpen {
  ACCESS_MASK Access = 0;
  ULONG Disposition = 1;  // FILE_OPEN; FILE_CREATE, FILE_OPEN_IF
  ULONG Options = 0;      // FILE_DIRECTORY_FILE, FILE_NON_DIRECTORY_FILE, FILE_SYNCHRONOUS_IO_NONALERT...
  ULONG Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool FollowLink = false;  // false: FILE_OPEN_REPARSE_POINT, the entry itself
};

// Opens `name` directly in `folder`. On failure the handle is invalid and
// `code` says why (a missing name: ERROR_FILE_NOT_FOUND; a folder asked with
// FILE_NON_DIRECTORY_FILE or a file with FILE_DIRECTORY_FILE: the system's
// "not a folder" and "access denied" codes).
TWinHandle OpenRelative(HANDLE folder, std::wstring_view name, const TRelativeOpen& how, DWORD& code);

// The attributes of an open handle; INVALID_FILE_ATTRIBUTES when they cannot
// be read (the handle needs FILE_READ_ATTRIBUTES).
DWORD HandleAttributes(HANDLE handle);

// Marks the file, link or empty folder open in `handle` (opened with DELETE)
// for deletion: with POSIX semantics (the name goes at once, also while others
// hold it open) and ignoring the read-only attribute where the system and the
// volume know that; the plain disposition otherwise (FAT, Windows before 10,
// Wine), after clearing the read-only attribute. The entry goes when the
// handle is closed. A folder that is not empty gives ERROR_DIR_NOT_EMPTY.
DWORD DeleteOnClose(HANDLE handle);

// Renames the file open in `handle` (opened with DELETE) to `name` in the
// folder `folder`, replacing a file of that name, never a folder: POSIX
// semantics where known (a replaced file may still be open elsewhere), the
// plain rename class otherwise.
DWORD RenameInto(HANDLE handle, HANDLE folder, std::wstring_view name);

}  // namespace kiv
