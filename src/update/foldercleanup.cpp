#include "update/foldercleanup.h"

#include <unordered_set>

#include "core/resources.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/paths.h"

namespace kiv {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

[[noreturn]] void RaiseInTheWay(const std::string& blocking, const std::string& target) {
  throw EFileInTheWay(MessageOf(sfileinthewaykept, {blocking, target}));
}

}  // namespace

void CheckWriteTarget(const std::string& localDir, const std::string& relative) {
  if (!StaysInside(localDir, JoinPath(localDir, relative))) throw EUnsafePath(MessageOf(spaththroughlink, {relative}));
}

void CheckTheWay(TFolderHandles& folders, const std::vector<std::string>& targets, const TFileHashList& toDelete) {
  std::unordered_set<std::string> removable;
  for (const TFileHash& entry : toDelete) removable.insert(FileNameKey(entry.FileName));
  for (const std::string& target : targets) {
    const std::string relative = ToForwardSlashes(target);
    // A file where one of the target's folders goes.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      const std::string part = relative.substr(0, slash);
      const TPathKind kind = folders.KindOf(part);
      if (kind == TPathKind::None) break;
      if (kind == TPathKind::Folder || kind == TPathKind::Link) continue;
      if (removable.count(FileNameKey(part)) == 0) RaiseInTheWay(part, relative);
      break;
    }
    // A folder where the target goes: only when all it holds is obsolete.
    switch (folders.KindOf(relative)) {
      case TPathKind::Folder: {
        std::vector<TFolderEntry> inside;
        try {
          inside = ListBelow(folders.Open(relative));
        } catch (const EOSError&) {
          // Swapped for a link since it was looked at: the change takes
          // only the link.
        }
        for (const TFolderEntry& entry : inside) {
          const std::string inner = relative + "/" + entry.Name;
          if (entry.Kind == TPathKind::Folder) continue;
          if ((entry.Kind == TPathKind::File || entry.Kind == TPathKind::Other) &&
              removable.count(FileNameKey(inner)) == 0)
            RaiseInTheWay(inner, relative);
        }
        break;
      }
      default:
        break;
    }
  }
}

void RemoveEmptiedFolders(const TFolderHandle& top, const TFileHashList& removedFiles,
                          const TIgnoreList& ignoreList) {
  std::unordered_set<std::string> tried;
  for (const TFileHash& entry : removedFiles) {
    for (std::string folder = ExtractFileDir(entry.FileName); !folder.empty(); folder = ExtractFileDir(folder)) {
      if (!tried.insert(FileNameKey(folder)).second) break;
      // A folder the ignore patterns name is the user's, even when empty.
      if (ignoreList.Covers(folder) || ignoreList.Covers(folder + "/")) break;
      if (!RemoveEmptyFolderBelow(top, folder)) break;
    }
  }
}

void RemoveLeftovers(const TFolderHandle& top, std::vector<TFolderEntry>& walked,
                     const std::vector<std::string>& suffixes, const std::string& folderPrefix) {
  // The walk lists a folder before its contents: a removed folder's entries
  // follow it, named below it.
  std::string removedFolder;
  std::erase_if(walked, [&](const TFolderEntry& entry) {
    if (!removedFolder.empty() && entry.Name.compare(0, removedFolder.size(), removedFolder) == 0) return true;
    removedFolder.clear();
    if (entry.Name.find('/') == std::string::npos && entry.Name.compare(0, folderPrefix.size(), folderPrefix) == 0 &&
        (entry.Kind == TPathKind::Folder || entry.Kind == TPathKind::Link)) {
      top.RemoveTree(entry.Name);
      removedFolder = entry.Name + "/";
      return true;
    }
    if (entry.Kind != TPathKind::File) return false;
    for (const std::string& suffix : suffixes) {
      if (!EndsWith(entry.Name, suffix)) continue;
      // One that cannot be deleted stays in the walk, as it stays in the folder.
      return DeleteBelow(top, entry.Name, 0);
    }
    return false;
  });
}

}  // namespace kiv
