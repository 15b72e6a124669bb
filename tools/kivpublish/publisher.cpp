/*
 * Turns a release folder into a publication that a launcher can download and check. Publish checks
 * the options, key and served link first, then lists the files, assigns each to the first archive
 * whose patterns cover it, and hashes them. Archives, delta patches, the size list, compressed
 * copies, the launcher package and VERSAOINFO are written next, each read back with the reader the
 * launcher uses. SHA1SUMS and its signature come last, then stale patches are removed and the
 * served link is switched. Texts go through TTemporaryText so a throw leaves no half-written file
 * under a published name.
 */
#include "publisher.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "core/embeddedunzipper.h"
#include "deltawriter.h"
#include "jarrewriter.h"
#include "launcherpublisher.h"
#include "listsigner.h"
#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/folderlinkswitch.h"
#include "platform/fspath.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "precompressor.h"
#include "tooltexts.h"
#include "update/deltaindex.h"
#include "update/filecomparation.h"
#include "update/filesynchronizer.h"
#include "update/ignorelist.h"
#include "update/launcherrelease.h"
#include "update/listsignature.h"
#include "update/publishedsizes.h"
#include "zipwriter.h"

namespace kiv {

namespace {

// The published file list and the version file, matched by exact name at the top of the folder.
constexpr char kFileList[] = "SHA1SUMS";
constexpr char kVersionInfo[] = "VERSAOINFO";

// Case-sensitive: "a.KIVZIP" does not end with ".kivzip", which is why the archive check below
// lowers the name first.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Files of the folder that are the publication itself, not part of the release.
bool IsPublicationFile(const std::string& relative) {
  // Names are compared exactly, except that any name ending in ".kivzip" in any letter case
  // counts; everything under the launcher folder counts, but in the delta folder only names ending
  // in the patch suffix do.
  return relative == kFileList || relative == kListSignatureName || relative == kVersionInfo ||
         relative == kDeltaIndexName || relative == kDeltaIndexSignatureName || relative == kPublishedSizesName ||
         relative == kPublishedSizesSignatureName || relative == kLauncherReleaseName ||
         relative == kLauncherReleaseSignatureName || EndsWith(AsciiLower(relative), ".kivzip") ||
         relative.rfind(std::string(kLauncherFolderName) + "/", 0) == 0 || EndsWith(relative, ".kivtmp") ||
         (relative.rfind(std::string(kDeltaFolderName) + "/", 0) == 0 && EndsWith(relative, kDeltaPatchSuffix));
}

// A hashing sink for reading archives back.
class THashStream : public TStream {
 public:
  // Only ever written to by the unzipper, so Read gives nothing and Seek does nothing; Position
  // and Size both report the bytes written so far.
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    context_.Update(buffer, count);
    size_ += static_cast<std::int64_t>(count);
  }
  void Seek(std::int64_t) override {}
  std::int64_t Position() const override { return size_; }
  std::int64_t Size() const override { return size_; }
  // The digest of every byte written, which is compared with the listed digest of that file.
  TSHA1Digest Final() { return context_.Final(); }

 private:
  TSHA1Context context_;
  std::int64_t size_ = 0;
};

// A text written under a temporary name beside `path`, moved to `path` by
// Place(); removed when it was not placed.
class TTemporaryText {
 public:
  // The whole text is written at construction; on a failed write the partial temporary is removed
  // before throwing, so a constructed object always holds the complete text.
  TTemporaryText(const std::string& path, const std::string& text) : path_(path), temporary_(path + ".kivtmp") {
    std::ofstream out(Utf8Path(temporary_), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      Discard();
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcannotwrite, {temporary_}));
    }
  }
  ~TTemporaryText() {
    if (!placed_) Discard();
  }
  TTemporaryText(const TTemporaryText&) = delete;
  TTemporaryText& operator=(const TTemporaryText&) = delete;
  const std::string& Path() const noexcept { return temporary_; }
  // If MoveFileReplacing throws, placed_ stays false and the destructor removes the temporary.
  void Place() {
    MoveFileReplacing(temporary_, path_);
    placed_ = true;
  }

 private:
  void Discard() {
    unsigned long code = 0;
    TryDeleteFile(temporary_, code);
  }
  std::string path_, temporary_;
  bool placed_ = false;
};

