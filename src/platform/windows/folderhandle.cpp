#include "platform/folderhandle.h"

#include <windows.h>
#include <aclapi.h>
#include <winternl.h>

#include <utility>

#include "platform/fileretry.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/sleep.h"
#include "platform/windows/folderlisting.h"
#include "platform/windows/handles.h"
#include "platform/windows/ntfile.h"
#include "platform/windows/topfolder.h"
#include "platform/windows/trustedaccounts.h"
#include "platform/windows/wide.h"
#include "platform/windows/wine.h"

namespace kiv {

// The one way to a TFolderHandle around a handle opened here.
struct TFolderHandleAccess {
  static TFolderHandle Make(TWinHandle handle, std::string path) {
    return TFolderHandle(reinterpret_cast<std::intptr_t>(handle.Release()), std::move(path));
  }
};

namespace {

// A folder that still lists entries a moment after they were deleted: others
// (a scanner, an indexer) held them open while the plain disposition was used.
constexpr int kNotEmptyRetries = 20;
constexpr unsigned kNotEmptyPauseMs = 5;

HANDLE Handle(const TFolderHandle& folder) { return reinterpret_cast<HANDLE>(folder.Native()); }

// Wine opens the target of a Unix symbolic link even when asked for the
// entry itself (FILE_OPEN_REPARSE_POINT), and deleting or renaming through
// that handle then acts on the target. Only a lookup by path shows the link
// there: under Wine each entry is looked up so before it is opened, and one
// that is a link is left alone. Windows never takes this way: its handles
// are the entries themselves, checked after they are opened.
// The path of `name` when Wine shows it as a link; "" otherwise (and always
// on Windows).
std::wstring WineLinkPath(const TFolderHandle& folder, const std::wstring& name) {
  if (!RunningUnderWine()) return std::wstring();
  // The longest path there is: Wine answers a short buffer with a failure.
  std::wstring path(32768, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(Handle(folder), path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0) {
      // Wine cannot name some handles (long paths): the name it was opened under.
      path = WidePath(folder.Path());
      break;
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.assign(length + 1, L'\0');
  }
  path += L'\\' + name;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? path
                                                                                                    : std::wstring();
}

bool WineShowsLink(const TFolderHandle& folder, const std::wstring& name) {
  return !WineLinkPath(folder, name).empty();
}

// Wine would delete what the link leads to, and its calls by path refuse a
// link to a folder: the link stays.
bool DeleteWineLink(const std::wstring&, unsigned long& code) {
  code = ERROR_NOT_SUPPORTED;
  return false;
}

bool IsRealFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The real folder `name` in `parent`, created when missing if `create`.
TFolderHandle OpenChild(const TFolderHandle& parent, const std::string& name, bool create) {
  const std::string path = JoinPath(parent.Path(), name);
  const std::wstring wide = Widen(name);
  if (WineShowsLink(parent, wide)) RaiseOSError(MessageText("snotafolder", {path}), ERROR_DIRECTORY);
  TRelativeOpen how;
  how.Access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Disposition = create ? FILE_OPEN_IF : FILE_OPEN;
  how.Options = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  DWORD code = 0;
  TWinHandle handle = OpenRelative(Handle(parent), wide, how, code);
  if (!handle.Valid()) RaiseOSError(MessageText("scannotopenfolder", {path}), code);
  // The handle is the entry itself: a junction or symbolic link shows here.
  if (!IsRealFolder(HandleAttributes(handle.Get()))) RaiseOSError(MessageText("snotafolder", {path}), ERROR_DIRECTORY);
  return TFolderHandleAccess::Make(std::move(handle), path);
}

TFolderHandle OpenPath(const TFolderHandle& top, const std::string& relative, bool create) {
  TFolderHandle folder;
  for (const std::string& name : PathComponents(relative)) folder = OpenChild(folder.Valid() ? folder : top, name, create);
  return folder;
}

// The owner of the entry open in `handle` (opened with READ_CONTROL) is the
// user or an account that could change the file anyway.
bool OwnedByTrusted(HANDLE handle) {
  PSID owner = nullptr;
  TLocalPtr<void> descriptor;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.Out())) != ERROR_SUCCESS)
    return false;
  const TTrustedAccounts trusted;
  return trusted.HasUser() && trusted.Contains(owner);
}

}  // namespace

