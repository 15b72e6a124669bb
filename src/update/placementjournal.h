#pragma once
// The placement journal: what one change of release does to the client
// folder, written whole before the first rename, so that a change cut off at
// any point (a kill, a power cut, a file another program holds) can be
// finished whole or rolled back whole by the next start
// (update/releaseplacement.h).
//
// A change moves aside every file of the release before that it replaces or
// that the new list no longer names (into the staging folder, same volume,
// TStaging::AsideOf), then moves every staged file of the new release to its
// listed path. Only once the journal says so ("done") are the files moved
// aside deleted.
//
// Format (UTF-8 text, LF):
//   kivplacement 2
//   aside <path>                     the i-th such line: moved to AsideOf(i)
//   place <40 hex digits>  <path>    staged at TStaging::RelativeOf(path)
//   end | done                       "done": the new release is placed whole
// The journal (kFileName in the client folder) is written through a
// temporary file, made durable, then renamed into place and its folder made
// durable: what it names is on the disk before anything it announces is done.

#include <string>
#include <vector>

#include "platform/folderhandle.h"
#include "update/filecomparation.h"

namespace kiv {

struct TPlacementPlan {
  std::vector<std::string> Aside;  // files (or links) of the release before, moved aside in this order
  TFileHashList Place;             // staged files of the new release, placed in this order
  bool Done = false;               // the new release is placed whole; what is aside may go
};

class TPlacementJournal {
 public:
  static constexpr const char* kFileName = ".kivplacement";

  // The journal of the client folder `top`, written and removed through its
  // handle (platform/folderhandle.h).
  explicit TPlacementJournal(const TFolderHandle& top);

  // Raises EOSError (or a stream error) when it cannot be written; then the
  // journal that was there (if any) is unchanged.
  void Write(const TPlacementPlan& plan) const;
  // False when there is none, or it is not whole (a journal is written whole
  // or not at all, so that is not the launcher's), or it names a path that
  // could leave the client folder or that Windows would store under another
  // name (no list taken names one).
  bool Read(TPlacementPlan& plan) const;
  void Remove(unsigned retryMs) const;

 private:
  const TFolderHandle& top_;
  std::string path_;
};

}  // namespace kiv
