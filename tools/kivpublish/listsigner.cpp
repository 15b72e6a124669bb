/*
 * Reads, writes and uses minisign-format Ed25519 secret keys with libsodium. ReadMinisignSecretKey
 * takes the first line that is not an untrusted comment and base64-decodes it. It then checks the
 * fixed layout and undoes the scrypt XOR when the key is encrypted. Finally it checks either the
 * BLAKE2b checksum or, when an unencrypted key's checksum is all zero, the match of the public
 * half with the seed. SignFileMinisign prehashes the file, signs the digest and then the signature
 * with its trusted comment, and verifies before returning. GenerateMinisignKeyPair builds the same
 * layout in reverse. Buffers holding secrets are wiped by TWipe on leaving scope.
 */
#include "listsigner.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/filestream.h"
#include "platform/fspath.h"
#include "tooltexts.h"

namespace kiv {
namespace {

constexpr std::size_t kSaltSize = 32;
// Key id (8) + secret key (64) + checksum (32) = 104 bytes.
constexpr std::size_t kKeyNumSize = 8 + 64 + 32;
// 2 + 2 + 2 + 32 + 8 + 8 + 104 = 158 bytes; a decoded line of any other length is refused.
constexpr std::size_t kSecretKeyFileSize = 2 + 2 + 2 + kSaltSize + 8 + 8 + kKeyNumSize;

// Called at the start of every public function. sodium_init may run repeatedly and returns a
// negative value only on failure.
void InitSodium() {
  if (sodium_init() < 0) throw ESigningError(ToolMessage(&TToolTexts::tkivpublishsodium));
}

unsigned char* Bytes(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }
const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Reads 8 bytes from `at` as little-endian, from the last byte down: bytes 01 00 00 00 00 00 00 00
// give 1. The caller keeps at + 8 within the string.
std::uint64_t Le64(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Inverse of Le64: byte i holds bits 8i to 8i+7.
std::string PutLe64(std::uint64_t value) {
  std::string bytes(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Wipes a string holding a secret when it goes out of scope.
struct TWipe {
  // A reference only, so each TWipe is declared right after the string it wipes, which must
  // outlive it.
  std::string& text;
  ~TWipe() { sodium_memzero(text.data(), text.size()); }
};

std::string ReadFile(const std::string& path) {
  TFileStream file(path, TFileStream::fmOpenRead);
  // Files over 64 KiB are refused as not being key files before anything is read.
  if (file.Size() > 64 * 1024) throw ESigningError(ToolMessage(&TToolTexts::tkivpublishnotkeyfile, {path}));
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  if (!text.empty()) file.ReadBuffer(text.data(), text.size());
  return text;
}

// XORs the key part with the scrypt stream of the password.
void XorKeyStream(std::string& keyNum, const std::string& password, const std::string& salt, std::uint64_t opsLimit,
                  std::uint64_t memLimit) {
  std::string stream(keyNum.size(), '\0');
  TWipe wipeStream{stream};
  // The scrypt output, as long as the key part, serves as a keystream. XOR undoes itself, so the
  // same call encrypts at generation and decrypts on reading.
  if (crypto_pwhash_scryptsalsa208sha256(Bytes(stream), stream.size(), password.data(), password.size(), Bytes(salt),
                                         opsLimit, static_cast<std::size_t>(memLimit)) != 0)
    throw ESigningError(ToolMessage(&TToolTexts::tkivpublishscryptmemory));
  for (std::size_t i = 0; i < keyNum.size(); ++i) keyNum[i] = static_cast<char>(keyNum[i] ^ stream[i]);
}

// BLAKE2b with its default 32-byte output over "Ed" + key id + secret key. The concatenation holds
// the secret, so it is wiped too.
std::string Checksum(const std::string& keyId, const std::string& secretKey) {
  const std::string input = "Ed" + keyId + secretKey;
  std::string sum(crypto_generichash_BYTES, '\0');
  crypto_generichash(Bytes(sum), sum.size(), Bytes(input), input.size(), nullptr, 0);
  sodium_memzero(const_cast<char*>(input.data()), input.size());
  return sum;
}

bool ChecksumMatches(const std::string& keyNum) {
  const std::string sum = Checksum(keyNum.substr(0, 8), keyNum.substr(8, 64));
  // The stored checksum sits at offset 72 of the key part, after the id (8) and the key (64).
  return sodium_memcmp(sum.data(), keyNum.data() + 72, sum.size()) == 0;
}

bool IsZero(const std::string& bytes) { return sodium_is_zero(Bytes(bytes), bytes.size()) == 1; }

// An unencrypted key of `minisign -G -W` carries an all-zero checksum (minisign
// computes one only to encrypt, and checks it only after decrypting). Such a
// key is still checked: the public half it stores must be the one its seed
// gives, so a damaged key never signs lists no launcher would accept.
bool HalvesMatch(const std::string& secretKey) {
  // Derives a key pair from the first 32 bytes (the seed) and compares its public key with bytes
  // 32 to 63 of the stored secret key.
  std::string publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  std::string derived(crypto_sign_SECRETKEYBYTES, '\0');
  TWipe wipeDerived{derived};
  crypto_sign_seed_keypair(Bytes(publicKey), Bytes(derived), Bytes(secretKey));
  return sodium_memcmp(publicKey.data(), secretKey.data() + 32, publicKey.size()) == 0;
}

void WriteNewFile(const std::string& path, const std::string& text) {
  if (std::filesystem::exists(Utf8Path(path)))
    throw ESigningError(ToolMessage(&TToolTexts::tkivpublishkeyexists, {path}));
  TFileStream file(path, TFileStream::fmCreate);
  file.Write(text.data(), text.size());
  file.Close();
}

}  // namespace

TMinisignSecretKey::~TMinisignSecretKey() { sodium_memzero(SecretKey.data(), SecretKey.size()); }

void ReadMinisignSecretKey(const std::string& path, const TPasswordSource& password, TMinisignSecretKey& key) {
  InitSodium();
  std::string text = ReadFile(path);
  TWipe wipeText{text};
  std::string line;
  TWipe wipeLine{line};
  std::size_t start = 0;
  // Drops trailing CR and spaces from each line and keeps the first non-empty one not starting
  // with "untrusted comment:". If there is none, `line` stays empty and the checks below refuse
  // it.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string candidate = text.substr(start, end - start);
    while (!candidate.empty() && (candidate.back() == '\r' || candidate.back() == ' ')) candidate.pop_back();
    if (!candidate.empty() && candidate.rfind("untrusted comment:", 0) != 0) {
      line = candidate;
      // The copy in `line` suffices, so the candidate holding key text is wiped at once.
      sodium_memzero(candidate.data(), candidate.size());
      break;
    }
    start = end + 1;
  }
  std::optional<std::string> decoded = Base64Decode(line);
  if (!decoded || decoded->size() != kSecretKeyFileSize || decoded->compare(0, 2, "Ed") != 0 ||
      decoded->compare(4, 2, "B2") != 0)
    throw ESigningError(ToolMessage(&TToolTexts::tkivpublishnotsecretkey, {path}));
  std::string bytes = std::move(*decoded);
  TWipe wipeBytes{bytes};
  // The KDF id is at offset 2, the salt at 6, opslimit at 38, memlimit at 46, and the key part at
  // 54.
  const std::string kdf = bytes.substr(2, 2);
  const std::string salt = bytes.substr(6, kSaltSize);
  const std::uint64_t opsLimit = Le64(bytes, 6 + kSaltSize);
  const std::uint64_t memLimit = Le64(bytes, 14 + kSaltSize);
  std::string keyNum = bytes.substr(22 + kSaltSize, kKeyNumSize);
  TWipe wipeKeyNum{keyNum};
  // Only "Sc" is decrypted; two zero bytes mean unencrypted, and any other KDF is refused. Without
  // a password source an empty password is used, and the checksum then decides.
  if (kdf == "Sc") {
    std::string secret = password ? password() : std::string();
    TWipe wipeSecret{secret};
    XorKeyStream(keyNum, secret, salt, opsLimit, memLimit);
  } else if (kdf != std::string(2, '\0')) {
    throw ESigningError(ToolMessage(&TToolTexts::tkivpublishkeycipher, {path}));
  }
  key.KeyId = keyNum.substr(0, 8);
  key.SecretKey = keyNum.substr(8, 64);
  // An encrypted key always has its checksum checked. An unencrypted key has it checked only when
  // it is not all zero; otherwise its halves are compared.
  const bool checksummed = kdf == "Sc" || !IsZero(keyNum.substr(72));
  const bool damaged = checksummed ? !ChecksumMatches(keyNum) : !HalvesMatch(key.SecretKey);
  // For an encrypted key a mismatch is reported as a wrong password, since a wrong keystream
  // changes the whole key part.
  if (damaged)
    throw ESigningError(
        ToolMessage(kdf == "Sc" ? &TToolTexts::tkivpublishwrongpassword : &TToolTexts::tkivpublishkeydamaged, {path}));
}

std::string SignFileMinisign(const std::string& path, const std::string& fileName, const TMinisignSecretKey& key,
                             std::uint64_t release, std::int64_t timestamp, const std::string& moreComment) {
  InitSodium();
  crypto_generichash_state state;
  // Streaming BLAKE2b-512 over 64 KiB reads. A read of zero bytes ends the loop.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  {
    TFileStream file(path, TFileStream::fmOpenRead);
    std::vector<unsigned char> buffer(65536);
    for (;;) {
      const std::size_t got = file.Read(buffer.data(), buffer.size());
      if (got == 0) break;
      crypto_generichash_update(&state, buffer.data(), got);
    }
  }
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash_final(&state, Bytes(digest), digest.size());

  TMinisignSignature signature;
  signature.Prehashed = true;
  signature.KeyId = key.KeyId;
  signature.Signature.assign(crypto_sign_BYTES, '\0');
  // The 64-byte digest is signed, not the file itself.
  crypto_sign_detached(Bytes(signature.Signature), nullptr, Bytes(digest), digest.size(), Bytes(key.SecretKey));
  // With timestamp 100, file "list.txt" and release 42 this gives
  // "timestamp:100\tfile:list.txt\thashed\trelease:42".
  signature.TrustedComment = "timestamp:" + std::to_string(timestamp) + "\tfile:" + fileName +
                             "\thashed\trelease:" + std::to_string(release) +
                             (moreComment.empty() ? "" : "\t" + moreComment);
  // The global signature covers the file signature followed by the trusted comment, so neither can
  // be altered alone.
  const std::string global = signature.Signature + signature.TrustedComment;
  signature.GlobalSignature.assign(crypto_sign_BYTES, '\0');
  crypto_sign_detached(Bytes(signature.GlobalSignature), nullptr, Bytes(global), global.size(), Bytes(key.SecretKey));
  // The public half of the secret key checks the result before it leaves.
  if (crypto_sign_verify_detached(Bytes(signature.Signature), Bytes(digest), digest.size(),
                                  Bytes(key.SecretKey) + 32) != 0)
    throw ESigningError(ToolMessage(&TToolTexts::tkivpublishsignaturemismatch));
  return FormatMinisignSignature(signature, "signature from kivpublish secret key " + MinisignKeyIdText(key.KeyId));
}

std::string GenerateMinisignKeyPair(const std::string& secretPath, const std::string& publicPath,
                                    const std::string& password, const TKeyDerivation& derivation) {
  InitSodium();
  TMinisignPublicKey publicKey;
  publicKey.KeyId.assign(8, '\0');
  // A random 8-byte key id that ties signatures to this key.
  randombytes_buf(Bytes(publicKey.KeyId), publicKey.KeyId.size());
  publicKey.Key.assign(crypto_sign_PUBLICKEYBYTES, '\0');
  std::string secretKey(crypto_sign_SECRETKEYBYTES, '\0');
  TWipe wipeSecret{secretKey};
  crypto_sign_keypair(Bytes(publicKey.Key), Bytes(secretKey));

  // The checksum is taken over the plain key before any encryption, since the reader checks it
  // after decrypting.
  std::string keyNum = publicKey.KeyId + secretKey + Checksum(publicKey.KeyId, secretKey);
  TWipe wipeKeyNum{keyNum};
  std::string salt(kSaltSize, '\0');
  randombytes_buf(Bytes(salt), salt.size());
  // An empty password gives an unencrypted file. The KDF bytes are zero, yet the salt, limits and
  // a real checksum are still written.
  const bool encrypted = !password.empty();
  if (encrypted) XorKeyStream(keyNum, password, salt, derivation.OpsLimit, derivation.MemLimit);
  std::string bytes = std::string("Ed") + (encrypted ? std::string("Sc") : std::string(2, '\0')) + "B2" + salt +
                      PutLe64(derivation.OpsLimit) + PutLe64(derivation.MemLimit) + keyNum;
  TWipe wipeBytes{bytes};
  std::string secretText = "untrusted comment: kivpublish secret key" + std::string(encrypted ? "" : " (unencrypted)") +
                           "\n" + Base64Encode(bytes) + "\n";
  TWipe wipeText{secretText};
  const std::string publicLine = FormatMinisignPublicKey(publicKey);
  const std::string publicText =
      "untrusted comment: kivpublish public key " + MinisignKeyIdText(publicKey.KeyId) + "\n" + publicLine + "\n";
  // The secret file is written first. If the public file then fails, the new secret file is
  // removed so no lone half remains.
  WriteNewFile(secretPath, secretText);
  try {
    WriteNewFile(publicPath, publicText);
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(Utf8Path(secretPath), ignored);
    throw;
  }
  return publicLine;
}

}  // namespace kiv
