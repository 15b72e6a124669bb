#include "platform/systemproxy.h"

namespace kiv {

bool ReadIEProxyString(std::string& proxy) {
  proxy.clear();
  return false;
}

}  // namespace kiv