// The temporary object lives until the end of the statement, after Place, so its destructor leaves
// the placed file alone.
void WriteTextFile(const std::string& path, const std::string& text) { TTemporaryText(path, text).Place(); }

class TProgress {
 public:
  // Keeps a reference, so the options must outlive the progress object.
  explicit TProgress(const TPublishOptions& options) : options_(options) {}
  void Line(const TMessage& line) {
    if (options_.OnProgress) options_.OnProgress(line.Text());
  }
  // Reports "<what> i/n" at most a few times a second, and always the last one.
  void Step(const TMessage& what, std::size_t i, std::size_t n) {
    const auto now = std::chrono::steady_clock::now();
    // The last step always prints; any other is dropped when less than 250 ms have passed since
    // the last report, so step 3 of 10 coming 100 ms after step 2 is skipped.
    if (i != n && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    Line(what + " " + std::to_string(i) + "/" + std::to_string(n));
  }

 private:
  const TPublishOptions& options_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

// The first reason found is returned and an empty message means the path may be published;
// backslashes and the archive marker are refused here on top of the general unsafe-path rules.
TMessage UnpublishablePathReason(const std::string& relative) {
  TMessage reason = UnsafePathReason(relative);
  if (!reason.Empty()) return reason;
  if (relative.find('\\') != std::string::npos) return ToolMessage(&TToolTexts::tkivpublishbackslash);
  if (relative.find(kArchiveMarker) != std::string::npos) return ToolMessage(&TToolTexts::tkivpublishmarker);
  return WindowsNameReason(relative);
}

TPublishSummary Publish(const TPublishOptions& options) {
  TProgress progress(options);
  const std::string& root = options.ReleaseDir;
  if (root.empty() || !DirectoryExists(root))
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishfoldernotfound, {root}));
  // Only the length is checked: the three characters go into VERSAOINFO as they are.
  if (options.LauncherVersion.size() != 3)
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishversionlength, {options.LauncherVersion}));

  // The served link is checked before anything is written: it must be a link
  // (or not exist yet), and not one that serves the folder being written.
  std::string liveTarget;
  if (!options.LiveLink.empty()) {
    if (!CanSwitchFolderLinks()) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishnolink));
    // The resolved folder is what the link will point to at the end.
    liveTarget = RealPath(root);
    if (liveTarget.empty()) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishfoldernotfound, {root}));
    const TPathKind kind = PathKind(options.LiveLink);
    // Something that exists but is not a folder link is refused, so a real folder or file is never
    // replaced by the switch.
    if (kind != TPathKind::None && FolderLinkTarget(options.LiveLink).empty())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishnotalink, {options.LiveLink}));
    // Publishing into the folder the link already serves would change files while clients are
    // reading them.
    if (kind != TPathKind::None && RealPath(options.LiveLink) == liveTarget)
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishlinkserves, {options.LiveLink, root}));
  }

  if (!options.LauncherPackage.empty() && options.SignKeyPath.empty())
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishlauncherneedssign));
  // The key is read before anything is written: a wrong password publishes nothing.
  TMinisignSecretKey signKey;
  // A wrong password throws here, before any file in the folder is touched.
  if (!options.SignKeyPath.empty()) ReadMinisignSecretKey(options.SignKeyPath, options.SignKeyPassword, signKey);

  // Archives: safe names ending in ".kivzip", each once.
  std::set<std::string> archiveKeys;
  for (const TArchiveSpec& archive : options.Archives) {
    const TMessage reason = UnpublishablePathReason(archive.Name);
    if (!reason.Empty())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchivenamerefused, {archive.Name, reason}));
    if (!EndsWith(archive.Name, ".kivzip"))
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchivesuffix, {archive.Name}));
    if (archive.Patterns.empty())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchivenopattern, {archive.Name}));
    // Keys are lowered, so "Mods.kivzip" and "mods.kivzip" count as the same archive.
    if (!archiveKeys.insert(AsciiLower(archive.Name)).second)
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchiverepeated, {archive.Name}));
  }

  progress.Line(ToolMessage(&TToolTexts::tkivpublishreading, {root}));
  std::vector<std::string> files;
  std::vector<std::string> compressedCopies;  // "name.gz" beside "name"
  const std::vector<std::string> found = ListFilesRecursive(root);
  const std::set<std::string> foundSet(found.begin(), found.end());
  for (const std::string& relative : found) {
    // "x.gz" is set aside as a compressed copy only when "x" is also in the folder; a ".gz" file
    // without its plain file is an ordinary release file.
    if (EndsWith(relative, kCompressedCopySuffix) &&
        foundSet.count(relative.substr(0, relative.size() - std::string(kCompressedCopySuffix).size())) != 0) {
      compressedCopies.push_back(relative);
      continue;
    }
    // Where '/' is the separator, a backslash is part of a name and would be read as a separator
    // on Windows.
    if (PathDelim == '/' && relative.find('\\') != std::string::npos)
      throw EPublishError(
          ToolMessage(&TToolTexts::tkivpublishpathrefused, {relative, ToolMessage(&TToolTexts::tkivpublishbackslash)}));
    if (IsPublicationFile(relative)) continue;
    const TMessage reason = UnpublishablePathReason(relative);
    if (!reason.Empty()) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishpathrefused, {relative, reason}));
    files.push_back(relative);
  }
  if (files.empty()) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishemptyfolder, {root}));
  // Sorting fixes the order of the list, the archives and the size list, whatever order the folder
  // walk gave.
  std::sort(files.begin(), files.end());
  // Windows cannot hold two names that differ only in letter case.
  std::map<std::string, std::string> byLower;
  for (const std::string& file : files) {
    // Lowered names are the keys, so "Data/a.txt" beside "data/A.txt" throws, naming both.
    auto [it, inserted] = byLower.emplace(AsciiLower(file), file);
    if (!inserted) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcaseclash, {it->second, file}));
  }

  // Which archive carries which file: the first archive with a matching pattern.
  TFileHashList list;
  std::map<std::string, std::vector<std::size_t>> members;  // archive name -> indexes into list
  TPublishSummary summary;
  std::vector<TIgnoreList> patterns;
  for (const TArchiveSpec& archive : options.Archives) patterns.emplace_back(archive.Patterns);
  // Files that no archive covers keep an empty Archive and are downloaded on their own.
  for (std::size_t i = 0; i < files.size(); ++i) {
    TFileHash entry;
    entry.FileName = files[i];
    for (std::size_t a = 0; a < options.Archives.size(); ++a) {
      const TArchiveSpec& archive = options.Archives[a];
      if (!patterns[a].Covers(files[i])) continue;
      const std::string folder = ExtractFileDir(archive.Name);
      // An archive inside a folder may only carry files under that folder; a covered file outside
      // it throws rather than falling through to a later archive.
      if (!folder.empty() && files[i].compare(0, folder.size() + 1, folder + "/") != 0)
        throw EPublishError(ToolMessage(&TToolTexts::tkivpublishoutsidearchive, {files[i], archive.Name}));
      entry.Archive = archive.Name;
      members[archive.Name].push_back(i);
      ++summary.ArchivedFiles;
      break;
    }
    list.push_back(entry);
  }
  // Every archive must end up with at least one file; members[] creates an empty entry for one
  // that got none.
  for (const TArchiveSpec& archive : options.Archives)
    if (members[archive.Name].empty())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchivenofiles, {archive.Name}));

  // Jars are rewritten before hashing, so the listed digests are those of the rewritten bytes.
  if (options.ReproducibleJars) {
    for (const TFileHash& entry : list) {
      if (!IsJarName(entry.FileName)) continue;
      try {
        if (RewriteJarReproducibly(JoinPath(root, entry.FileName))) {
          ++summary.RewrittenJars;
          progress.Line(ToolMessage(&TToolTexts::tkivpublishjarrewritten, {entry.FileName}));
        }
      } catch (const EJarRewriteError& error) {
        throw EPublishError(ToolMessage(&TToolTexts::tkivpublishjarfailed, {entry.FileName, error.Said()}));
      }
    }
  }

  // SHA1OfFile reports through opened whether it could read the file, and an unread file stops the
  // publication.
  for (std::size_t i = 0; i < list.size(); ++i) {
    progress.Step(ToolMessage(&TToolTexts::tkivpublishhashing), i + 1, list.size());
    bool opened = false;
    list[i].Digest = SHA1OfFile(JoinPath(root, list[i].FileName), &opened);
    if (!opened) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcannotread, {list[i].FileName}));
  }

  // Files first, list and signature last: a launcher that reads the folder
  // while it is being published finds either the old list or a new one whose
  // archives are all there, already read back.
  for (const TArchiveSpec& archive : options.Archives) {
    const std::string folder = ExtractFileDir(archive.Name);
    const std::vector<std::size_t>& indexes = members[archive.Name];
    TZipWriter writer(JoinPath(root, archive.Name));
    for (std::size_t k = 0; k < indexes.size(); ++k) {
      progress.Step(ToolMessage(&TToolTexts::tkivpublishzipping, {archive.Name}), k + 1, indexes.size());
      const std::string& file = list[indexes[k]].FileName;
      // Entries are named relative to the archive's folder: "mods/a/b.jar" in "mods/x.kivzip" is
      // stored as "a/b.jar".
      writer.AddFile(folder.empty() ? file : file.substr(folder.size() + 1), JoinPath(root, file));
    }
    writer.Finish();
    ++summary.Archives;
  }
  progress.Line(ToolMessage(&TToolTexts::tkivpublishchecking));
  for (const TArchiveSpec& archive : options.Archives) {
    const std::string folder = ExtractFileDir(archive.Name);
    // Keyed by the same relative names the archive was written with, so entry names can be looked
    // up directly.
    std::map<std::string, TSHA1Digest> expected;
    for (std::size_t index : members[archive.Name]) {
      const std::string& file = list[index].FileName;
      expected[folder.empty() ? file : file.substr(folder.size() + 1)] = list[index].Digest;
    }
    // With the launcher's own reader and its limits: an archive it would refuse is not published.
    TUnZipper unzipper;
    unzipper.SetFileName(JoinPath(root, archive.Name));
    std::size_t seen = 0;
    // Every entry is extracted into a hashing stream instead of a file, so nothing is written to
    // disk.
    unzipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<THashStream>(); });
    unzipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete) {
      auto* hash = static_cast<THashStream*>(stream.get());
      const auto found = expected.find(entry.ArchiveFileName);
      // An entry that did not finish, is not expected or hashes differently stops the publication.
      if (!complete || found == expected.end() || hash->Final() != found->second)
        throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchivediffers, {archive.Name, entry.ArchiveFileName}));
      ++seen;
    });
    unzipper.UnZipAllFiles();
    // The number of good entries must equal the number of files assigned to the archive.
    if (seen != expected.size())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublisharchiveincomplete, {archive.Name}));
  }

  // The release number and the time of the signatures, the same for the
  // index and the list: the launcher takes an index only with its list's.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Without a given release number, the current Unix time in seconds is used.
  const std::uint64_t release = options.Release.value_or(static_cast<std::uint64_t>(now));
  // Without a key the public key stays empty; signatureOf returns before using it.
  const TMinisignPublicKey publicKey{signKey.KeyId, options.SignKeyPath.empty() ? "" : signKey.SecretKey.substr(32)};
  // The signature of `file` (which holds `text`, published as `name`), under
  // a temporary name of `signatureName`: checked the way the launcher checks
  // it, with the public half of the key. None without --sign.
  const auto signatureOf = [&](const TTemporaryText& file, const std::string& text, const std::string& name,
                               const std::string& signatureName,
                               const std::string& moreComment = "") -> std::unique_ptr<TTemporaryText> {
    if (options.SignKeyPath.empty()) return nullptr;
    const std::string signature = SignFileMinisign(file.Path(), name, signKey, release, now, moreComment);
    // The signature is checked against the text with the public key, and the release number it
    // yields must be the one just signed.
    if (VerifyListSignature(text, signature, publicKey) != release)
      throw EPublishError(
          ToolMessage(&TToolTexts::tkivpublishsignaturerelease, {signatureName, std::to_string(release)}));
    // The signature is only written under its temporary name here; the caller places it after its
    // file.
    return std::make_unique<TTemporaryText>(JoinPath(root, signatureName), signature);
  };

  // Patches and their index before the list that refers to them.
  const std::string deltaIndexPath = JoinPath(root, kDeltaIndexName);
  const std::string deltaSignaturePath = JoinPath(root, kDeltaIndexSignatureName);
  TDeltaIndex deltas;
  if (!options.DeltaFrom.empty()) {
    progress.Line(ToolMessage(&TToolTexts::tkivpublishdeltas));
    deltas = WriteReleaseDeltas(root, list, options.DeltaFrom, options.OnProgress);
    std::string indexText;
    for (const TDeltaEntry& entry : deltas) indexText += FormatDeltaIndexLine(entry) + "\n";
    TDeltaIndex indexBack;
    // The index text is parsed again with the launcher's reader and must give back as many entries
    // as were written.
    if (!ReadDeltaIndexText(indexText, indexBack) || indexBack.size() != deltas.size())
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishnotreadback, {kDeltaIndexName}));
    TTemporaryText indexFile(deltaIndexPath, indexText);
    const std::unique_ptr<TTemporaryText> indexSignature =
        signatureOf(indexFile, indexText, kDeltaIndexName, kDeltaIndexSignatureName);
    // The index is placed before its signature; without a key an older signature is removed,
    // because it would not match the new index.
    indexFile.Place();
    if (indexSignature) {
      indexSignature->Place();
    } else if (FileExists(deltaSignaturePath)) {
      DeleteFileRetrying(deltaSignaturePath, 3000);
    }
    summary.Deltas = deltas.size();
  } else {
    // An index of an earlier publication would only offer patches that no
    // longer lead to the listed files.
    for (const std::string& path : {deltaIndexPath, deltaSignaturePath})
      if (FileExists(path)) DeleteFileRetrying(path, 3000);
  }

  // The length of everything a launcher downloads, before the list: a
  // launcher that reads it stops any answer at its length. Signed like the
  // list, with the same release number.
  {
    std::vector<TPublishedSize> sizes;
    // Files inside archives are not downloaded on their own, so they get no line; each archive
    // gets one line with its digest from ArchiveDigest.
    for (const TFileHash& entry : list)
      if (entry.Archive.empty())
        sizes.push_back(TPublishedSize{
            entry.Digest, static_cast<std::int64_t>(FileSizeOf(JoinPath(root, entry.FileName))), entry.FileName});
    for (const TArchiveSpec& archive : options.Archives)
      sizes.push_back(TPublishedSize{ArchiveDigest(list, archive.Name),
                                     static_cast<std::int64_t>(FileSizeOf(JoinPath(root, archive.Name))),
                                     archive.Name});
    std::string sizesText;
    for (const TPublishedSize& entry : sizes) sizesText += FormatPublishedSizeLine(entry) + "\n";
    std::vector<TPublishedSize> sizesBack;
    // Each line read back must give the same digest, length and path as the one written.
    bool same = ReadPublishedSizesText(sizesText, sizesBack) && sizesBack.size() == sizes.size();
    for (std::size_t i = 0; same && i < sizes.size(); ++i)
      same = sizesBack[i].Digest == sizes[i].Digest && sizesBack[i].Length == sizes[i].Length &&
             sizesBack[i].Path == sizes[i].Path;
    if (!same) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishnotreadback, {kPublishedSizesName}));
    TTemporaryText sizesFile(JoinPath(root, kPublishedSizesName), sizesText);
    const std::unique_ptr<TTemporaryText> sizesSignature =
        signatureOf(sizesFile, sizesText, kPublishedSizesName, kPublishedSizesSignatureName);
    sizesFile.Place();
    const std::string sizesSignaturePath = JoinPath(root, kPublishedSizesSignatureName);
    if (sizesSignature) {
      sizesSignature->Place();
    } else if (FileExists(sizesSignaturePath)) {
      DeleteFileRetrying(sizesSignaturePath, 3000);
    }
  }

  // Compressed copies before the list, like everything the list leads to.
  if (options.Precompress) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].Archive.empty() || IsPublicationFile(list[i].FileName)) continue;
      // The step counts against the whole list, so skipped archived files still advance the count.
      progress.Step(ToolMessage(&TToolTexts::tkivpublishcompressing), i + 1, list.size());
      const std::string path = JoinPath(root, list[i].FileName);
      const std::int64_t size = WriteCompressedCopy(path, list[i].Digest);
      if (size == 0) continue;
      ++summary.CompressedCopies;
      summary.CompressedBytes += size;
      // Plain bytes are counted only for files whose copy was kept, so the two totals compare like
      // with like.
      summary.PlainBytes += static_cast<std::int64_t>(FileSizeOf(path));
    }
  } else {
    for (const std::string& copy : compressedCopies) {
      // Without precompression every copy found beside its plain file is removed, and one that
      // cannot be removed stops the publication.
      if (!DeleteFileRetrying(JoinPath(root, copy), 3000))
        throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcannotremovecopy, {copy}));
      progress.Line(ToolMessage(&TToolTexts::tkivpublisholdcopyremoved, {copy}));
    }
  }
  // Copies of files that are no longer listed on their own would be served stale.
  for (const std::string& copy : compressedCopies) {
    const std::string plain = copy.substr(0, copy.size() - std::string(kCompressedCopySuffix).size());
    const bool single = std::any_of(list.begin(), list.end(), [&](const TFileHash& entry) {
      return entry.FileName == plain && entry.Archive.empty();
    });
    // With precompression, copies whose plain file is now in an archive or no longer listed are
    // removed; without it they were all removed above.
    if (options.Precompress && !single) DeleteFileRetrying(JoinPath(root, copy), 3000);
  }

  // The launcher package and its description before the list, whose
  // signature names the build (update/launcherrelease.h).
  std::string launcherComment;
  const std::string launcherReleasePath = JoinPath(root, kLauncherReleaseName);
  const std::string launcherSignaturePath = JoinPath(root, kLauncherReleaseSignatureName);
  if (!options.LauncherPackage.empty()) {
    // PublishLauncherPackage returns the build, SHA-256 and path that the release text describes.
    const TLauncherRelease launcher = PublishLauncherPackage(options.LauncherPackage, root);
    const std::string launcherText = FormatLauncherRelease(launcher);
    const std::optional<TLauncherRelease> back = ReadLauncherReleaseText(launcherText);
    if (!back || back->Build != launcher.Build || back->SHA256 != launcher.SHA256 || back->Path != launcher.Path)
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishnotreadback, {kLauncherReleaseName}));
    TTemporaryText launcherFile(launcherReleasePath, launcherText);
    const std::unique_ptr<TTemporaryText> launcherSignature =
        signatureOf(launcherFile, launcherText, kLauncherReleaseName, kLauncherReleaseSignatureName);
    launcherFile.Place();
    // Not null: a launcher package without a key was refused at the start.
    launcherSignature->Place();
    // This comment goes into the list's signature, tying the list to this launcher build.
    launcherComment = kLauncherBuildCommentKey + BuildVersionText(launcher.Build);
    progress.Line(
        ToolMessage(&TToolTexts::tkivpublishlauncherpublished, {BuildVersionText(launcher.Build), launcher.Path}));
  } else {
    for (const std::string& path : {launcherReleasePath, launcherSignaturePath})
      if (FileExists(path)) DeleteFileRetrying(path, 3000);
  }

  // With a version of "123" the file holds "launcherVersion123" and a newline; it is read back at
  // once.
  WriteTextFile(JoinPath(root, kVersionInfo), "launcherVersion" + options.LauncherVersion + "\n");
  if (!IsLauncherVersionCurrent(JoinPath(root, kVersionInfo), options.LauncherVersion))
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishversioninfo, {options.LauncherVersion}));

  // The list and its signature are made and checked under temporary names,
  // then moved into place one right after the other.
  std::string text;
  for (const TFileHash& entry : list) text += FormatFileHashLine(entry) + "\n";
  const std::string listPath = JoinPath(root, kFileList);
  const std::string signaturePath = JoinPath(root, kListSignatureName);
  TTemporaryText listFile(listPath, text);
  summary.Files = list.size();
  TFileHashList readBack;
  // The list is read back from its temporary file with the launcher's loader and compared entry by
  // entry; the error gives the 1-based index of the first mismatch.
  if (!LoadFileHashList(listFile.Path(), readBack) || readBack.size() != list.size())
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishlistnotreadback));
  for (std::size_t i = 0; i < list.size(); ++i)
    if (readBack[i].FileName != list[i].FileName || readBack[i].Digest != list[i].Digest ||
        readBack[i].Archive != list[i].Archive)
      throw EPublishError(ToolMessage(&TToolTexts::tkivpublishlistdiffers, {std::to_string(i + 1)}));
  const std::unique_ptr<TTemporaryText> signatureFile =
      signatureOf(listFile, text, kFileList, kListSignatureName, launcherComment);
  // The list and its signature are placed one right after the other, to keep the time a launcher
  // could see one without the other short.
  listFile.Place();
  if (signatureFile) {
    signatureFile->Place();
    progress.Line(
        ToolMessage(&TToolTexts::tkivpublishlistsigned, {MinisignKeyIdText(signKey.KeyId), std::to_string(release)}));
  } else if (FileExists(signaturePath)) {
    // It would not match the new list: a launcher with the key would refuse it anyway.
    DeleteFileRetrying(signaturePath, 3000);
    progress.Line(ToolMessage(&TToolTexts::tkivpublisholdsignatureremoved));
  }
  // Old patches are removed only now, after the new list is in place; with no deltas written,
  // deltas is empty.
  RemoveStaleDeltas(root, deltas);
  if (!options.LiveLink.empty()) {
    // The link is switched last, when the folder already holds a complete, checked publication.
    SwitchFolderLink(options.LiveLink, liveTarget);
    progress.Line(ToolMessage(&TToolTexts::tkivpublishlinkswitched, {options.LiveLink, liveTarget}));
  }
  if (summary.CompressedCopies > 0)
    progress.Line(ToolMessage(&TToolTexts::tkivpublishcompressedcopies,
                              {std::to_string(summary.CompressedCopies), std::to_string(summary.CompressedBytes),
                               std::to_string(summary.PlainBytes)}));
  progress.Line(ToolMessage(&TToolTexts::tkivpublishsummary,
                            {std::to_string(summary.Files), std::to_string(summary.ArchivedFiles),
                             std::to_string(summary.Archives), std::to_string(summary.Deltas)}));
  return summary;
}

}  // namespace kiv
