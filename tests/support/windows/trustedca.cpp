#include "support/trustedca.h"

#include <windows.h>
// after windows.h, which it needs
#include <wincrypt.h>

#include <stdexcept>
#include <vector>

#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("test CA: " + what + " failed, error " + std::to_string(GetLastError()));
}

}  // namespace

// The certificate as added to the store; removed (and the store closed) on
// destruction so that the prefix trusts nothing more after the test.
struct TTrustedTestCA::Store {
  HCERTSTORE store = nullptr;
  PCCERT_CONTEXT added = nullptr;
  ~Store() {
    if (added != nullptr) CertDeleteCertificateFromStore(added);  // also frees the context
    if (store != nullptr) CertCloseStore(store, 0);
  }
};

TTrustedTestCA::TTrustedTestCA(const std::string& pemFile) : store_(std::make_unique<Store>()) {
  const std::string pem = ReadFile(Utf8Path(pemFile));
  if (pem.empty()) throw std::runtime_error("test CA: cannot read " + pemFile);
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr, &size,
                            nullptr, nullptr))
    Fail("CryptStringToBinaryA");
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr))
    Fail("CryptStringToBinaryA");
  store_->store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (store_->store == nullptr) Fail("CertOpenStore(Root)");
  if (!CertAddEncodedCertificateToStore(store_->store, X509_ASN_ENCODING, der.data(), size,
                                        CERT_STORE_ADD_REPLACE_EXISTING, &store_->added))
    Fail("CertAddEncodedCertificateToStore");
}

TTrustedTestCA::~TTrustedTestCA() = default;

bool TTrustedTestCA::TLSVerifiesAgainstStore() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

bool TTrustedTestCA::TLSNegotiatesHTTP2() { return TLSVerifiesAgainstStore(); }  // both: not under Wine

}  // namespace kiv::testsupport
