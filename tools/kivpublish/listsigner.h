#pragma once
// Signing of the file list in the minisign tool's formats (see core/minisign.h),
// so that keys made by `minisign -G` sign here and keys made here sign with
// `minisign -S`.
//
// Secret key file (base64 line after an "untrusted comment:" line):
//   "Ed" + KDF ("Sc" scrypt-encrypted, or two zero bytes unencrypted) + "B2"
//   + salt (32) + opslimit (8, LE) + memlimit (8, LE)
//   + [key id (8) + Ed25519 secret key (64) + BLAKE2b-256 checksum (32)],
// the bracketed part XOR-ed with an scrypt stream of the password when encrypted.
// `minisign -G -W` leaves the checksum of an unencrypted key all zero (and
// salt and limits too); such a key is read, its two halves checked instead.

#include <cstdint>
#include <functional>
#include <string>

#include "core/minisign.h"
#include "platform/exception.h"

namespace kiv {

// A key file that does not read, a wrong password, a signature that fails.
KIV_DECLARE_EXCEPTION(ESigningError, Exception);

struct TMinisignSecretKey {
  std::string KeyId;      // 8 bytes
  std::string SecretKey;  // 64 bytes (seed + public key)
  ~TMinisignSecretKey();  // wipes the key
};

// Gives the password of an encrypted key; called only for encrypted keys.
using TPasswordSource = std::function<std::string()>;

// Reads a minisign secret key file; raises ESigningError (never with the key or password in the message).
void ReadMinisignSecretKey(const std::string& path, const TPasswordSource& password, TMinisignSecretKey& key);

// The .minisig text for the file at `path`: algorithm "ED" (BLAKE2b-512 of the
// file), trusted comment "timestamp:<unix seconds>\tfile:<fileName>\thashed\trelease:<release>",
// followed by a tab and `moreComment` when that is not empty.
std::string SignFileMinisign(const std::string& path, const std::string& fileName, const TMinisignSecretKey& key,
                             std::uint64_t release, std::int64_t timestamp, const std::string& moreComment = "");

struct TKeyDerivation {
  // minisign's own defaults (scrypt "sensitive": about 1 GiB, some seconds).
  std::uint64_t OpsLimit = 33554432;
  std::uint64_t MemLimit = 1073741824;
};

// Makes a key pair: the secret key file (encrypted with `password`, or
// unencrypted when it is empty) and the public key file; neither may exist
// yet. Returns the public key's base64 line.
std::string GenerateMinisignKeyPair(const std::string& secretPath, const std::string& publicPath,
                                    const std::string& password, const TKeyDerivation& derivation = {});

}  // namespace kiv