TFolderHandle::TFolderHandle() : native_(0) {}

TFolderHandle::~TFolderHandle() { Close(); }

TFolderHandle::TFolderHandle(TFolderHandle&& other) noexcept
    : native_(std::exchange(other.native_, 0)), path_(std::move(other.path_)) {}

TFolderHandle& TFolderHandle::operator=(TFolderHandle&& other) noexcept {
  if (this != &other) {
    Close();
    native_ = std::exchange(other.native_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

void TFolderHandle::Close() noexcept {
  if (native_ != 0) CloseHandle(reinterpret_cast<HANDLE>(native_));
  native_ = 0;
}

bool TFolderHandle::Valid() const noexcept { return native_ != 0; }

TFolderHandle TFolderHandle::OpenTop(const std::string& path) {
  return TFolderHandleAccess::Make(OpenTopFolder(path), path);
}

TFolderHandle TFolderHandle::OpenFolder(const std::string& relative) const { return OpenPath(*this, relative, false); }

TFolderHandle TFolderHandle::MakeFolders(const std::string& relative) const { return OpenPath(*this, relative, true); }

TPathKind TFolderHandle::KindOf(const std::string& name) const {
  const std::wstring wide = Widen(name);
  if (WineShowsLink(*this, wide)) return TPathKind::Link;
  TRelativeOpen how;
  how.Access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  DWORD code = 0;
  const TWinHandle entry = OpenRelative(Handle(*this), wide, how, code);
  return entry.Valid() ? KindOfAttributes(HandleAttributes(entry.Get())) : TPathKind::None;
}

std::vector<TFolderEntry> TFolderHandle::List(TListing) const {
  // The index gives every fact at no cost: both listings are the same here.
  return ListOpenFolder(Handle(*this));
}

bool TFolderHandle::TryDelete(const std::string& name, unsigned long& code) const {
  const std::wstring wide = Widen(name);
  if (const std::wstring link = WineLinkPath(*this, wide); !link.empty()) return DeleteWineLink(link, code);
  TRelativeOpen how;
  how.Access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  DWORD error = 0;
  const TWinHandle entry = OpenRelative(Handle(*this), wide, how, error);
  if (!entry.Valid()) {
    code = error;
    return IsFileNotFoundError(error);
  }
  const DWORD attributes = HandleAttributes(entry.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES || IsRealFolder(attributes)) {
    code = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED;
    return false;
  }
  // The entry opened is the file or the link itself; it goes when `entry` closes.
  code = DeleteOnClose(entry.Get());
  return code == ERROR_SUCCESS;
}

bool TFolderHandle::RemoveEmptyFolder(const std::string& name) const {
  const std::wstring wide = Widen(name);
  if (WineShowsLink(*this, wide)) return false;
  TRelativeOpen how;
  how.Access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Options = FILE_DIRECTORY_FILE;
  DWORD code = 0;
  const TWinHandle entry = OpenRelative(Handle(*this), wide, how, code);
  // A folder with entries refuses the disposition (ERROR_DIR_NOT_EMPTY).
  return entry.Valid() && IsRealFolder(HandleAttributes(entry.Get())) && DeleteOnClose(entry.Get()) == ERROR_SUCCESS;
}

bool TFolderHandle::RemoveTree(const std::string& name) const {
  const std::wstring wide = Widen(name);
  if (const std::wstring link = WineLinkPath(*this, wide); !link.empty()) {
    unsigned long ignored = 0;
    return DeleteWineLink(link, ignored);
  }
  TRelativeOpen how;
  how.Access = DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Options = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  DWORD code = 0;
  TWinHandle entry = OpenRelative(Handle(*this), wide, how, code);
  if (!entry.Valid()) {
    if (IsFileNotFoundError(code)) return true;
    unsigned long ignored = 0;
    // A file (the system says "not a folder"): it goes itself.
    return code == ERROR_DIRECTORY && TryDelete(name, ignored);
  }
  const DWORD attributes = HandleAttributes(entry.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!IsRealFolder(attributes)) {
    // A junction or folder link, opened as itself: it goes, its target stays.
    code = DeleteOnClose(entry.Get());
    entry.Reset();
    return code == ERROR_SUCCESS && KindOf(name) == TPathKind::None;
  }
  {
    const TFolderHandle folder = TFolderHandleAccess::Make(std::move(entry), JoinPath(path_, name));
    for (const TFolderEntry& child : folder.List()) {
      unsigned long ignored = 0;
      if (child.Kind == TPathKind::Folder)
        folder.RemoveTree(child.Name);
      else
        folder.TryDelete(child.Name, ignored);
    }
    code = DeleteOnClose(Handle(folder));
    for (int i = 0; code == ERROR_DIR_NOT_EMPTY && i < kNotEmptyRetries; ++i) {
      SleepMs(kNotEmptyPauseMs);
      code = DeleteOnClose(Handle(folder));
    }
  }
  return code == ERROR_SUCCESS && KindOf(name) == TPathKind::None;
}

bool TFolderHandle::CreateFolder(const std::string& name) const {
  const std::wstring wide = Widen(name);
  if (WineShowsLink(*this, wide)) return false;
  TRelativeOpen how;
  how.Access = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Disposition = FILE_OPEN_IF;
  how.Options = FILE_DIRECTORY_FILE;
  DWORD code = 0;
  const TWinHandle entry = OpenRelative(Handle(*this), wide, how, code);
  return entry.Valid() && IsRealFolder(HandleAttributes(entry.Get()));
}

void TFolderHandle::MoveReplacing(const std::string& from, const TFolderHandle& target, const std::string& to) const {
  const TMessage context = MessageText("scannotrename", {JoinPath(path_, from), JoinPath(target.Path(), to)});
  const std::wstring wide = Widen(from);
  // Wine would move what a link leads to; on Windows the handle shows it.
  if (WineShowsLink(*this, wide)) RaiseOSError(context, ERROR_DIRECTORY);
  TRelativeOpen how;
  how.Access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  DWORD code = 0;
  const TWinHandle entry = OpenRelative(Handle(*this), wide, how, code);
  if (!entry.Valid()) RaiseOSError(context, code);
  // A file link put in place would make a client file lead elsewhere.
  const DWORD attributes = HandleAttributes(entry.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES) RaiseLastOSError(context);
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) RaiseOSError(context, ERROR_DIRECTORY);
  code = RenameInto(entry.Get(), Handle(target), Widen(to));
  if (code != ERROR_SUCCESS) RaiseOSError(context, code);
}

std::unique_ptr<TFileStream> TFolderHandle::CreateNew(const std::string& name) const {
  const std::string path = JoinPath(path_, name);
  // FILE_CREATE fails on anything at the name, a link (even a dangling one)
  // included; the stream's reads and writes are synchronous, as CreateFileW's.
  TRelativeOpen how;
  how.Access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Disposition = FILE_CREATE;
  how.Options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  how.Share = FILE_SHARE_READ;
  DWORD code = 0;
  TWinHandle file = OpenRelative(Handle(*this), Widen(name), how, code);
  if (!file.Valid()) throw EFCreateError(MessageText("scannotcreatefile", {path}) + ": " + SystemErrorMessage(code));
  return std::make_unique<TFileStream>(path, reinterpret_cast<std::intptr_t>(file.Release()));
}

void TFolderHandle::FlushFile(const std::string& name) const {
  // FlushFileBuffers needs a handle that may write; FILE_OPEN_REPARSE_POINT
  // (OpenRelative's own) opens a link itself, which is then refused as not a
  // plain file.
  TRelativeOpen how;
  how.Access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  how.Disposition = FILE_OPEN;
  how.Options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  how.Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD code = 0;
  TWinHandle file = OpenRelative(Handle(*this), Widen(name), how, code);
  const TMessage context = MessageText("scannotsavefile", {JoinPath(path_, name)});
  if (!file.Valid()) RaiseOSError(context, code);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info)) RaiseLastOSError(context);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) RaiseOSError(context, ERROR_DIRECTORY);
  if (!FlushFileBuffers(file.Get())) RaiseLastOSError(context);
}

