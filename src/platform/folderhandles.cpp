/*
 * Keeps one handle per folder below the top, keyed by relative path, each opened through its
 * parent's held handle. Open and Make recurse up the path until "" yields top_, caching every
 * level on the way. Find turns Open's EOSError into nullptr and a not-a-folder flag, which KindOf,
 * Delete and RemoveEmptyFolder check for their path's parent. Forget drops a path and everything
 * cached below it. Returned references stay valid until then, since std::map insertions move no
 * element.
 */
#include "platform/folderhandles.h"

#include "platform/oserror.h"

namespace kiv {

namespace {

// "a/b/c" gives "a/b"; a single component gives "", the top.
std::string ParentOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// With no slash, npos plus one wraps to 0, so "a" gives "a"; "a/b/c" gives "c".
std::string LeafOf(const std::string& relative) { return relative.substr(relative.rfind('/') + 1); }

}  // namespace

const TFolderHandle& TFolderHandles::Open(const std::string& relative) {
  if (relative.empty()) return top_;
  const auto found = open_.find(relative);
  if (found != open_.end()) return found->second;
  PathComponents(relative);  // a name that could leave the tree is refused before anything is opened
  // The recursion ends at "" and caches each ancestor; an EOSError thrown here leaves nothing
  // cached for this path.
  TFolderHandle folder = Open(ParentOf(relative)).OpenFolder(LeafOf(relative));
  return open_.emplace(relative, std::move(folder)).first->second;
}

const TFolderHandle& TFolderHandles::Make(const std::string& relative) {
  if (relative.empty()) return top_;
  const auto found = open_.find(relative);
  if (found != open_.end()) return found->second;
  PathComponents(relative);
  TFolderHandle folder = Make(ParentOf(relative)).MakeFolders(LeafOf(relative));
  return open_.emplace(relative, std::move(folder)).first->second;
}

const TFolderHandle* TFolderHandles::Find(const std::string& relative, bool& notAFolder) {
  notAFolder = false;
  try {
    return &Open(relative);
  } catch (const EOSError& error) {
    notAFolder = IsNotAFolderError(error.Code());
    return nullptr;
  }
}

TPathKind TFolderHandles::KindOf(const std::string& relative) {
  bool notAFolder = false;
  const TFolderHandle* folder = Find(ParentOf(relative), notAFolder);
  // A parent that is a link or file makes the whole path a Link; a missing parent makes it None.
  if (folder == nullptr) return notAFolder ? TPathKind::Link : TPathKind::None;
  return folder->KindOf(LeafOf(relative));
}

void TFolderHandles::Move(const std::string& from, const std::string& to, unsigned retryMs) {
  const TFolderHandle& source = Open(ParentOf(from));
  MoveReplacingRetrying(source, LeafOf(from), Make(ParentOf(to)), LeafOf(to), retryMs);
}

bool TFolderHandles::Delete(const std::string& relative, unsigned retryMs) {
  bool notAFolder = false;
  const TFolderHandle* folder = Find(ParentOf(relative), notAFolder);
  // A missing folder on the way counts as deleted; one blocked by a link or file does not.
  if (folder == nullptr) return !notAFolder;
  return DeleteBelow(*folder, LeafOf(relative), retryMs);
}

bool TFolderHandles::RemoveEmptyFolder(const std::string& relative) {
  bool notAFolder = false;
  const TFolderHandle* folder = Find(ParentOf(relative), notAFolder);
  if (folder == nullptr) return false;
  // Closed first: Windows removes a folder only when no handle holds it.
  Forget(relative);
  // Forget erased only `relative` and below, so the parent's entry behind `folder` is still valid.
  return folder->RemoveEmptyFolder(LeafOf(relative));
}

void TFolderHandles::Forget(const std::string& relative) {
  if (relative.empty()) {
    open_.clear();
    return;
  }
  for (auto entry = open_.lower_bound(relative); entry != open_.end();) {
    const std::string& key = entry->first;
    // For "a": "a" and "a/b" are below it, while "ab" and "a-b" are not.
    const bool below = key == relative || (key.size() > relative.size() && key.compare(0, relative.size(), relative) == 0 &&
                                           key[relative.size()] == '/');
    if (!below) {
      // Keys below `relative` sort right after it, but "a-b" sorts between "a" and "a/b".
      if (key.compare(0, relative.size(), relative) != 0) break;
      ++entry;
      continue;
    }
    entry = open_.erase(entry);
  }
}

}  // namespace kiv
