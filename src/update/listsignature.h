#pragma once
// The signature of the server's file list. When the launcher is configured
// with a publisher's public key (UpdatePublicKey), SHA1SUMS is only taken
// with a detached minisign signature SHA1SUMS.minisig beside it that verifies
// with that key, and whose trusted comment carries a release number not lower
// than the highest one the user has accepted for the client folder (a
// replayed older list would bring back files with known faults, or delete
// newer ones).
//
// The list is checked and read from one copy of its bytes in memory: a file
// read twice could be swapped between the check and the reading.
//
// The release number accepted last (the floor) is read only from the user's
// own state folder (update/trustedstate.h), which no other user of a shared
// client folder can raise, lower or delete: a floor another user could raise
// would freeze the updates of every user. A copy is still written to the
// client folder in kListReleaseFileName (which the synchroniser's deletion
// scan leaves alone) for launchers of earlier versions, but never read.
// Without a state folder only the user may write there is no floor. A floor
// file that is there but cannot be read fails closed. Both files are written
// through a new file of a name of its own ending in ".kivlist" and a rename.

#include <cstdint>
#include <string>

#include "core/minisign.h"
#include "platform/exception.h"
#include "update/httpdownloader.h"

namespace kiv {

// The list's signature is missing, does not verify, names an older release,
// or the floor cannot be read. Message: the Portuguese text of the fault.
KIV_DECLARE_EXCEPTION(EListSignatureError, Exception);

inline constexpr char kListSignatureName[] = "SHA1SUMS.minisig";
inline constexpr char kListReleaseFileName[] = "SHA1SUMS.release";
// A .minisig file is about 300 bytes; a long trusted comment is still far
// below this. A larger answer is cut off while it arrives.
inline constexpr std::int64_t kMaxListSignatureBytes = 64 * 1024;

// Verifies `list` (the list's bytes) against the text of a .minisig file:
// signature algorithm "ED" or "Ed", key id and signature, then the global
// signature of the trusted comment. Returns the release number of the trusted
// comment (and the comment itself in `trustedComment`, when given). Raises
// EListSignatureError.
std::uint64_t VerifyListSignature(const std::string& list, const std::string& signatureText,
                                  const TMinisignPublicKey& key, std::string* trustedComment = nullptr);

// The highest release accepted for `localDir`: the user's state folder's
// floor file; 0 when there is none (or no state folder only the user may
// write). Raises EListSignatureError when the file exists but cannot be read
// or does not hold a release number (never taken for 0: an older list would
// pass).
std::uint64_t AcceptedListRelease(const std::string& localDir);
// Remembers `release` for `localDir` in the user's floor file, never lowering
// it, and writes the result to the client folder's copy when that says
// anything else. Raises EListSignatureError as AcceptedListRelease, or the
// file system's error.
void RememberListRelease(const std::string& localDir, std::uint64_t release);

// The whole check of a downloaded list: downloads `signatureURL` (the list's
// SHA1SUMS.minisig, at most kMaxListSignatureBytes), verifies `list` with
// `publicKey` (the key's base64 line) and refuses a release lower than
// AcceptedListRelease(localDir). Returns the list's release number (and the
// verified trusted comment in `trustedComment`, when given); nothing is
// remembered yet. Raises EListSignatureError.
std::uint64_t CheckListSignature(THTTPDownloader& downloader, const std::string& signatureURL, const std::string& list,
                                 const std::string& publicKey, const std::string& localDir,
                                 std::string* trustedComment = nullptr);

}  // namespace kiv
