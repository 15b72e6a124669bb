#include "update/listsignature.h"

#include <sodium.h>

#include <vector>

#include "core/resources.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"

namespace kiv {
namespace {

constexpr char kSignatureTempSuffix[] = ".kivlist";
constexpr std::size_t kChunk = 65536;
// A .minisig file is about 300 bytes; a long trusted comment is still far below this.
constexpr std::int64_t kMaxSmallFile = 64 * 1024;

[[noreturn]] void Invalid(const std::string& reason) {
  throw EListSignatureError(FormatStr(slistsignatureinvalid, reason));
}

void InitSodium() {
  // Idempotent; it only fails when the system offers no random source, which
  // verifying does not need but the library insists on.
  if (sodium_init() < 0) Invalid("libsodium não pôde ser iniciada");
}

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string ReadSmallFile(const std::string& path) {
  TFileStream file(path, TFileStream::fmOpenRead);
  if (file.Size() > kMaxSmallFile) throw EReadError("\"" + path + "\": arquivo grande demais");
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  return text;
}

// What the file signature covers: the BLAKE2b-512 digest of the file ("ED"), or the file itself ("Ed").
std::string SignedMessage(const std::string& listPath, bool prehashed) {
  TFileStream file(listPath, TFileStream::fmOpenRead);
  std::vector<unsigned char> buffer(kChunk);
  if (!prehashed) {
    std::string whole(static_cast<std::size_t>(file.Size()), '\0');
    if (!whole.empty()) file.ReadBuffer(whole.data(), whole.size());
    return whole;
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  for (;;) {
    const std::size_t got = file.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    crypto_generichash_update(&state, buffer.data(), got);
  }
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(digest.data()), digest.size());
  return digest;
}

void DeleteQuietly(const std::string& path) {
  unsigned long code = 0;
  TryDeleteFile(path, code);
}

}  // namespace

std::uint64_t VerifyListSignature(const std::string& listPath, const std::string& signatureText,
                                  const TMinisignPublicKey& key) {
  InitSodium();
  TMinisignSignature signature;
  try {
    signature = ParseMinisignSignature(signatureText);
  } catch (const EMinisignFormat& e) {
    Invalid(e.Message());
  }
  if (signature.KeyId != key.KeyId)
    Invalid("assinada com a chave " + MinisignKeyIdText(signature.KeyId) + ", esperada a chave " +
            MinisignKeyIdText(key.KeyId));
  const std::string message = SignedMessage(listPath, signature.Prehashed);
  if (crypto_sign_verify_detached(Bytes(signature.Signature), Bytes(message), message.size(), Bytes(key.Key)) != 0)
    Invalid("a assinatura não corresponde ao conteúdo de SHA1SUMS");
  // The trusted comment (with the release number) is only vouched for by the global signature.
  const std::string global = signature.Signature + signature.TrustedComment;
  if (crypto_sign_verify_detached(Bytes(signature.GlobalSignature), Bytes(global), global.size(), Bytes(key.Key)) != 0)
    Invalid("o comentário confiável não confere com a assinatura global");
  const std::optional<std::uint64_t> release = ReleaseOfTrustedComment(signature.TrustedComment);
  if (!release) Invalid("o comentário confiável não traz o número da publicação (release:N)");
  return *release;
}

std::uint64_t AcceptedListRelease(const std::string& localDir) {
  try {
    const std::string text = ReadSmallFile(JoinPath(localDir, kListReleaseFileName));
    const std::optional<std::uint64_t> release = ReleaseOfTrustedComment(text.substr(0, text.find_first_of("\r\n")));
    return release.value_or(0);
  } catch (const Exception&) {
    return 0;
  }
}

void RememberListRelease(const std::string& localDir, std::uint64_t release) {
  const std::string path = JoinPath(localDir, kListReleaseFileName);
  const std::string temporary = path + kSignatureTempSuffix;
  try {
    {
      TFileStream file(temporary, TFileStream::fmCreate);
      const std::string text = "release:" + std::to_string(release) + "\n";
      file.Write(text.data(), text.size());
      file.Close();
    }
    MoveFileReplacing(temporary, path);
  } catch (...) {
    DeleteQuietly(temporary);
    throw;
  }
}

std::uint64_t CheckListSignature(THTTPDownloader& downloader, const std::string& signatureURL,
                                 const std::string& listPath, const std::string& publicKey,
                                 const std::string& localDir) {
  TMinisignPublicKey key;
  try {
    key = ParseMinisignPublicKey(publicKey);
  } catch (const EMinisignFormat& e) {
    Invalid("UpdatePublicKey: " + e.Message());
  }
  const std::string temporary = JoinPath(localDir, kListSignatureName) + kSignatureTempSuffix;
  std::string signatureText;
  try {
    downloader.Download(signatureURL, temporary);
    signatureText = ReadSmallFile(temporary);
  } catch (const Exception& error) {
    DeleteQuietly(temporary);
    throw EListSignatureError(FormatStr(slistsignaturemissing, ErrorText(error)));
  }
  DeleteQuietly(temporary);
  const std::uint64_t release = VerifyListSignature(listPath, signatureText, key);
  const std::uint64_t accepted = AcceptedListRelease(localDir);
  if (release < accepted)
    throw EListSignatureError(FormatStr(
        slistreleaseolder, "publicação " + std::to_string(release) + ", já aceita a " + std::to_string(accepted)));
  return release;
}

}  // namespace kiv
