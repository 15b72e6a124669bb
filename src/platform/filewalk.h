#pragma once
// Folder trees: the recursive walk of the deletion scan, native path joining
// and the file-name comparison key of the file system.
//
// Relative paths (below a client folder) have one form above this layer:
// UTF-8 with "/" between folders ("\\" is taken as well where a path comes
// from outside, such as a file list). JoinPath turns one into the system's form
// where a file is opened, moved or listed; the walks give names in that form,
// and FileNameKey compares them.
//
// Links: a symbolic link, junction or other reparse point that stands for a
// folder is never entered, never walked through and never deleted through;
// at most the link itself is removed. A client folder is writable by every
// user on Windows, so a link planted there must not turn the launcher (perhaps
// run elevated) against files elsewhere.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fileidentity.h"
#include "platform/nativepath.h"

namespace kiv {

// folder + PathDelim + ToNativeSlashes(relative) (platform/nativepath.h), as plain text.
std::string JoinPath(const std::string& folder, const std::string& relative);

// What a path names, the path's last component not followed when it is a link.
enum class TPathKind {
  None,    // nothing there (or it cannot be examined)
  File,    // a regular file, or a link to one (removing it removes the link)
  Folder,  // a real folder
  Link,    // a link that is not a plain file link: to a folder, dangling, a junction, a reparse point folder
  Other,   // a device, pipe or socket
};
TPathKind PathKind(const std::string& path);

struct TFolderEntry {
  std::string Name;  // relative to the folder listed, "/" between folders
  TPathKind Kind = TPathKind::None;
  // A regular file's facts as its folder's listing gave them (HasFacts), its
  // change stamp where listings carry one (ListingsCarryChangeStamps). A link
  // to a file has none here: ReadFileFacts reads them through the link.
  TFileFacts Facts;
  bool HasFacts = false;
};

// What a listing gives besides names and kinds. Facts: every regular file's
// facts, from the listing itself where the system keeps them in the folder's
// index (Windows: no file is opened, the volume serial is asked once per
// folder) or from one stat of each file that is not a link (POSIX, relative
// to the open folder; no file is opened). Names: facts only where they come
// at no cost.
enum class TListing { Names, Facts };

// The entries directly inside `folder` ("." and ".." left out); empty when it
// cannot be opened.
std::vector<TFolderEntry> ListFolder(const std::string& folder, TListing what = TListing::Names);

// Every entry below `folder`, real subfolders walked (links never), a folder
// listed before its contents; names relative to `folder`.
std::vector<TFolderEntry> ListEntriesRecursive(const std::string& folder, TListing what = TListing::Names);

// Every regular file below `folder`, all subfolders included, as paths relative
// to it with "/" between folders, in the order of a recursive directory walk.
// Folders themselves are not listed; links to folders are neither listed nor
// entered; hidden files are listed; a subfolder that cannot be opened is skipped.
std::vector<std::string> ListFilesRecursive(const std::string& folder);

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);  // a folder (or a link to one)

// Creates the folder and its missing parents. Returns false when it does not
// exist afterwards.
bool ForceDirectories(const std::string& path);

// Creates one folder whose parent exists; true when it exists afterwards.
bool CreateFolder(const std::string& path);

// Removes an empty real folder; false when it is not one or is not empty.
bool RemoveEmptyFolder(const std::string& path);

// Removes a link itself (never what it points to); false on failure.
bool RemoveLink(const std::string& path);

// Removes a folder with everything in it; links inside are removed themselves,
// never followed; `path` being a link removes only the link. Failures are ignored.
void RemoveTreeQuietly(const std::string& path);

// The size in bytes of a regular file itself; 0 for a link (what it leads to
// is not counted), a folder, anything else and what cannot be examined.
std::uint64_t FileSizeOf(const std::string& path);

// The bytes of the regular files below `folder` (FileSizeOf each), links
// neither entered nor counted: what an installation takes up on the disk.
std::uint64_t TreeSize(const std::string& folder);

// The absolute path with every link resolved, "" when it cannot be resolved.
std::string RealPath(const std::string& path);

// True when `path` (which need not exist) lies below `folder` also after every
// link on the way is resolved: the deepest existing part of `path` is resolved
// and must stay within the resolved `folder`. Cheap when no link is on the way.
bool StaysInside(const std::string& folder, const std::string& path);

// The part of `path` below `folder` in the engine's form ("/" between folders),
// compared as FileNameKey compares; "" when `path` is not strictly below it.
// Text only: links are not resolved.
std::string RelativeBelow(const std::string& folder, const std::string& path);

// The form of a path that std::filesystem takes at any length: on Windows a
// path of MAX_PATH or more characters in the verbatim "\\?\" form of
// WidePath (which the system's own calls get for every path); elsewhere, and
// for shorter paths, unchanged.
std::string LongPath(const std::string& path);

// The one key under which paths are compared: two paths have the same key
// exactly when they name the same file, "\" and "/" both counting as the
// folder delimiter (as JoinPath takes them). The key has "/" delimiters; on
// Windows, whose file names ignore letter case, it is also upper-cased.
std::string FileNameKey(const std::string& path);

}  // namespace kiv
