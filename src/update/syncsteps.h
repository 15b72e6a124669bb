#pragma once
// Internal to the synchroniser's own files (filesynchronizer.cpp and the
// sync*.cpp of its phases): the names it gives its files in the client
// folder, the progress scale its phases share, and small helpers more than
// one phase uses. Nothing outside those files includes it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/resources.h"
#include "platform/fileretry.h"
#include "platform/folderhandle.h"
#include "platform/folderlock.h"
#include "platform/messagetext.h"
#include "update/digestcache.h"
#include "update/filesynchronizer.h"
#include "update/releaseplacement.h"

namespace kiv::syncsteps {

inline constexpr char kFileListName[] = "SHA1SUMS";
// Temporary names: a crash leaves only files that the next deletion scan
// removes (they are neither listed nor ignored).
inline constexpr char kListTempSuffix[] = ".kivlist";
inline constexpr char kVerifySuffix[] = ".kivverify";
inline constexpr char kExtractFolderPrefix[] = ".kivextract-";
// Held for the length of a synchronisation (platform/folderlock.h).
inline constexpr char kLockFileName[] = ".kivlock";
// Held by a synchronisation that waits for kLockFileName: a staging ahead
// that finds it held gives the folder up (TFileSinchronizer::Claimed).
inline constexpr char kClaimFileName[] = ".kivclaim";

// Where each phase of a synchronisation lies on the overall scale of 0 to 100
// that OnUpdateProgress reports; a phase maps its own 0..100 into its range.
struct TProgressRange {
  std::int32_t Start;
  std::int32_t Span;
  constexpr std::int32_t At(std::int64_t percent) const {
    return static_cast<std::int32_t>(percent * Span / 100 + Start);
  }
  constexpr std::int32_t End() const { return Start + Span; }
};
// Preparing the folders, fetching the list, reading it: one step each.
inline constexpr TProgressRange kListPhase{0, 3};
inline constexpr TProgressRange kComparePhase{kListPhase.End(), 22};
inline constexpr TProgressRange kCopyPhase{kComparePhase.End(), 25};
inline constexpr TProgressRange kDownloadPhase{kCopyPhase.End(), 25};
inline constexpr TProgressRange kDeletePhase{kDownloadPhase.End(), 25};
inline constexpr std::int32_t kDone = kDeletePhase.End();
static_assert(kDone == 100);

// What a placement leaves for after the client's start
// (TFileSinchronizer::FinishPlacementLater), with all it needs: the lock and
// the folder's handle are those of the call that placed.
struct TPlacementTail {
  std::unique_ptr<TFolderLock> Lock;
  TFolderHandle Top;
  std::string LocalDir;
  TPlacementSeal Seal;
  TFileHashList ToDelete;  // the files of the release before that went, for their progress and emptied folders
  std::vector<std::string> IgnorePatterns;
  TDigestCache Digests;
  std::string DigestsPath;
  bool HadStaged = false;  // a release staged ahead was taken: its record goes
  std::unordered_map<std::string, TFileFacts> Durable;  // TSyncRun::Durable: carried into Digests
};

// After a successful synchronisation: what the comparison found unchanged.
// Downloaded files are left out: their facts, read now, could be those of
// content another user wrote after the download was checked; they are hashed
// once at the next start. Copies from the upgrade source are not checked
// after copying either. A cache that cannot be written only costs a full hash
// at the next start.
inline void SaveDigestCache(const TDigestCache& digests, const std::string& cachePath) {
  try {
    digests.Save(cachePath);
  } catch (const Exception&) {
  }
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline bool IsKivZip(const std::string& name) { return EndsWith(name, "kivzip"); }

inline std::string RandomHex() {
  std::random_device device;
  std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  std::uint64_t value = generator();
  for (int i = 0; i < 12; ++i, value >>= 4) text.push_back(kDigits[value & 15]);
  return text;
}

inline void RaiseMismatch(const std::string& name, const TSHA1Digest& expected, const TSHA1Digest& actual) {
  throw EFileVerificationFailed(MessageOf(sfiledigestmismatch, {name, SHA1ToHex(expected), SHA1ToHex(actual)}));
}

inline void DeleteQuietly(const std::string& path) {
  unsigned long code = 0;
  TryDeleteFile(path, code);
}

}  // namespace kiv::syncsteps
