#pragma once
// Folders held open, and the work done inside them through those handles
// rather than through names.
//
// The client folder of a per-machine installation may be changed by every
// user: any folder in it may be renamed away and replaced by a link or
// junction at any moment, also between a check of a name and its use. So
// inside such a folder nothing is removed, renamed or created by a path that
// the system resolves again: every step opens the next component relative to
// the folder handle before it without following links, checks that what it
// opened is a real folder, and acts on the handle it holds.
//  - POSIX: openat/fstatat/unlinkat/renameat/mkdirat with O_NOFOLLOW |
//    O_DIRECTORY.
//  - Windows: NtCreateFile relative to the parent handle with
//    FILE_OPEN_REPARSE_POINT, the reparse attribute checked on each handle;
//    deletion and renaming on the opened handle (SetFileInformationByHandle
//    with the disposition and rename classes).
// A folder swapped for a link after it was listed is then never entered: the
// step on that entry fails, and nothing outside the tree is touched.
//
// Names: `name` arguments are one component (no delimiter, not "." or "..")
// and are given to the system exactly as they are: a name ending in a dot or
// a blank is that name, never the one Windows would trim it to. `relative`
// arguments are checked relative paths with "/" (or "\") between components.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/fileinuse.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"

namespace kiv {

// The top folder, or a folder on the path to it, is a link, junction or other
// reparse point that another user could have made.
KIV_DECLARE_EXCEPTION(ELinkedFolder, Exception);

class TFolderHandle {
 public:
  TFolderHandle();
  ~TFolderHandle();
  TFolderHandle(TFolderHandle&& other) noexcept;
  TFolderHandle& operator=(TFolderHandle&& other) noexcept;
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;

  // Opens the absolute path `path` as the top of a tree to work in. A link,
  // junction or other reparse point on the way (the last component included)
  // is followed only when it is owned by the user the process runs as or by
  // an administrator (root; the Administrators group, SYSTEM or
  // TrustedInstaller): one that another user owns raises ELinkedFolder, whose
  // message names the path and what was found there. What is opened must be a
  // real folder. Raises EOSError when it cannot be opened (a missing folder:
  // IsFileNotFoundError(Code())).
  static TFolderHandle OpenTop(const std::string& path);

  bool Valid() const noexcept;
  // The path this folder was opened under, for messages and for reading
  // files by name; never used to remove, rename or create.
  const std::string& Path() const noexcept { return path_; }

  // The real folder `relative` below this one, each component opened
  // relative to the one before it without following links. Raises EOSError;
  // a component that is a link, a file or anything but a real folder raises
  // with the system's "not a folder" code (ENOTDIR, ERROR_DIRECTORY).
  TFolderHandle OpenFolder(const std::string& relative) const;
  // The same, creating the components that are missing.
  TFolderHandle MakeFolders(const std::string& relative) const;

  // What `name` directly in this folder is, not followed (TPathKind of
  // platform/filewalk.h: a link to a plain file counts as a File).
  TPathKind KindOf(const std::string& name) const;
  // The entries directly in this folder, as ListFolder gives them.
  std::vector<TFolderEntry> List(TListing what = TListing::Names) const;

  // Deletes the file, or the link itself, `name` directly in this folder;
  // never a real folder. A missing name counts as deleted. False, with the
  // system's error code, when it is still there.
  bool TryDelete(const std::string& name, unsigned long& code) const;
  // Removes `name` when it is an empty real folder; false otherwise.
  bool RemoveEmptyFolder(const std::string& name) const;
  // Removes `name` with all it holds: a real folder is opened without
  // following links and emptied through its handles, depth first; a link or
  // file goes itself. Failures are skipped; true when nothing stands at
  // `name` afterwards.
  bool RemoveTree(const std::string& name) const;
  // Creates the folder `name`; true when a real folder stands there after.
  bool CreateFolder(const std::string& name) const;

  // Renames the file `from` of this folder to `to` in `target` (a folder on
  // the same volume), replacing a file (never a folder) that stands there.
  // Raises EOSError; then `to` is unchanged.
  void MoveReplacing(const std::string& from, const TFolderHandle& target, const std::string& to) const;

  // A new file `name`, created only where nothing (not even a link) stands,
  // open for writing; its FileName() is Path() joined with `name`. Raises
  // EFCreateError.
  std::unique_ptr<TFileStream> CreateNew(const std::string& name) const;

  // Durability, for steps that must reach the disk in order (a journal
  // before the renames it announces): FlushFile makes the data of the plain
  // file `name` (opened without following links) durable; Flush makes this
  // folder's entries durable (POSIX: fsync of the folder; Windows: nothing to
  // do, NTFS logs its metadata and renames through handles are in that log).
  // Raise EOSError.
  void FlushFile(const std::string& name) const;
  void Flush() const;

