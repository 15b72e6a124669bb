#pragma once
// Placing a staged release (update/staging.h) in the client folder in one
// short phase of renames, and finishing a placement that was cut off.
//
// Before the first rename the placement journal (kFileName in the client
// folder) is written whole, through a temporary file and a rename: it names
// every file the placement moves from the staging folder, with its digest.
// It is removed after the last rename. A journal found when a
// synchronisation begins means that the launcher was ended (killed, power
// cut) while it placed files: FinishCutPlacement then completes that
// placement before anything else happens, so the folder holds the new
// release whole and never a mix of two.
//
// Journal format (UTF-8 text, LF): the line "kivplacement 1", one file-list
// line per file (40 hexadecimal digits, two blanks, the listed path), and
// the line "end".

#include <cstddef>
#include <functional>
#include <string>

#include "platform/folderhandle.h"
#include "update/filecomparation.h"
#include "update/staging.h"

namespace kiv {

class TPlacementJournal {
 public:
  static constexpr const char* kFileName = ".kivplacement";

  // The journal of the client folder `top`, written and removed through its
  // handle (platform/folderhandle.h).
  explicit TPlacementJournal(const TFolderHandle& top);

  // Raises EOSError (or a stream error) when it cannot be written; then no
  // journal is there.
  void Write(const TFileHashList& files) const;
  // False when there is none, or it is not whole (a journal is written whole
  // or not at all, so that is not the launcher's), or it names a file Windows
  // would store under another name (no list taken names one).
  bool Read(TFileHashList& files) const;
  void Remove(unsigned retryMs) const;

 private:
  const TFolderHandle& top_;
  std::string path_;
};

// Called after each file placed: (files placed so far, files to place).
using TPlacementProgress = std::function<void(std::size_t placed, std::size_t count)>;

// Removes what stands where the given listed paths go (obsolete files or
// folders of the release before); see update/foldercleanup.h, ClearTheWay.
using TClearTheWay = std::function<void(const std::vector<std::string>& targets)>;

// Writes the journal for `files`, clears the way for them (`clearTheWay`,
// when given: the removals come after the journal, so that a placement cut
// among them is finished too), moves each from the staging folder to its
// listed path (replacing the local copy; a file another program holds for a
// moment is waited for up to `retryMs`), then removes the journal. A rename
// or removal that still fails raises with the journal kept, so that the next
// synchronisation finishes the placement first.
// Every removal and rename goes through handles opened from `top` (the
// client folder) without following links: a folder swapped for a link on the
// way fails the step instead of being gone through.
void PlaceStagedFiles(const TFolderHandle& top, const TFileHashList& files, unsigned retryMs,
                      const TPlacementProgress& progress, const TClearTheWay& clearTheWay = {});

// Finishes a cut placement when a journal is there; false when there is none.
// The journal and the staging folder lie where other users may write, so a
// file is placed only when the file list at `listPath` (the user's copy of the
// list the placement was made for, update/listcopy.h; one that does not read
// places nothing) names it with the digest the journal gives and its
// staged copy has that digest now, and nothing but a file stands where it
// goes; any other entry is left out (the
// synchronisation that follows fetches what is still missing). A journal that
// is not whole is dropped. Afterwards the journal and the staging folder are
// removed. A rename that fails raises as in PlaceStagedFiles.
// With `clearTheWay`, the way is cleared for the entries to place first (a
// failure there leaves the blocked entries out).
bool FinishCutPlacement(const TFolderHandle& top, const std::string& listPath, unsigned retryMs,
                        const TPlacementProgress& progress, const TClearTheWay& clearTheWay = {});

}  // namespace kiv