void TFolderHandle::Flush() const {}

std::unique_ptr<TFileStream> TFolderHandle::OpenPlainFile(const std::string& name) const {
  const std::string path = JoinPath(path_, name);
  const std::wstring wide = Widen(name);
  // Wine would open what a link leads to.
  if (WineShowsLink(*this, wide)) return nullptr;
  TRelativeOpen how;
  how.Access = GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE;
  how.Options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  how.Share = FILE_SHARE_READ;
  DWORD code = 0;
  TWinHandle file = OpenRelative(Handle(*this), wide, how, code);
  if (!file.Valid()) {
    // A folder asked as a file answers "access denied" or "not a file": either way it is not one.
    if (IsFileNotFoundError(code) || KindOf(name) != TPathKind::File) return nullptr;
    throw EFOpenError(MessageText("scannotopenfile", {path}) + ": " + SystemErrorMessage(code));
  }
  // The handle is the entry itself: a symbolic link or other reparse point shows here.
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.Get(), &info))
    throw EFOpenError(MessageText("scannotopenfile", {path}) + ": " + SystemErrorMessage(GetLastError()));
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nNumberOfLinks != 1 || GetFileType(file.Get()) != FILE_TYPE_DISK)
    return nullptr;
  return std::make_unique<TFileStream>(path, reinterpret_cast<std::intptr_t>(file.Release()));
}

