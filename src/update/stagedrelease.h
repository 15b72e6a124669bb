#pragma once
// A release staged ahead of its placement: fetched while the client runs
// (TFileSinchronizer::StageOnly) and placed when the client has ended or at
// the next start, by the synchronisation that then takes the server's list.
//
// What is staged lies in the staging folder of the client folder
// (update/staging.h), which other users may write on a per-machine
// installation: it is never believed, only reused. A synchronisation that
// finds a staged release hashes each staged file the list it took wants
// (opened through handles, links and files of several names refused) and
// keeps those with the listed digest, by name; the rest go, and what is
// still missing is fetched. A newer list therefore keeps what still
// matches, and a staging cut off by a kill only ever adds verified files.
//
// What the launcher relies on lies in the user's state folder
// (update/trustedstate.h): the list the staging is for (kStagedListName,
// its bytes exactly as they came and were verified) and the record
// (kStagedRecordName) with the list's SHA-1, the release its signature
// named (0: unsigned) and whether every file of it was staged and
// verified:
//   List: <40 hex digits>
//   Release: <number>
//   Complete: yes|no
// The list is written first; a record whose digest is not that of the
// list beside it counts as none. Without a trusted state folder nothing
// is staged ahead.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/fileidentity.h"
#include "platform/folderhandle.h"
#include "update/digestcache.h"
#include "update/filecomparation.h"

namespace kiv {

inline constexpr char kStagedListName[] = "stagedlist";
inline constexpr char kStagedRecordName[] = "stagedrelease";
// The digest cache (update/digestcache.h) of the staged files, with its rules:
// what it vouches for is not read again when the release is placed.
inline constexpr char kStagedDigestsName[] = "stageddigests";

struct TStagedRelease {
  std::string List;  // the list's bytes
  std::uint64_t Release = 0;
  bool Complete = false;
};

// The staged release recorded for `localDir`; false when there is none (or
// no trusted state folder, or a record that does not match its list).
bool ReadStagedRelease(const std::string& localDir, TStagedRelease& staged);

// Records the release `staged` for `localDir`: the list, then the record.
// False when it cannot be written (then nothing stands recorded).
bool RecordStagedRelease(const std::string& localDir, const TStagedRelease& staged);

// Removes both files. Never raises.
void ForgetStagedRelease(const std::string& localDir);

// The staged files of the client folder `top` (at `localDir`) that
// `wanted` names with their listed digest, by file-name key (FileNameKey):
// those the staged files' digest cache vouches for, and the others hashed
// now, each opened without following links. Every other entry of the staged
// files' folder is removed. `durable` receives the keys of those the cache
// vouched for, with the facts it vouched by: made durable when they were
// remembered (RememberStagedFiles) and unchanged since, so that their
// placement need not flush them again, nor the next start read them
// (CarryPlacedDigests).
std::unordered_map<std::string, TFileHash> ReuseStagedFiles(const TFolderHandle& top, const std::string& localDir,
                                                            const TFileHashList& wanted,
                                                            std::unordered_map<std::string, TFileFacts>& durable);

// Once a release is staged ahead, at leisure: each staged file that `staged`
// names has its facts read, then its content hashed and made durable, and
// the digest cache of the staged files records those with their listed
// digest, so that placing them later costs neither a read nor a flush of
// their bytes. The files must have been written at least
// TDigestCache::kSettle before (the cache's rule for coarse clocks).
// Failures only cost the reading at the placement.
void RememberStagedFiles(const TFolderHandle& top, const std::string& localDir, const TFileHashList& staged);

// After a placement, for the client folder's digest cache `digests`
// (update/digestcache.h): each placed file of `placed` that the staged
// files' cache vouched for (`durable`, from ReuseStagedFiles) is recorded
// with its listed digest and its facts now, when its size, last-write time
// and identity are still those vouched for: the renames that placed it
// moved only its change time and stamp, and any write since would have
// moved its last-write time (vouched for long enough ago to be told from a
// write now). Only where no other user may write the client folder: there
// another user could write the file and put its time back before its facts
// are read, and only the change stamp, which the renames moved, would tell;
// such files are hashed once at the next start.
void CarryPlacedDigests(const TFolderHandle& top, const std::string& localDir, const TFileHashList& placed,
                        const std::unordered_map<std::string, TFileFacts>& durable, TDigestCache& digests);

}  // namespace kiv
