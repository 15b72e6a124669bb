/*
 * Each partial download is kept as two files named after the content's digest: the body and its
 * validator. A process-wide set of claimed paths, guarded by a mutex, stops two TPartialDownload
 * objects in one process from using the same pair. Open either returns a resumable body or clears
 * both names. Create removes both names, then writes the validator and closes it before the body
 * exists.
 */
#include "update/partialdownloads.h"

#include <mutex>
#include <vector>

#include "platform/oserror.h"

namespace kiv {

namespace {

// The partials this process is using now (folder path and name).
std::mutex claimsLock;
std::set<std::string> claims;

}  // namespace

// A name is kept only if it is a plain file named after a listed digest with one of the two
// suffixes; anything else, folders included, is removed.
void TPartialDownloads::KeepOnly(const TFolderHandle& folder, const std::set<TSHA1Digest>& listed) {
  std::set<std::string> kept;
  for (const TSHA1Digest& digest : listed) {
    kept.insert(SHA1ToHex(digest) + kSuffix);
    kept.insert(SHA1ToHex(digest) + kValidatorSuffix);
  }
  std::vector<TFolderEntry> entries;
  try {
    entries = folder.List();
  } catch (const Exception&) {
    // If the folder cannot be listed, nothing is removed.
    return;
  }
  for (const TFolderEntry& entry : entries)
    if (entry.Kind != TPathKind::File || kept.count(entry.Name) == 0) folder.RemoveTree(entry.Name);
}

bool TPartialDownloads::IsUsableValidator(const std::string& validator) {
  if (validator.empty() || validator.size() > kMaxValidatorLength) return false;
  // On a one-character string, compare(0, 2, ...) compares only that character, so a bare "W" is
  // still accepted.
  if (validator.compare(0, 2, "W/") == 0) return false;
  if (validator.front() == ' ' || validator.back() == ' ') return false;
  for (const char c : validator)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

TPartialDownload::TPartialDownload(const TFolderHandle& folder, const TSHA1Digest& digest)
    : folder_(folder),
      name_(SHA1ToHex(digest) + TPartialDownloads::kSuffix),
      validatorName_(SHA1ToHex(digest) + TPartialDownloads::kValidatorSuffix),
      key_(folder.Path() + "/" + name_) {
  const std::lock_guard<std::mutex> guard(claimsLock);
  // insert returns false in .second when another live object in this process already holds the
  // same folder and name.
  claimed_ = claims.insert(key_).second;
}

TPartialDownload::~TPartialDownload() {
  // Only the claimant erases the key, so a second object that was refused cannot release the first
  // one's claim.
  if (!claimed_) return;
  const std::lock_guard<std::mutex> guard(claimsLock);
  claims.erase(key_);
}

std::unique_ptr<TFileStream> TPartialDownload::Open(std::string& validator, std::int64_t maxBytes) const {
  std::unique_ptr<TFileStream> partial;
  try {
    partial = folder_.OpenPlainFile(name_);
    validator = partial ? ReadValidator() : std::string();
    if (partial && TPartialDownloads::IsUsableValidator(validator)) {
      const std::int64_t size = partial->Size();
      // With maxBytes 0 any non-empty size is resumed; with maxBytes 1000, a 1000-byte partial is
      // resumed and a 1001-byte one is not. A zero-length partial is never resumed.
      if (size > 0 && (maxBytes <= 0 || size <= maxBytes)) return partial;
    }
  } catch (const Exception&) {
    // One that cannot be opened or read (another user's, say) is of no use either.
  }
  // The stream is closed before Remove, so the file is not held open while it is removed.
  partial.reset();
  validator.clear();
  Remove();
  return nullptr;
}

std::unique_ptr<TFileStream> TPartialDownload::Create(const std::string& validator) const {
  Remove();
  {
    const std::unique_ptr<TFileStream> record = folder_.CreateNew(validatorName_);
    record->Write(validator.data(), validator.size());
    record->Close();
  }
  return folder_.CreateNew(name_);
}

void TPartialDownload::Remove() const {
  folder_.RemoveTree(name_);
  RemoveValidator();
}

void TPartialDownload::RemoveValidator() const { folder_.RemoveTree(validatorName_); }

std::string TPartialDownload::ReadValidator() const {
  const std::unique_ptr<TFileStream> record = folder_.OpenPlainFile(validatorName_);
  if (!record) return std::string();
  // One byte more than a usable one may have: a longer record is refused whole.
  std::string text(TPartialDownloads::kMaxValidatorLength + 1, '\0');
  std::size_t got = 0;
  // Reads until the buffer of 257 bytes is full or Read returns 0. A full 257-byte result then
  // fails IsUsableValidator's length check.
  for (std::size_t n; got < text.size() && (n = record->Read(text.data() + got, text.size() - got)) > 0;) got += n;
  text.resize(got);
  return text;
}

}  // namespace kiv
