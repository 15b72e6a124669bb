#include "update/listsignature.h"

#include <sodium.h>

#include <algorithm>
#include <optional>

#include "core/resources.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "update/trustedstate.h"
#include "update/wholefile.h"

namespace kiv {
namespace {

constexpr char kReleaseTempSuffix[] = ".kivlist";
// "release:" and up to 20 digits; anything much longer is not a floor file.
constexpr std::int64_t kMaxReleaseFile = 256;

[[noreturn]] void Invalid(const TMessage& reason) {
  throw EListSignatureError(MessageOf(slistsignatureinvalid, {reason}));
}

void InitSodium() {
  // Idempotent; it only fails when the system offers no random source, which
  // verifying does not need but the library insists on.
  if (sodium_init() < 0) Invalid(MessageOf(ssodiumnotstarted));
}

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// What the file signature covers: the BLAKE2b-512 digest of the list ("ED"), or the list itself ("Ed").
std::string SignedMessage(const std::string& list, bool prehashed) {
  if (!prehashed) return list;
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(), Bytes(list), list.size(), nullptr,
                     0);
  return digest;
}

// The user's floor file for `localDir`; "" when the user has no state folder
// that only he may write.
std::string UserFloorFile(const std::string& localDir) { return TrustedStateFile(localDir, kListReleaseFileName); }

[[noreturn]] void UnreadableFloor(const std::string& path, const TMessage& reason) {
  throw EListSignatureError(MessageOf(slistsignatureinvalid, {MessageOf(sacceptedreleaseunreadable, {path, reason})}));
}

// The release a floor file holds; nothing when there is no file.
std::optional<std::uint64_t> ReadFloor(const std::string& path) {
  // Only a path where nothing at all stands counts as "no floor yet": a
  // folder or a locked file in its place fails closed.
  if (PathKind(path) == TPathKind::None) return std::nullopt;
  std::string text;
  try {
    TFileStream file(path, TFileStream::fmOpenRead);
    if (file.Size() > kMaxReleaseFile) UnreadableFloor(path, MessageOf(sfiletoolarge));
    text.resize(static_cast<std::size_t>(file.Size()));
    if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  } catch (const EListSignatureError&) {
    throw;
  } catch (const Exception& error) {
    UnreadableFloor(path, ErrorSaid(error));
  }
  const std::optional<std::uint64_t> release = ReleaseOfTrustedComment(text.substr(0, text.find_first_of("\r\n")));
  if (!release) UnreadableFloor(path, MessageOf(snoreleasenumber));
  return release;
}

void WriteFloor(const std::string& path, std::uint64_t release) {
  WriteWholeFile(path, "release:" + std::to_string(release) + "\n", kReleaseTempSuffix);
}

}  // namespace

std::uint64_t VerifyListSignature(const std::string& list, const std::string& signatureText,
                                  const TMinisignPublicKey& key, std::string* trustedComment) {
  InitSodium();
  TMinisignSignature signature;
  try {
    signature = ParseMinisignSignature(signatureText);
  } catch (const EMinisignFormat& e) {
    Invalid(e.Said());
  }
  if (signature.KeyId != key.KeyId)
    Invalid(MessageOf(ssignedbyotherkey, {MinisignKeyIdText(signature.KeyId), MinisignKeyIdText(key.KeyId)}));
  const std::string message = SignedMessage(list, signature.Prehashed);
  if (crypto_sign_verify_detached(Bytes(signature.Signature), Bytes(message), message.size(), Bytes(key.Key)) != 0)
    Invalid(MessageOf(ssignaturenotmatchinglist));
  // The trusted comment (with the release number) is only vouched for by the global signature.
  const std::string global = signature.Signature + signature.TrustedComment;
  if (crypto_sign_verify_detached(Bytes(signature.GlobalSignature), Bytes(global), global.size(), Bytes(key.Key)) != 0)
    Invalid(MessageOf(strustedcommentnotsigned));
  const std::optional<std::uint64_t> release = ReleaseOfTrustedComment(signature.TrustedComment);
  if (!release) Invalid(MessageOf(strustedcommentnorelease));
  if (trustedComment) *trustedComment = signature.TrustedComment;
  return *release;
}

std::uint64_t AcceptedListRelease(const std::string& localDir) {
  const std::string path = UserFloorFile(localDir);
  return path.empty() ? 0 : ReadFloor(path).value_or(0);
}

void RememberListRelease(const std::string& localDir, std::uint64_t release) {
  std::uint64_t floor = release;
  const std::string path = UserFloorFile(localDir);
  if (!path.empty()) {
    const std::uint64_t kept = ReadFloor(path).value_or(0);
    floor = std::max(floor, kept);
    if (kept != floor) WriteFloor(path, floor);
  }
  // The client folder's copy is for launchers of earlier versions, which read
  // it; it is only compared, to spare a write when it already says the same.
  const std::string shared = JoinPath(localDir, kListReleaseFileName);
  std::string text;
  if (!ReadWholeFile(shared, kMaxReleaseFile, text) || text != "release:" + std::to_string(floor) + "\n")
    WriteFloor(shared, floor);
}

std::uint64_t CheckListSignature(THTTPDownloader& downloader, const std::string& signatureURL, const std::string& list,
                                 const std::string& publicKey, const std::string& localDir,
                                 std::string* trustedComment) {
  TMinisignPublicKey key;
  try {
    key = ParseMinisignPublicKey(publicKey);
  } catch (const EMinisignFormat& e) {
    Invalid("UpdatePublicKey: " + e.Said());
  }
  std::string signatureText;
  try {
    const TDownloadSizeLimit limit(downloader, kMaxListSignatureBytes);
    signatureText = downloader.DownloadToString(signatureURL);
  } catch (const Exception& error) {
    throw EListSignatureError(MessageOf(slistsignaturemissing, {ErrorSaid(error)}));
  }
  const std::uint64_t release = VerifyListSignature(list, signatureText, key, trustedComment);
  const std::uint64_t accepted = AcceptedListRelease(localDir);
  if (release < accepted)
    throw EListSignatureError(MessageOf(
        slistreleaseolder, {MessageOf(sreleasebelowaccepted, {std::to_string(release), std::to_string(accepted)})}));
  return release;
}

}  // namespace kiv