bool ClearOwnReadOnly(const TFolderHandle& folder, const std::string& name, TFileBlock& block) {
  block = TFileBlock::Unknown;
  const std::wstring wide = Widen(name);
  // Under Wine the handle would be what the link leads to, perhaps outside the tree.
  if (WineShowsLink(folder, wide)) return false;
  // Attribute and owner access takes no part in sharing: a handle opens
  // also while another program holds the file without sharing it.
  TRelativeOpen how;
  how.Access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  how.Options = FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
  DWORD code = 0;
  const TWinHandle entry = OpenRelative(Handle(folder), wide, how, code);
  if (!entry.Valid()) return false;
  const DWORD attributes = HandleAttributes(entry.Get());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    // A rename over a file that another program holds without sharing its
    // deletion fails as "access denied", as over a read-only one: asking
    // for the right to delete it tells the two apart.
    TRelativeOpen probe;
    probe.Access = DELETE | SYNCHRONIZE;
    probe.Options = FILE_NON_DIRECTORY_FILE;
    const TWinHandle deleter = OpenRelative(Handle(folder), wide, probe, code);
    if (!deleter.Valid() && IsSharingViolation(code)) block = TFileBlock::InUse;
    return false;
  }
  block = TFileBlock::ReadOnly;
  // Another user's read-only file in a shared client folder is theirs to unmark.
  if (!OwnedByTrusted(entry.Get())) return false;
  FILE_BASIC_INFO basic{};  // times of 0: left as they are
  basic.FileAttributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(entry.Get(), FileBasicInfo, &basic, sizeof basic)) return false;
  block = TFileBlock::Unknown;
  return true;
}

bool IsNotAFolderError(unsigned long code) {
  // STATUS_NOT_A_DIRECTORY becomes ERROR_DIRECTORY, which is also raised for
  // a reparse point where a folder was asked.
  return code == ERROR_DIRECTORY;
}

unsigned long InvalidNameErrorCode() { return ERROR_INVALID_NAME; }

}  // namespace kiv
