#pragma once
// The staging folder of a client folder: where a synchronisation downloads,
// unpacks and verifies every file of the new release before any of them
// takes its place (update/placementjournal.h). It lies inside the client
// folder, so the files are then placed by renaming on one volume.
//
// The client folder of a per-machine installation is writable by every user:
// nothing found in the staging folder when a synchronisation begins is taken
// on trust. A synchronisation starts from an empty staging folder (a cut
// change aside, which is dealt with first and verifies what it places; and
// the partial downloads of earlier runs, update/partialdownloads.h, which
// are checked as they are resumed), and removes it when it ends: whole
// after a placement, which leaves no partial of use; all but the partials
// after a failure, so that the next start goes on where this one stopped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/folderhandle.h"

namespace kiv {

// The volume lacks the room for what is to be staged.
KIV_DECLARE_EXCEPTION(ENotEnoughSpace, Exception);

class TStaging {
 public:
  // Name of the staging folder in the client folder. It holds the files of
  // the new release (kNewFolder, by their listed paths) and the files of the
  // release before that a placement moved aside (kOldFolder, by their place in
  // the placement journal, update/placementjournal.h).
  static constexpr const char* kFolderName = ".kivstaging";
  static constexpr const char* kNewFolder = "new";
  static constexpr const char* kOldFolder = "old";

  // The staging folder of the client folder `top` (held open: every removal
  // and creation goes through its handle, platform/folderhandle.h).
  explicit TStaging(const TFolderHandle& top);

  const std::string& Folder() const noexcept { return folder_; }
  // The folder the new release's files are staged in (kNewFolder).
  std::string FilesFolder() const;
  // Where the file listed as `relative` is staged: its path, for reading...
  std::string PathOf(const std::string& relative) const;
  // ...and the same relative to the client folder, for the steps through handles.
  static std::string RelativeOf(const std::string& relative);
  // Where the `index`-th file a placement moves aside goes, relative to the
  // client folder.
  static std::string AsideOf(std::size_t index);

  // Name of the folder of partial downloads in the staging folder.
  static constexpr const char* kPartialFolderName = "partial";
  // The partials' folder relative to the client folder.
  static std::string PartialRelative();

  // A real staging folder holding nothing but the partials' folder (when it
  // was there as a real folder) and an empty kNewFolder: whatever else stood
  // at its name or in it (files of an earlier run, a file, a link: only the
  // link itself is removed) is removed first. Raises EOSError when the
  // folder cannot be made.
  void MakeEmpty() const;
  // The same, but a real kNewFolder stays with what it holds: files staged
  // ahead (update/stagedrelease.h), for ReuseStagedFiles to check.
  void MakeReadyKeepingStaged() const;

  // The partials' folder, made when missing; what stood at its name but a
  // real folder is removed first. Raises EOSError when it cannot be made.
  TFolderHandle OpenPartials() const;

  // Removes the staging folder with what it holds; failures are ignored (the
  // next synchronisation empties it again).
  void Remove() const;
  // The same, but for the partials' folder (the staging folder stays when it
  // holds any): after a failure, for the next run to resume.
  void RemoveKeepingPartials() const;

 private:
  void Prepare(bool keepStaged) const;

  const TFolderHandle& top_;
  std::string folder_;
};

// Raises ENotEnoughSpace, with both sizes, when `bytes` more do not fit on the
// volume of `folder`. A volume whose free space the system cannot tell is
// given the benefit of the doubt: the write itself then reports a full disk.
void CheckRoomFor(const std::string& folder, std::uint64_t bytes);

// The body length an answer announces ("Content-Length:", any letter case)
// when its status is 200 or 206; -1 otherwise (a redirect, an error page, no
// length given). `headers`: the header lines as the HTTP client gives them.
std::int64_t AnnouncedBodyLength(int resultCode, const std::vector<std::string>& headers);

// "12,3 MB"-style text of a byte count for messages.
std::string ByteCountText(std::uint64_t bytes);

}  // namespace kiv
