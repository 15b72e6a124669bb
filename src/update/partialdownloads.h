#pragma once
// Downloads cut short (a kill, a closed launcher, a lost network) kept across
// runs, so that the next start asks only for the rest of a large file.
//
// They live in one folder of the staging folder (TStaging::OpenPartials),
// each under the listed SHA-1 of the content it is the start of:
//   <40 hex digits>.part       the body received so far, plain bytes from offset 0
//   <40 hex digits>.validator  the validator of the answer it came from: a
//                              strong ETag, else the Last-Modified date, as
//                              sent back in "If-Range:"
// The validator is written before the first byte of the body: a partial
// without one is never resumed. The URL is never kept: it comes from the
// list of the run that resumes.
//
// The folder is inside the client folder, which other users may write on a
// per-machine install: what is found there is a hint, never trusted. Every
// step goes through folder handles; a name that is a link, a folder, a
// device or a file with more names than one is removed, never opened
// through; a validator that is not one line of printable text is refused;
// and the digest of the whole file (the kept start read back and hashed,
// then the rest as it arrives) decides, as for any download.
//
// Only files whose answer announces at least kMinBytes are kept: below that
// a restart costs less than a second on a slow line, and a release's many
// small files would each pay two creations and two removals for nothing.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/filestream.h"
#include "platform/folderhandle.h"
#include "platform/sha1.h"

namespace kiv {

class TPartialDownloads {
 public:
  static constexpr const char* kSuffix = ".part";
  static constexpr const char* kValidatorSuffix = ".validator";
  static constexpr std::int64_t kMinBytes = std::int64_t{1} << 20;
  // Longest validator kept or read back (nginx's ETags are under 40).
  static constexpr std::size_t kMaxValidatorLength = 256;

  // Removes from `folder` everything that is not the partial (or its
  // validator) of a content in `listed`: those of a release no longer
  // listed, and whatever else stands there. Failures are skipped.
  static void KeepOnly(const TFolderHandle& folder, const std::set<TSHA1Digest>& listed);

  // True for a validator that may be sent back: one line of printable
  // ASCII (no control character that could end a header line), not empty,
  // at most kMaxValidatorLength long, and no weak ETag ("W/..."), which a
  // range request must not carry.
  static bool IsUsableValidator(const std::string& validator);
};

// One download's use of the partial of one content. Only one download of a
// process uses the partial of a content at a time (two listed files with one
// content may be fetched at once): the second gets Claimed() false and goes
// without. Another process never meets it: the synchroniser locks the folder.
class TPartialDownload {
 public:
  // `folder`: the partials' folder (borrowed; it must outlive this object).
  TPartialDownload(const TFolderHandle& folder, const TSHA1Digest& digest);
  ~TPartialDownload();
  TPartialDownload(const TPartialDownload&) = delete;
  TPartialDownload& operator=(const TPartialDownload&) = delete;

  bool Claimed() const noexcept { return claimed_; }
  const TFolderHandle& Folder() const noexcept { return folder_; }
  // The partial's name in Folder().
  const std::string& Name() const noexcept { return name_; }

  // The kept partial, open for reading and writing at its start, with the
  // validator it was started with; nullptr when there is none to resume:
  // nothing kept, no usable validator, an empty partial or one longer than
  // `maxBytes` (0: no bound), a name that is not a plain file. Whatever stood
  // at the two names is then removed.
  std::unique_ptr<TFileStream> Open(std::string& validator, std::int64_t maxBytes) const;

  // A new, empty partial, its validator recorded first. Whatever stood at
  // the names is removed. Raises EFCreateError or EOSError when they cannot
  // be made.
  std::unique_ptr<TFileStream> Create(const std::string& validator) const;

  // Removes the partial and its validator (what stands at their names).
  void Remove() const;
  // Removes only the validator (the partial was renamed into place).
  void RemoveValidator() const;

 private:
  std::string ReadValidator() const;

  const TFolderHandle& folder_;
  std::string name_, validatorName_, key_;
  bool claimed_ = false;
};

}  // namespace kiv
