/*
 * Checks a file's Authenticode signature with WinVerifyTrust. The result is valid with the
 * signer's encoded certificate, unsigned, or invalid with a reason. The verify call opens provider
 * state, and the closing call after it releases that state whatever the outcome.
 */
#include "platform/authenticode.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>
// clang-format on

#include "platform/oserror.h"
#include "platform/windows/wide.h"

namespace kiv {

TExecutableSignature ReadExecutableSignature(const std::string& path) {
  const std::wstring file = Widen(path);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  // No dialog, no revocation check, and URLs are retrieved from the cache only, so verification
  // never goes to the network.
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  TExecutableSignature signature;
  if (status == ERROR_SUCCESS) {
    signature.State = TSignatureState::Valid;
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    // Signer 0 and certificate 0 of its chain give the primary signer's own certificate; if any
    // link is missing, the certificate stays empty.
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* certificate = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (certificate != nullptr && certificate->pCert != nullptr)
      signature.SignerCertificate.assign(reinterpret_cast<const char*>(certificate->pCert->pbCertEncoded),
                                         certificate->pCert->cbCertEncoded);
    if (signature.SignerCertificate.empty()) {
      // A trusted signature whose signer cannot be told apart from another's proves nothing here.
      signature.State = TSignatureState::Invalid;
      signature.Reason = "o certificado do signatário não pôde ser lido";
    }
  } else if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN) {
    signature.State = TSignatureState::Unsigned;
  } else {
    signature.State = TSignatureState::Invalid;
    signature.Reason = SystemErrorMessage(static_cast<unsigned long>(status));
  }
  // The state data from the verify step is closed on every path; without this call it would stay
  // allocated.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return signature;
}

}  // namespace kiv
