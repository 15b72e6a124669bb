#include "platform/folderhandle.h"

#include <chrono>

#include "platform/fileretry.h"
#include "platform/oserror.h"
#include "platform/sleep.h"

namespace kiv {

namespace {

constexpr unsigned kPauseMs = 50;

bool TimeLeft(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() < deadline; }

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

}  // namespace

std::vector<std::string> PathComponents(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find_first_of("/\\", start);
    parts.push_back(relative.substr(start, end == std::string::npos ? std::string::npos : end - start));
    const std::string& part = parts.back();
    if (part.empty() || part == "." || part == "..")
      RaiseOSError("Invalid path \"" + relative + "\"", InvalidNameErrorCode());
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs);
  for (;;) {
    unsigned long code = 0;
    if (parent.Of(top).TryDelete(parent.Name, code)) return true;
    if (!TimeLeft(deadline)) return false;
    SleepMs(kPauseMs);
  }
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs);
  for (;;) {
    try {
      folder.MoveReplacing(from, target, to);
      return;
    } catch (const EOSError& error) {
      if (IsFileNotFoundError(error.Code()) || IsNotAFolderError(error.Code()) || !TimeLeft(deadline)) throw;
    }
    SleepMs(kPauseMs);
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
