/*
 * Builds zstd delta patches that turn files of older releases into those of the release being
 * published, and deletes patch files no longer listed. For each changed file, WriteReleaseDeltas
 * checks sizes and SHA-1 digests and compresses the new bytes with the old bytes as a referenced
 * prefix. A patch is kept only when it is small enough next to a plain compression of the same
 * file. Patches are written through a temporary file and collected into an index sorted by path.
 * RemoveStaleDeltas then uses that index to delete other patch files in the delta folder.
 */
#include "deltawriter.h"

#include <zstd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/paths.h"
#include "tooltexts.h"
#include "update/deltapatch.h"

namespace kiv {
namespace {

// Deleter that frees a compression context on every exit, including when Check throws.
struct TCCtxFree {
  void operator()(ZSTD_CCtx* context) const noexcept { ZSTD_freeCCtx(context); }
};
using TCCtx = std::unique_ptr<ZSTD_CCtx, TCCtxFree>;

// Turns a zstd result that encodes an error into EDeltaWriteError, with the library's error name
// after the given message.
void Check(std::size_t result, const TMessage& what) {
  if (ZSTD_isError(result)) throw EDeltaWriteError(what + ": " + ZSTD_getErrorName(result));
}

// Sets the level and a frame header that records the content size. A failed allocation or a
// refused parameter raises.
TCCtx NewContext(int level) {
  TCCtx context(ZSTD_createCCtx());
  if (!context) throw EDeltaWriteError(ToolMessage(&TToolTexts::tkivpublishzstdmemory));
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level),
        ToolMessage(&TToolTexts::tkivpublishzstdlevel));
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1),
        ToolMessage(&TToolTexts::tkivpublishzstdsize));
  return context;
}

std::string Compress(ZSTD_CCtx* context, const std::string& data) {
  // Sized to ZSTD_compressBound so the one-shot call always has room, then cut to the bytes
  // written.
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), data.data(), data.size());
  Check(size, ToolMessage(&TToolTexts::tkivpublishzstdcompress));
  out.resize(size);
  return out;
}

// The smallest window log whose window covers `bytes`.
int WindowLogFor(std::uint64_t bytes) {
  int log = 10;  // ZSTD_WINDOWLOG_MIN (a name of the library's unstable part)
  while (log < kMaxDeltaWindowLog && (std::uint64_t{1} << log) < bytes) ++log;
  return log;
}

}  // namespace

std::string MakeDeltaPatch(const std::string& base, const std::string& target, int level) {
  const TCCtx context = NewContext(level);
  // The launcher reads no window above kMaxDeltaWindowLog; what lies beyond
  // it is not referred to (the patch only grows).
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, WindowLogFor(base.size() + target.size())),
        ToolMessage(&TToolTexts::tkivpublishzstdwindow));
  Check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1), "ldm");
  // zstd references the prefix without copying it and uses it only for the next compression. base
  // must therefore live until Compress returns, which it does here.
  Check(ZSTD_CCtx_refPrefix(context.get(), base.data(), base.size()), ToolMessage(&TToolTexts::tkivpublishzstdprefix));
  return Compress(context.get(), target);
}

std::string ZstdCompress(const std::string& data, int level) {
  const TCCtx context = NewContext(level);
  return Compress(context.get(), data);
}

// A limit of zero or less reads any size. Above the limit the file is refused before anything is
// read.
std::string ReadWholeFile(const std::string& path, std::int64_t limit) {
  TFileStream file(path, TFileStream::fmOpenRead);
  const std::int64_t size = file.Size();
  if (limit > 0 && size > limit) throw EDeltaWriteError(ToolMessage(&TToolTexts::tkivpublishtoolarge, {path}));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

namespace {

// Creates the folders, writes a .kivtmp sibling and moves it over path. On any failure the
// temporary is deleted, its deletion error ignored, and the exception goes on.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  ForceDirectories(ExtractFileDir(path));
  const std::string temporary = path + ".kivtmp";
  try {
    TFileStream file(temporary, TFileStream::fmCreate);
    file.Write(bytes.data(), bytes.size());
    file.Close();
    MoveFileReplacing(temporary, path);
  } catch (...) {
    unsigned long code = 0;
    TryDeleteFile(temporary, code);
    throw;
  }
}

// -1 stands for a file that cannot be opened.
std::int64_t FileSizeOrMinus(const std::string& path) {
  try {
    return TFileStream(path, TFileStream::fmOpenRead).Size();
  } catch (const Exception&) {
    return -1;
  }
}

}  // namespace

