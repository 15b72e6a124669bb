/*
 * Walks folder trees, creates missing folders, removes trees and relates paths to a folder. Walks
 * descend only into entries of kind Folder, so links are listed but never entered.
 * RemoveTreeQuietly empties real folders through TFolderHandle; RelativeBelow and StaysInside
 * compare FileNameKey forms, StaysInside resolving links only when one lies below the folder.
 */
#include "platform/filewalk.h"

#include "platform/fileretry.h"
#include "platform/folderhandle.h"
#include "platform/paths.h"

namespace kiv {

namespace {

// Drops trailing "/" or "\" but keeps one character, so "C:/a//" becomes "C:/a" while "/" stays
// "/".
std::string TrimDelimiters(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// True for "/a/b" under "/a/b" or "/a/b/c", not "/a/bc", whose next character is no delimiter; a
// key ending in a delimiter, as "/", takes any continuation.
bool IsBelowOrSame(const std::string& folderKey, const std::string& pathKey) {
  if (pathKey.compare(0, folderKey.size(), folderKey) != 0) return false;
  if (pathKey.size() == folderKey.size()) return true;
  const char next = pathKey[folderKey.size()];
  return next == '/' || next == '\\' || folderKey.back() == '/' || folderKey.back() == '\\';
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& relative) {
  return folder + PathDelim + ToNativeSlashes(relative);
}

// Appends depth first, each folder before its contents; a subfolder ListFolder cannot open adds
// nothing.
static void WalkInto(const std::string& folder, const std::string& relative, TListing what,
                     std::vector<TFolderEntry>& entries) {
  for (TFolderEntry& child : ListFolder(relative.empty() ? folder : JoinPath(folder, relative), what)) {
    if (!relative.empty()) child.Name = relative + "/" + child.Name;
    const bool enter = child.Kind == TPathKind::Folder;
    entries.push_back(std::move(child));
    // The name is copied: the recursion appends to entries, and reallocation would leave a
    // reference into it dangling.
    if (enter) WalkInto(folder, std::string(entries.back().Name), what, entries);
  }
}

std::vector<TFolderEntry> ListEntriesRecursive(const std::string& folder, TListing what) {
  std::vector<TFolderEntry> entries;
  WalkInto(folder, std::string(), what, entries);
  return entries;
}

std::vector<std::string> ListFilesRecursive(const std::string& folder) {
  std::vector<std::string> files;
  for (TFolderEntry& entry : ListEntriesRecursive(folder))
    if (entry.Kind == TPathKind::File) files.push_back(std::move(entry.Name));
  return files;
}

// The parent != path test stops the recursion where ExtractFileDir gives the path back unchanged.
bool ForceDirectories(const std::string& pathIn) {
  if (pathIn.empty()) return false;
  const std::string path = TrimDelimiters(pathIn);
  if (DirectoryExists(path)) return true;
  const std::string parent = ExtractFileDir(path);
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  return CreateFolder(path) || DirectoryExists(path);
}

void RemoveTreeQuietly(const std::string& path) {
  switch (PathKind(path)) {
    case TPathKind::None:
      return;
    case TPathKind::Link:
      RemoveLink(path);
      return;
    case TPathKind::File:
    case TPathKind::Other: {
      unsigned long code = 0;
      TryDeleteFile(path, code);
      return;
    }
    case TPathKind::Folder:
      break;
  }
  // Emptied through handles: a folder in it swapped for a link meanwhile is
  // removed as a link, never entered (platform/folderhandle.h).
  try {
    const TFolderHandle folder = TFolderHandle::OpenTop(path);
    // Any Exception, such as ELinkedFolder from OpenTop, ends the removal with the folder left
    // standing.
    for (const TFolderEntry& entry : folder.List()) folder.RemoveTree(entry.Name);
  } catch (const Exception&) {
    return;
  }
  RemoveEmptyFolder(path);
}

std::uint64_t TreeSize(const std::string& folder) {
  std::uint64_t bytes = 0;
  // A link is Link rather than Folder here, so it is not walked and counts 0 bytes.
  if (PathKind(folder) != TPathKind::Folder) return bytes;
  for (const TFolderEntry& entry : ListEntriesRecursive(folder))
    if (entry.Kind == TPathKind::File) bytes += FileSizeOf(JoinPath(folder, entry.Name));
  return bytes;
}

std::string RelativeBelow(const std::string& folderIn, const std::string& path) {
  const std::string folder = TrimDelimiters(folderIn);
  // Needs at least one character after folder plus delimiter: folder "C:/a" and path "C:/a/b" give
  // "b", while "C:/a/" gives "".
  if (folder.empty() || path.size() <= folder.size() + 1) return "";
  const char next = path[folder.size()];
  if (next != '/' && next != '\\') return "";
  // The keys of the same bytes: upper-casing may change a name's length in
  // bytes, so the prefix is cut from the path before it is compared.
  if (FileNameKey(path.substr(0, folder.size())) != FileNameKey(folder)) return "";
  return ToForwardSlashes(path.substr(folder.size() + 1));
}

bool StaysInside(const std::string& folderIn, const std::string& pathIn) {
  const std::string folder = TrimDelimiters(folderIn);
  const std::string path = TrimDelimiters(pathIn);
  if (!IsBelowOrSame(FileNameKey(folder), FileNameKey(path))) return false;
  // The existing part of the path, component by component below the folder.
  std::string deepest = folder;
  bool linkOnTheWay = false;
  // Probes each component after the folder's text; stops at the first missing one or at a file,
  // leaving deepest as the last existing part.
  std::size_t start = folder.size();
  while (start < path.size()) {
    while (start < path.size() && (path[start] == '/' || path[start] == '\\')) ++start;
    if (start >= path.size()) break;
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(0, end);
    const TPathKind kind = PathKind(candidate);
    if (kind == TPathKind::None) break;
    deepest = candidate;
    if (kind == TPathKind::Link) linkOnTheWay = true;
    if (kind != TPathKind::Folder && kind != TPathKind::Link) break;
    start = end;
  }
  // Without a link below the folder the text comparison above suffices.
  if (!linkOnTheWay) return true;
  const std::string realFolder = RealPath(folder);
  const std::string realDeepest = RealPath(deepest);
  // A path that cannot be resolved counts as outside.
  if (realFolder.empty() || realDeepest.empty()) return false;
  return IsBelowOrSame(FileNameKey(realFolder), FileNameKey(realDeepest));
}

}  // namespace kiv
