#pragma once
// TDigestCache remembers, per listed file of a client folder, the facts of the
// file (size, last-write time, identity on its volume) together with the SHA-1
// computed for it, so that an unchanged file is not read again at every start.
//
// Soundness rules:
//  - an entry is used only when every recorded fact equals the file's present
//    facts; anything else (another size, another time, a file replaced by
//    another one of equal size and time) means a full hash of the file;
//  - a cache file that is missing, unreadable, of another format version or
//    damaged anywhere (each file carries a digest of its own content) is
//    treated as empty: every file is hashed;
//  - the cache is written through a temporary file and a rename, and only
//    after a successful synchronisation; entries whose last-write time is too
//    close to the moment of writing are left out, because a file system with
//    a coarse clock (FAT: 2 s) could give a change made right after the
//    reading the same time.
// What it cannot see: a change that keeps the size and puts the last-write
// time back (a tool that restores times on purpose), or damage below the file
// system (a failing disk). Ordinary programs and users always move the
// last-write time when they write, so a damaged client file is still found.
//
// One object serves one synchronisation: Load() reads what the previous one
// confirmed, Lookup() answers from that, Record() collects what this one
// confirmed, Save() writes only the recorded entries.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/fileidentity.h"
#include "platform/sha1.h"

namespace kiv {

class TDigestCache {
 public:
  // Name of the cache file in the client folder.
  static constexpr const char* kFileName = ".kivdigests";
  // Entries written less than this long before the cache are left out.
  static constexpr std::int64_t kSettleSeconds = 3;

  // Reads the cache file; any fault leaves the cache empty. Never raises.
  void Load(const std::string& path);

  // True, with the digest, when `relative` (a path as listed) has an entry
  // whose facts equal `facts`.
  bool Lookup(const std::string& relative, const TFileFacts& facts, TSHA1Digest& digest) const;

  // Remembers for the next Save() that the file with these facts has this digest.
  void Record(const std::string& relative, const TFileFacts& facts, const TSHA1Digest& digest);

  // Writes the recorded entries to `path` through a temporary file beside it
  // and a rename. Raises EOSError; the previous file is then unchanged.
  void Save(const std::string& path) const;

  std::size_t KnownCount() const noexcept { return known_.size(); }
  std::size_t RecordedCount() const noexcept { return recorded_.size(); }

 private:
  struct TEntry {
    std::string Relative;  // as listed, "/" separators
    TFileFacts Facts;
    TSHA1Digest Digest{};
  };
  std::unordered_map<std::string, TEntry> known_;     // by file-name key
  std::unordered_map<std::string, TEntry> recorded_;  // by file-name key
};

}  // namespace kiv
