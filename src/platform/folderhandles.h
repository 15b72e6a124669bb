#pragma once
// The folders below a top folder that one piece of work (a placement of a
// release) acts in, each opened once and held until the work ends, instead
// of being opened again, component by component, for every step on a file
// in it: a few hundred renames in a handful of folders then cost the
// renames, not thousands of openings.
//
// Each folder is opened through the handle of the one above it without
// following links (platform/folderhandle.h), and what is done in it is done
// through its handle. A folder swapped for a link after it was opened is
// never entered: the held handle still names the real folder it opened.
// A folder the work removes is forgotten with what was opened below it.
//
// `relative` arguments are checked relative paths below the top, "/"
// between components; "" is the top itself.

#include <map>
#include <string>

#include "platform/folderhandle.h"
#include "platform/filewalk.h"

namespace kiv {

class TFolderHandles {
 public:
  // `top` is borrowed and must outlive this object.
  explicit TFolderHandles(const TFolderHandle& top) : top_(top) {}
  TFolderHandles(const TFolderHandles&) = delete;
  TFolderHandles& operator=(const TFolderHandles&) = delete;

  // The real folder `relative`, opened on first use. Raises EOSError as
  // TFolderHandle::OpenFolder does (a link or file on the way: the "not a
  // folder" code).
  const TFolderHandle& Open(const std::string& relative);
  // The same, creating the components that are missing (MakeFolders).
  const TFolderHandle& Make(const std::string& relative);

  // KindBelow's answer for the path `relative`: Link when a component on
  // the way is not a real folder, None when it is missing.
  TPathKind KindOf(const std::string& relative);
  // MoveBelowReplacing: the file `from` to `to`, the folders `to` needs made,
  // retried for `retryMs` while another program holds either.
  void Move(const std::string& from, const std::string& to, unsigned retryMs);
  // DeleteBelow: the file or link `relative`; true when it is gone (a
  // missing folder on the way counts as gone).
  bool Delete(const std::string& relative, unsigned retryMs);
  // RemoveEmptyFolderBelow: the empty real folder `relative`, forgotten
  // when it went.
  bool RemoveEmptyFolder(const std::string& relative);
  // Forgets the folder `relative` and every folder held below it.
  void Forget(const std::string& relative);

 private:
  // Open, or nullptr; `notAFolder` tells why (a link or file on the way).
  const TFolderHandle* Find(const std::string& relative, bool& notAFolder);

  const TFolderHandle& top_;
  std::map<std::string, TFolderHandle> open_;  // by relative path
};

}  // namespace kiv
