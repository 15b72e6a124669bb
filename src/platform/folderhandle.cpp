#include "platform/folderhandle.h"

#include "platform/fileinuse.h"
#include "platform/fileretry.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"

namespace kiv {

namespace {

// The folder that holds the last component, and that component.
struct TParent {
  TFolderHandle Folder;  // invalid: `top` itself
  std::string Name;
  const TFolderHandle& Of(const TFolderHandle& top) const { return Folder.Valid() ? Folder : top; }
};

std::string JoinComponents(const std::vector<std::string>& parts, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? "/" : "") + parts[i];
  return joined;
}

TParent OpenParent(const TFolderHandle& top, const std::string& relative, bool create) {
  const std::vector<std::string> parts = PathComponents(relative);
  TParent parent;
  parent.Name = parts.back();
  if (parts.size() > 1) {
    const std::string folder = JoinComponents(parts, parts.size() - 1);
    parent.Folder = create ? top.MakeFolders(folder) : top.OpenFolder(folder);
  }
  return parent;
}

void WalkBelow(const TFolderHandle& folder, const std::string& prefix, TListing what,
               std::vector<TFolderEntry>& entries) {
  for (TFolderEntry& child : folder.List(what)) {
    const std::string name = child.Name;
    if (!prefix.empty()) child.Name = prefix + "/" + child.Name;
    const bool enter = child.Kind == TPathKind::Folder;
    entries.push_back(std::move(child));
    if (!enter) continue;
    TFolderHandle inner;
    try {
      inner = folder.OpenFolder(name);
    } catch (const EOSError&) {
      // Swapped for a link or removed since it was listed: not entered.
      continue;
    }
    WalkBelow(inner, std::string(entries.back().Name), what, entries);
  }
}

// Deletes `name` of `folder`, trying again while it is held, with a
// read-only attribute cleared when ours. False, with the last refusal's code
// and what the attributes say, when it is still there.
bool DeleteHeld(const TFolderHandle& folder, const std::string& name, unsigned retryMs, unsigned long& code,
                TFileBlock& block) {
  TRetryPauses pauses(retryMs);
  bool cleared = false;
  for (;;) {
    if (folder.TryDelete(name, code)) return true;
    if (!IsFileBusyError(code)) return false;
    // An attribute cleared earns one attempt at once; one that comes back
    // (a program setting it again) waits like any other refusal.
    if (ClearOwnReadOnly(folder, name, block) && !cleared) {
      cleared = true;
      continue;
    }
    if (!pauses.Wait()) return false;
  }
}

}  // namespace

std::vector<std::string> PathComponents(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find_first_of("/\\", start);
    parts.push_back(relative.substr(start, end == std::string::npos ? std::string::npos : end - start));
    const std::string& part = parts.back();
    if (part.empty() || part == "." || part == "..")
      RaiseOSError(MessageText("sinvalidpath", {relative}), InvalidNameErrorCode());
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

TPathKind KindBelow(const TFolderHandle& top, const std::string& relative) {
  try {
    const TParent parent = OpenParent(top, relative, false);
    return parent.Of(top).KindOf(parent.Name);
  } catch (const EOSError& error) {
    return IsNotAFolderError(error.Code()) ? TPathKind::Link : TPathKind::None;
  }
}

bool DeleteBelow(const TFolderHandle& top, const std::string& relative, unsigned retryMs) {
  TParent parent;
  try {
    parent = OpenParent(top, relative, false);
  } catch (const EOSError& error) {
    return IsFileNotFoundError(error.Code());
  }
  unsigned long code = 0;
  TFileBlock block = TFileBlock::Unknown;
  return DeleteHeld(parent.Of(top), parent.Name, retryMs, code, block);
}

void DeleteBelowOrRaise(const TFolderHandle& top, const std::string& relative, unsigned retryMs) {
  TParent parent;
  try {
    parent = OpenParent(top, relative, false);
  } catch (const EOSError& error) {
    if (IsFileNotFoundError(error.Code())) return;
    throw;
  }
  const TFolderHandle& folder = parent.Of(top);
  unsigned long code = 0;
  TFileBlock block = TFileBlock::Unknown;
  if (DeleteHeld(folder, parent.Name, retryMs, code, block)) return;
  const std::string path = JoinPath(folder.Path(), parent.Name);
  const TMessage message =
      MessageText("scannotdelete", {path}) + ": " + SystemErrorMessage(code) + " (" + std::to_string(code) + ")";
  // A folder standing there is refused as a folder, not as a held file.
  if (!IsFileBusyError(code) || folder.KindOf(parent.Name) == TPathKind::Folder) throw EOSError(message, code);
  RaiseFileInUse(message, code, path, block);
}

bool RemoveEmptyFolderBelow(const TFolderHandle& top, const std::string& relative) {
  try {
    const TParent parent = OpenParent(top, relative, false);
    return parent.Of(top).RemoveEmptyFolder(parent.Name);
  } catch (const EOSError&) {
    return false;
  }
}

bool RemoveTreeBelow(const TFolderHandle& top, const std::string& relative) {
  TParent parent;
  try {
    parent = OpenParent(top, relative, false);
  } catch (const EOSError& error) {
    return IsFileNotFoundError(error.Code());
  }
  return parent.Of(top).RemoveTree(parent.Name);
}

void MoveReplacingRetrying(const TFolderHandle& folder, const std::string& from, const TFolderHandle& target,
                           const std::string& to, unsigned retryMs) {
  TRetryPauses pauses(retryMs);
  bool cleared = false;
  for (;;) {
    try {
      folder.MoveReplacing(from, target, to);
      return;
    } catch (const EOSError& error) {
      if (!IsFileBusyError(error.Code())) throw;
      // Windows refuses to replace a read-only file; an attribute cleared
      // earns one attempt at once.
      // With nothing at `to` (a file moved aside), what holds the move can
      // only be `from` itself.
      const bool replacing = target.KindOf(to) != TPathKind::None;
      const TFolderHandle& held = replacing ? target : folder;
      const std::string& heldName = replacing ? to : from;
      TFileBlock block = TFileBlock::Unknown;
      if (ClearOwnReadOnly(held, heldName, block) && !cleared) {
        cleared = true;
        continue;
      }
      if (pauses.Wait()) continue;
      // Windows refuses to put a file over a folder as "access denied": that
      // is no file in use.
      if (target.KindOf(to) == TPathKind::Folder || folder.KindOf(from) == TPathKind::Folder) throw;
      RaiseFileInUse(error.Message(), error.Code(), JoinPath(held.Path(), heldName), block,
                     replacing ? JoinPath(folder.Path(), from) : std::string());
    }
  }
}

void MoveBelowReplacing(const TFolderHandle& top, const std::string& from, const std::string& to, unsigned retryMs) {
  const TParent source = OpenParent(top, from, false);
  const TParent target = OpenParent(top, to, true);
  MoveReplacingRetrying(source.Of(top), source.Name, target.Of(top), target.Name, retryMs);
}

void FlushBelow(const TFolderHandle& top, const std::string& relative) {
  const TParent parent = OpenParent(top, relative, false);
  parent.Of(top).FlushFile(parent.Name);
  parent.Of(top).Flush();
}

void FlushFolderBelow(const TFolderHandle& top, const std::string& relative) {
  if (relative.empty()) {
    top.Flush();
    return;
  }
  top.OpenFolder(relative).Flush();
}

std::vector<TFolderEntry> ListBelow(const TFolderHandle& top, TListing what) {
  std::vector<TFolderEntry> entries;
  WalkBelow(top, std::string(), what, entries);
  return entries;
}

}  // namespace kiv
