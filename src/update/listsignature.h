#pragma once
// The signature of the server's file list. When the launcher is configured
// with a publisher's public key (UpdatePublicKey), SHA1SUMS is only taken
// with a detached minisign signature SHA1SUMS.minisig beside it that verifies
// with that key, and whose trusted comment carries a release number not lower
// than the highest one the client folder has accepted (a replayed older list
// would bring back files with known faults, or delete newer ones).
//
// The release number accepted last is kept in the client folder in
// kListReleaseFileName, which the synchroniser's deletion scan leaves alone.

#include <cstdint>
#include <string>

#include "core/minisign.h"
#include "platform/exception.h"
#include "update/httpdownloader.h"

namespace kiv {

// The list's signature is missing, does not verify or names an older release.
// Message: the Portuguese text of the fault.
KIV_DECLARE_EXCEPTION(EListSignatureError, Exception);

inline constexpr char kListSignatureName[] = "SHA1SUMS.minisig";
inline constexpr char kListReleaseFileName[] = "SHA1SUMS.release";

// Verifies the file `listPath` against the text of a .minisig file: signature
// algorithm "ED" or "Ed", key id and signature, then the global signature of
// the trusted comment. Returns the release number of the trusted comment.
// Raises EListSignatureError.
std::uint64_t VerifyListSignature(const std::string& listPath, const std::string& signatureText,
                                  const TMinisignPublicKey& key);

// The highest release accepted in `localDir`; 0 when none was (or the file does not read).
std::uint64_t AcceptedListRelease(const std::string& localDir);
// Remembers `release` in `localDir` (through a temporary file and a rename).
void RememberListRelease(const std::string& localDir, std::uint64_t release);

// The whole check of a downloaded list: downloads `signatureURL` (the list's
// SHA1SUMS.minisig) into a temporary file in localDir, verifies the list at
// `listPath` with `publicKey` (the key's base64 line) and refuses a release
// lower than AcceptedListRelease(localDir). Returns the list's release number;
// nothing is remembered yet. Raises EListSignatureError; the temporary file
// never stays.
std::uint64_t CheckListSignature(THTTPDownloader& downloader, const std::string& signatureURL,
                                 const std::string& listPath, const std::string& publicKey,
                                 const std::string& localDir);

}  // namespace kiv