TDeltaIndex WriteReleaseDeltas(const std::string& root, const TFileHashList& list,
                               const std::vector<std::string>& oldReleases,
                               const std::function<void(const std::string&)>& progress) {
  // Does nothing when no progress callback was given.
  const auto say = [&](const TMessage& line) {
    if (progress) progress(line.Text());
  };
  const auto noPatch = [&](const std::string& file, const TMessage& why) {
    say(ToolMessage(&TToolTexts::tkivpublishnopatch, {file, why}));
  };
  TDeltaIndex index;
  // Each (base, target) pair is patched once, even when several old releases hold the same old
  // bytes.
  std::set<std::pair<TSHA1Digest, TSHA1Digest>> made;  // (base, target)
  for (const std::string& old : oldReleases) {
    TFileHashList oldList;
    // A release folder whose SHA1SUMS cannot be loaded or is empty stops the whole run.
    if (!LoadFileHashList(JoinPath(old, "SHA1SUMS"), oldList) || oldList.empty())
      throw EDeltaWriteError(ToolMessage(&TToolTexts::tkivpublishnotrelease, {old}));
    std::map<std::string, const TFileHash*> byName;
    for (const TFileHash& entry : oldList) byName[entry.FileName] = &entry;
    for (const TFileHash& entry : list) {
      // Entries with a non-empty Archive are skipped, as are files that are new or unchanged since
      // the old release.
      if (!entry.Archive.empty()) continue;
      const auto found = byName.find(entry.FileName);
      if (found == byName.end() || found->second->Digest == entry.Digest) continue;
      const TSHA1Digest base = found->second->Digest;
      if (!made.insert({base, entry.Digest}).second) continue;
      const std::string basePath = JoinPath(old, entry.FileName), targetPath = JoinPath(root, entry.FileName);
      const std::int64_t baseSize = FileSizeOrMinus(basePath), targetSize = FileSizeOrMinus(targetPath);
      if (baseSize < 0) {
        noPatch(entry.FileName, ToolMessage(&TToolTexts::tkivpublishnopatchmissing, {old}));
        continue;
      }
      // Sizes are checked before reading, so oversized files are never loaded. A target that
      // cannot be opened has size -1, passes here and fails in ReadWholeFile below.
      if (baseSize > kMaxDeltaFileBytes || targetSize > kMaxDeltaFileBytes) {
        noPatch(entry.FileName, ToolMessage(&TToolTexts::tkivpublishnopatchlimit));
        continue;
      }
      const std::string baseBytes = ReadWholeFile(basePath, kMaxDeltaFileBytes);
      // The old folder may have changed since it was published: a patch from
      // other bytes would never apply.
      if (SHA1OfBuffer(baseBytes) != base) {
        noPatch(entry.FileName, ToolMessage(&TToolTexts::tkivpublishnopatchchanged, {old}));
        continue;
      }
      const std::string target = ReadWholeFile(targetPath, kMaxDeltaFileBytes);
      // A target whose bytes no longer match the list means the release being published changed,
      // which stops the run instead of skipping.
      if (SHA1OfBuffer(target) != entry.Digest)
        throw EDeltaWriteError(ToolMessage(&TToolTexts::tkivpublishchanged, {entry.FileName}));
      const std::string patch = MakeDeltaPatch(baseBytes, target);
      const std::size_t whole = ZstdCompress(target).size();
      // Keeps the patch only when it is under kDeltaKeepPercent percent of the compressed whole
      // file, multiplied out to avoid division. Were the percentage 50, a 400-byte patch against
      // 1000 would be kept (40000 < 50000), and a 500-byte one would not.
      if (patch.size() * 100 >= whole * kDeltaKeepPercent) {
        noPatch(entry.FileName, ToolMessage(&TToolTexts::tkivpublishnopatchlarge,
                                            {std::to_string(patch.size()), std::to_string(whole)}));
        continue;
      }
      TDeltaEntry delta{entry.Digest, base, DeltaPatchPath(base, entry.Digest),
                        static_cast<std::int64_t>(patch.size())};
      // Written before it enters the index, so each returned path exists on disk.
      WriteFileAtomically(JoinPath(root, delta.Path), patch);
      say(ToolMessage(&TToolTexts::tkivpublishpatch, {entry.FileName, std::to_string(patch.size()),
                                                      std::to_string(target.size()), std::to_string(whole)}));
      index.push_back(std::move(delta));
    }
  }
  // Sorted by path so the index does not depend on the order of the releases or the list.
  std::sort(index.begin(), index.end(), [](const TDeltaEntry& a, const TDeltaEntry& b) { return a.Path < b.Path; });
  return index;
}

void RemoveStaleDeltas(const std::string& root, const TDeltaIndex& index) {
  const std::string folder = JoinPath(root, kDeltaFolderName);
  // Nothing to prune when the delta folder does not exist.
  if (!DirectoryExists(folder)) return;
  std::set<std::string> kept;
  for (const TDeltaEntry& entry : index) kept.insert(entry.Path);
  for (const std::string& relative : ListFilesRecursive(folder)) {
    const std::string path = std::string(kDeltaFolderName) + "/" + relative;
    // Only files directly in the delta folder are candidates. Their path is built as folder name,
    // '/', file name, to match the index paths.
    if (relative.find('/') != std::string::npos || kept.count(path) != 0) continue;
    // Requires a name longer than kDeltaPatchSuffix that ends with it, so other files in the
    // folder are left alone.
    const bool patchName = relative.size() > std::string(kDeltaPatchSuffix).size() &&
                           relative.compare(relative.size() - std::string(kDeltaPatchSuffix).size(), std::string::npos,
                                            kDeltaPatchSuffix) == 0;
    if (!patchName) continue;
    unsigned long code = 0;
    // Deletion failures are ignored.
    TryDeleteFile(JoinPath(root, path), code);
  }
}

}  // namespace kiv
