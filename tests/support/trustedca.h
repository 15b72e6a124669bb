#pragma once
// Makes a test certificate authority trusted for the lifetime of the object,
// the way each system trusts one: on Windows it goes into the current user's
// root certificate store (Schannel reads no CA file, and the launcher names
// none); elsewhere the HTTP client is given the PEM file.

#include <memory>
#include <string>

namespace kiv::testsupport {

class TTrustedTestCA {
 public:
  // pemFile holds one PEM certificate (the servers' $KIV_TEST_CA).
  explicit TTrustedTestCA(const std::string& pemFile);
  ~TTrustedTestCA();
  TTrustedTestCA(const TTrustedTestCA&) = delete;
  TTrustedTestCA& operator=(const TTrustedTestCA&) = delete;

  // What THTTPClient::CABundle must hold for the CA to count: empty where the
  // system store was changed.
  const std::string& CABundle() const noexcept { return caBundle_; }

  // False where an untrusted server certificate cannot be told apart: Wine's
  // Schannel accepts any certificate when the caller names no CA file (real
  // Windows verifies it against the store), so there only the trusted case
  // is shown.
  static bool TLSVerifiesAgainstStore();

  // False where TLS cannot negotiate HTTP/2: libcurl's Schannel offers no
  // ALPN under Wine (libcurl turns it off there), so the HTTP/2 server is
  // spoken to in HTTP/1.1. Natively and on real Windows it is HTTP/2.
  static bool TLSNegotiatesHTTP2();

 private:
  struct Store;
  std::unique_ptr<Store> store_;
  std::string caBundle_;
};

}  // namespace kiv::testsupport