  // The file `name` directly in this folder, open for reading and writing
  // at its start, when it is a plain file with that one name; nullptr when
  // nothing stands there or when it is anything else: a link (never
  // followed), a folder, a device or pipe, or a file with more names (a hard
  // link that another user made may lead to any file of the volume that
  // this process may write). Others may read it while it is open. Raises
  // EFOpenError when it cannot be opened for another reason.
  std::unique_ptr<TFileStream> OpenPlainFile(const std::string& name) const;

  // The system's handle (a descriptor on POSIX, a HANDLE on Windows).
  std::intptr_t Native() const noexcept { return native_; }

 private:
  TFolderHandle(std::intptr_t native, std::string path) noexcept : native_(native), path_(std::move(path)) {}
  void Close() noexcept;
  friend struct TFolderHandleAccess;

  std::intptr_t native_;
  std::string path_;
};

// True for the code OpenFolder raises when a component is not a real folder.
bool IsNotAFolderError(unsigned long code);
// The system's code for a name it cannot take (EINVAL, ERROR_INVALID_NAME).
unsigned long InvalidNameErrorCode();

// The components of a checked relative path ("/" or "\\" between them);
// raises EOSError (invalid name) for an empty one, "." or "..".
std::vector<std::string> PathComponents(const std::string& relative);

// The same steps for a relative path below a top folder: the folder that
// holds the last component is opened through handles from `top` (a link or
// file on the way makes the step fail), then the component is worked on.

// PathKind of `relative`; TPathKind::Link when a component on the way is not
// a real folder but a link, None when it is missing.
TPathKind KindBelow(const TFolderHandle& top, const std::string& relative);
// Deletes the file or link `relative`, retried for `retryMs` while another
// program holds it (platform/fileretry.h). True when it is gone; a missing
// file or folder on the way counts as gone.
bool DeleteBelow(const TFolderHandle& top, const std::string& relative, unsigned retryMs);
// The same, raising when it is still there: EFileInUse when another program
// or the file's attributes kept it, EOSError for any other cause (a folder
// at `relative`: the system's code for it).
void DeleteBelowOrRaise(const TFolderHandle& top, const std::string& relative, unsigned retryMs);
// Removes the empty real folder `relative`; false otherwise.
bool RemoveEmptyFolderBelow(const TFolderHandle& top, const std::string& relative);
// RemoveTree of `relative`; true when nothing stands there afterwards.
bool RemoveTreeBelow(const TFolderHandle& top, const std::string& relative);
// TFolderHandle::MoveReplacing, tried again for `retryMs` while another
// program holds either file or `to` is read-only (ClearOwnReadOnly first);
// a missing `from` fails at once, as any failure that will not pass
// (IsFileBusyError). When the time is over: EFileInUse naming `to` (or
// `from`, when only that one is known to be held) and what holds it.
void MoveReplacingRetrying(const TFolderHandle& folder, const std::string& from, const TFolderHandle& target,
                           const std::string& to, unsigned retryMs);
// Moves the file `from` to `to` (both below `top`), creating the folders `to`
// needs, replacing a file there; retried for `retryMs` while another program
// holds either. Raises EOSError (a link on either way: the "not a folder"
// code).
void MoveBelowReplacing(const TFolderHandle& top, const std::string& from, const std::string& to, unsigned retryMs);
// FlushFile of the file `relative` below `top`, and Flush of the folder
// that holds it.
void FlushBelow(const TFolderHandle& top, const std::string& relative);
// Flush of the folder `relative` below `top` ("" for `top` itself).
void FlushFolderBelow(const TFolderHandle& top, const std::string& relative);
// Makes the file `name` of `folder` replaceable as far as its attributes go,
// for a replacement or deletion that the system refused. Windows: a
// read-only attribute (which a rename refuses to replace) is cleared when
// the file belongs to the user the process runs as or to the administrators
// or system accounts (TTrustedAccounts): never another user's. It is read
// and cleared through a handle opened relative to `folder` as the entry
// itself, never by name; a link is left alone. POSIX: a read-only mode
// stops neither a rename nor a deletion and is left as it is; an immutable
// or append-only attribute (chattr +i, +a) stops both and is never cleared.
// True when an attribute was cleared (the step may be tried again at once);
// `block` tells what still stands: ReadOnly, Immutable, on Windows InUse
// when another program holds the file without sharing its deletion (which
// a rename over it reports only as "access denied"), or Unknown.
bool ClearOwnReadOnly(const TFolderHandle& folder, const std::string& name, TFileBlock& block);

// Every entry below `top`, as ListEntriesRecursive gives them, each folder
// opened through the handle of the one above it: a folder swapped for a link
// during the walk is not entered.
std::vector<TFolderEntry> ListBelow(const TFolderHandle& top, TListing what = TListing::Names);

}  // namespace kiv
