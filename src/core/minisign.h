#pragma once
// The text formats of the minisign tool, so that keys and signatures made by
// either side are read by the other. No cryptography here (update/ verifies,
// the publish tool signs); only layout:
//   public key:  [untrusted comment: ...] then base64("Ed" + key id (8) + Ed25519 key (32))
//   signature:   untrusted comment: ...
//                base64(algorithm (2) + key id (8) + Ed25519 signature (64))
//                trusted comment: <text>
//                base64(Ed25519 signature of (signature (64) + <text>))
// Algorithm "ED" signs the BLAKE2b-512 digest of the file (minisign's
// default), "Ed" the file itself (its older default).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/exception.h"

namespace kiv {

// Text that is not a minisign key or signature; the message says what is wrong (Portuguese).
KIV_DECLARE_EXCEPTION(EMinisignFormat, Exception);

struct TMinisignPublicKey {
  std::string KeyId;  // 8 bytes
  std::string Key;    // 32 bytes
};

struct TMinisignSignature {
  bool Prehashed = true;        // "ED"; false for "Ed"
  std::string KeyId;            // 8 bytes
  std::string Signature;        // 64 bytes
  std::string TrustedComment;   // without "trusted comment: "
  std::string GlobalSignature;  // 64 bytes
};

// The key's base64 line, alone (as in launcher.conf) or after its comment line
// (as in a .pub file); blanks and line ends around it are ignored.
TMinisignPublicKey ParseMinisignPublicKey(const std::string& text);
// The base64 line of a public key (without comment line).
std::string FormatMinisignPublicKey(const TMinisignPublicKey& key);

TMinisignSignature ParseMinisignSignature(const std::string& text);
// The four lines of a .minisig file, each ended by "\n".
std::string FormatMinisignSignature(const TMinisignSignature& signature, const std::string& untrustedComment);

// The release number a trusted comment carries as a blank- or tab-separated
// word "release:<decimal>", or nullopt when it carries none (or an overflowing one).
std::optional<std::uint64_t> ReleaseOfTrustedComment(const std::string& comment);
// The text after "<key>" (for instance "launcher:") of the first word of the
// trusted comment (words apart by blanks or tabs) that starts with it and
// has more; nothing when there is none.
std::optional<std::string> TrustedCommentValue(const std::string& comment, const std::string& key);

// Key id as minisign prints it: 16 upper-case hexadecimal digits, last byte first.
std::string MinisignKeyIdText(const std::string& keyId);

std::string Base64Encode(const std::string& bytes);
// nullopt for anything but canonical padded base64.
std::optional<std::string> Base64Decode(const std::string& text);

}  // namespace kiv
