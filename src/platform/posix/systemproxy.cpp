/*
 * No proxy settings or proxy auto-configuration exist here. Each call empties its result and
 * returns false.
 */
#include "platform/systemproxy.h"

namespace kiv {

bool ReadIEProxyConfig(TSystemProxyConfig& config) {
  config = {};
  return false;
}

bool ReadIEProxyString(std::string& proxy) {
  proxy.clear();
  return false;
}

bool FindProxyForUrl(const std::string&, bool, const std::string&, std::string& proxies, std::string& error) {
  proxies.clear();
  error = "no proxy auto-configuration on this system";
  return false;
}

}  // namespace kiv
