#pragma once
// The Authenticode signature of an executable file, for the self-update: a
// signed launcher takes a new executable only when it carries a valid
// signature by the same publisher certificate.
//
// Windows: WinVerifyTrust with WINTRUST_ACTION_GENERIC_VERIFY_V2 (no user
// interface, no revocation check over the network: an offline machine must
// still update), then the signer's certificate from the provider data
// (WTHelperProvDataFromStateData, WTHelperGetProvSignerFromChain,
// WTHelperGetProvCertFromChain). Elsewhere no file counts as signed.

#include <string>

namespace kiv {

enum class TSignatureState {
  Unsigned,  // no signature at all
  Valid,     // a signature the system trusts, of an intact file
  Invalid,   // a signature that does not verify, or by an untrusted certificate
};

struct TExecutableSignature {
  TSignatureState State = TSignatureState::Unsigned;
  // The signer's certificate (DER) of a Valid signature; empty otherwise.
  std::string SignerCertificate;
  // The system's reason for Invalid, for the log.
  std::string Reason;
};

// Never raises: a file that cannot be read is Invalid, with the reason.
TExecutableSignature ReadExecutableSignature(const std::string& path);

}  // namespace kiv
