#pragma once
// TDigestCache remembers, per listed file of a client folder, the facts of the
// file (size, times, identity on its volume, change stamp: platform/
// fileidentity.h) together with the SHA-1 computed for it, so that an
// unchanged file is not read again at every start.
//
// Where it is kept: in the state folder of the user the launcher runs as
// (platform/userstate.h), never in the client folder, which on a per-machine
// installation every user may write. A state folder that another user may
// write is not used: nothing is cached then.
//
// Soundness rules:
//  - an entry is used only when every recorded fact equals the file's present
//    facts; anything else (another size, another time, a file replaced by
//    another one of equal size and time) means a full hash of the file;
//  - where other users may write the client folder, an entry is used only
//    when it also carries a change stamp (which no user can set back): the
//    other facts are what any writer can restore. Without a stamp (Windows
//    without a change journal on the volume) those files are hashed;
//  - a cache file that is missing, unreadable, of another format version or
//    damaged anywhere (each file carries a digest of its own content) is
//    treated as empty: every file is hashed;
//  - only what the comparison found unchanged is recorded, with the facts
//    read before the file was hashed; files downloaded in the run are not
//    (their facts read later could belong to content written after they were
//    checked): they are hashed once at the next start;
//  - the cache is written through a temporary file and a rename, and only
//    after a successful synchronisation; entries whose last-write or change
//    time falls within a few seconds of the cache's loading (or later) are
//    left out, because a file system with a coarse clock (FAT: 2 s, the
//    inode change time: a clock tick) could give a change made right after
//    the reading the same time.
// What it cannot see where the folder is the user's alone: a change by the
// user's own tools that keeps the size and puts the last-write and change
// times back; on Windows, a change made through another hard link of the
// file (the folder's index keeps the old size and times), or damage below the
// file system (a failing disk). Ordinary programs move the last-write time
// when they write, so a damaged client file is still found.
//
// One object serves one synchronisation: Load() reads what the previous one
// confirmed, Lookup() answers from that, Record() collects what this one
// confirmed, Save() writes only the recorded entries.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/fileidentity.h"
#include "platform/sha1.h"

namespace kiv {

class TDigestCache {
 public:
  // Entries changed less than this long before the cache was loaded are left out.
  static constexpr std::chrono::milliseconds kSettle{3000};

  // `settle`: the margin above; a negative one keeps every entry (for tests
  // that write files and read them back at once).
  explicit TDigestCache(std::chrono::milliseconds settle = kSettle) : settle_(settle) {}

  // The cache file of `clientFolder` for the user the launcher runs as: in
  // the user's state folder, which is created when missing. "" when the user
  // has none or another user may write it: nothing is cached then.
  static std::string FileFor(const std::string& clientFolder);

  // Reads the cache file; any fault (and "") leaves the cache empty. Never raises.
  void Load(const std::string& path);

  // True, with the digest, when `relative` (a path as listed) has an entry
  // whose facts equal `facts`; with `stampRequired`, only when they also
  // carry a change stamp.
  bool Lookup(const std::string& relative, const TFileFacts& facts, TSHA1Digest& digest,
              bool stampRequired = false) const;

  // Remembers for the next Save() that the file with these facts has this
  // digest. The facts must have been read before the content was hashed.
  void Record(const std::string& relative, const TFileFacts& facts, const TSHA1Digest& digest);

  // The same for a file vouched for before a rename moved it (which moves
  // its change time, and nothing else): Save keeps it when its last-write
  // time is settled, whatever its change time. Only where other users may
  // not write the file (update/stagedrelease.h, CarryPlacedDigests).
  void RecordMoved(const std::string& relative, const TFileFacts& facts, const TSHA1Digest& digest);

  // Writes the recorded entries to `path` through a temporary file beside it
  // and a rename; "" writes nothing. Nothing is written either when the
  // recorded entries are exactly those Load() read from `path` (the every-day
  // start of a folder in step). Raises EOSError; the previous file is then
  // unchanged.
  void Save(const std::string& path) const;

  std::size_t KnownCount() const noexcept { return known_.size(); }
  std::size_t RecordedCount() const noexcept { return recorded_.size(); }

 private:
  struct TEntry {
    std::string Relative;  // as listed, "/" separators
    TFileFacts Facts;
    TSHA1Digest Digest{};
    bool Moved = false;  // RecordMoved: its change time need not be settled
  };
  bool RecordedAsLoaded(const std::string& path) const;

  std::unordered_map<std::string, TEntry> known_;     // by file-name key
  std::unordered_map<std::string, TEntry> recorded_;  // by file-name key
  std::string loadedFrom_;                            // the file known_ was read from
  std::chrono::milliseconds settle_;
  // When the facts of this run began to be read (Load), for the settling rule.
  std::chrono::steady_clock::time_point loaded_ = std::chrono::steady_clock::now();
};

}  // namespace kiv
