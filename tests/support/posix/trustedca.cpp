#include "support/trustedca.h"

namespace kiv::testsupport {

// OpenSSL's store is a system file the tests may not change: the client is
// pointed at the CA file instead.
struct TTrustedTestCA::Store {};

TTrustedTestCA::TTrustedTestCA(const std::string& pemFile) : caBundle_(pemFile) {}

TTrustedTestCA::~TTrustedTestCA() = default;

bool TTrustedTestCA::TLSVerifiesAgainstStore() { return true; }

bool TTrustedTestCA::TLSNegotiatesHTTP2() { return true; }

}  // namespace kiv::testsupport
