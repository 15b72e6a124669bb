#include "update/digestcache.h"

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

#include "core/resources.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "update/trustedstate.h"

namespace kiv {

namespace {

// First line of the file; a cache of another version is not read at all.
constexpr char kHeader[] = "kiv-digest-cache 2";
// Name of the cache file in the user's state folder of a client folder.
constexpr char kCacheName[] = "digests";
// Last line: this word and the SHA-1 of every byte before the line.
constexpr char kTrailer[] = "end ";
constexpr char kTempSuffix[] = ".kivtemp";

bool ParseDigest(std::string_view hex, TSHA1Digest& digest) {
  return SHA1FromHex(hex, digest) && SHA1ToHex(digest) == hex;  // lower case only, as written
}

template <class T>
bool ParseNumber(std::string_view& rest, T& value) {
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data() + rest.size() || *end != ' ') return false;
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()) + 1);
  return true;
}

// "<size> <write time> <change time> <volume> <index> <change stamp> <digest> <path>"
bool ParseEntry(std::string_view line, std::string& relative, TFileFacts& facts, TSHA1Digest& digest) {
  if (!ParseNumber(line, facts.Size) || !ParseNumber(line, facts.WriteTime) || !ParseNumber(line, facts.ChangeTime) ||
      !ParseNumber(line, facts.Volume) || !ParseNumber(line, facts.Index) || !ParseNumber(line, facts.ChangeStamp))
    return false;
  if (line.size() < 42 || line[40] != ' ' || !ParseDigest(line.substr(0, 40), digest)) return false;
  relative.assign(line.substr(41));
  return !relative.empty();
}

}  // namespace

std::string TDigestCache::FileFor(const std::string& clientFolder) {
  return TrustedStateFile(clientFolder, kCacheName);
}

void TDigestCache::Load(const std::string& path) {
  known_.clear();
  loadedFrom_.clear();
  loaded_ = std::chrono::steady_clock::now();
  if (path.empty()) return;
  std::ifstream file(Utf8Path(path), std::ios::binary);
  if (!file) return;
  std::stringstream whole;
  whole << file.rdbuf();
  if (file.bad()) return;
  const std::string text = whole.str();

  // The trailer covers every byte before it: a cut-off, patched or partly
  // overwritten file is dropped as a whole.
  if (text.size() < 2 || text.back() != '\n') return;
  const std::size_t trailerStart = text.rfind('\n', text.size() - 2) + 1;  // npos + 1 == 0
  const std::string_view trailer(text.data() + trailerStart, text.size() - 1 - trailerStart);
  TSHA1Digest stored{};
  if (trailer.substr(0, sizeof(kTrailer) - 1) != kTrailer || !ParseDigest(trailer.substr(sizeof(kTrailer) - 1), stored))
    return;
  if (SHA1OfBuffer(std::string_view(text.data(), trailerStart)) != stored) return;

  std::unordered_map<std::string, TEntry> entries;
  std::size_t start = 0;
  bool header = true;
  while (start < trailerStart) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (header) {
      if (line != kHeader) return;
      header = false;
      continue;
    }
    TEntry entry;
    if (!ParseEntry(line, entry.Relative, entry.Facts, entry.Digest)) return;
    entries[FileNameKey(entry.Relative)] = std::move(entry);
  }
  if (header) return;
  known_ = std::move(entries);
  loadedFrom_ = path;
}

bool TDigestCache::Lookup(const std::string& relative, const TFileFacts& facts, TSHA1Digest& digest,
                          bool stampRequired) const {
  if (known_.empty() || (stampRequired && facts.ChangeStamp == 0)) return false;
  const auto found = known_.find(FileNameKey(relative));
  if (found == known_.end() || !(found->second.Facts == facts)) return false;
  digest = found->second.Digest;
  return true;
}

void TDigestCache::Record(const std::string& relative, const TFileFacts& facts, const TSHA1Digest& digest) {
  recorded_[FileNameKey(relative)] = TEntry{ToForwardSlashes(relative), facts, digest};
}

void TDigestCache::RecordMoved(const std::string& relative, const TFileFacts& facts, const TSHA1Digest& digest) {
  recorded_[FileNameKey(relative)] = TEntry{ToForwardSlashes(relative), facts, digest, true};
}

bool TDigestCache::RecordedAsLoaded(const std::string& path) const {
  if (path != loadedFrom_ || recorded_.size() != known_.size()) return false;
  for (const auto& [key, entry] : recorded_) {
    const auto found = known_.find(key);
    if (found == known_.end() || found->second.Relative != entry.Relative || !(found->second.Facts == entry.Facts) ||
        found->second.Digest != entry.Digest)
      return false;
  }
  return true;
}

void TDigestCache::Save(const std::string& path) const {
  if (path.empty() || RecordedAsLoaded(path)) return;
  const std::string temporary = path + kTempSuffix;
  struct TRemoveOnFailure {
    const std::string& path;
    bool armed = true;
    ~TRemoveOnFailure() {
      unsigned long code = 0;
      if (armed) TryDeleteFile(path, code);
    }
  } cleanup{temporary};

  std::ofstream file(Utf8Path(temporary), std::ios::binary | std::ios::trunc);
  if (!file) RaiseOSError(MessageOf(scannotcreatefile, {temporary}), errno ? static_cast<unsigned long>(errno) : 5);
  // The temporary file's own time is the moment of writing on the clock of
  // the file system the entries' times come from (the client folder's clock
  // may differ, as on a network share: the margin covers small drifts only).
  // Going back by the time since Load gives the moment the facts began to be
  // read, however long the hashing took.
  TFileFacts stamp;
  if (!ReadFileFacts(temporary, stamp)) RaiseLastOSError(MessageOf(scannotreadfile, {temporary}));
  const auto back =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - loaded_) + settle_;
  const std::int64_t settledBefore = stamp.WriteTime - back.count() * WriteTimeTicksPerSecond() / 1000;

  std::string text = std::string(kHeader) + "\n";
  for (const auto& [key, entry] : recorded_) {
    if (entry.Facts.WriteTime > settledBefore || (!entry.Moved && entry.Facts.ChangeTime > settledBefore)) continue;
    text += std::to_string(entry.Facts.Size) + ' ' + std::to_string(entry.Facts.WriteTime) + ' ' +
            std::to_string(entry.Facts.ChangeTime) + ' ' + std::to_string(entry.Facts.Volume) + ' ' +
            std::to_string(entry.Facts.Index) + ' ' + std::to_string(entry.Facts.ChangeStamp) + ' ' +
            SHA1ToHex(entry.Digest) + ' ' + entry.Relative + '\n';
  }
  text += kTrailer + SHA1ToHex(SHA1OfBuffer(text)) + "\n";
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) RaiseOSError(MessageOf(scannotwritefile, {temporary}), errno ? static_cast<unsigned long>(errno) : 5);
  MoveFileReplacing(temporary, path);
  cleanup.armed = false;
}

}  // namespace kiv
