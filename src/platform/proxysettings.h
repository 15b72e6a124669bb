#pragma once
// The HTTP proxy a connection goes through: one value, handed whole from the
// settings store (proxy/) through the downloaders (update/) to the HTTP client
// (net/). It lives here, below both, because the store's layer may not
// include net/.
//
// Password is plain text in memory. Whoever logs or shows these settings
// names host, port and user only, and registers Password with the log's
// secrets.

#include <string>

namespace kiv {

struct TProxySettings {
  std::string Host;
  std::string Port;  // decimal text, as typed and stored; checked where it is used
  std::string User;
  std::string Password;

  // A proxy is configured only when both host and port are given; anything
  // else is a direct connection.
  bool HasProxy() const { return !Host.empty() && !Port.empty(); }

  bool operator==(const TProxySettings&) const = default;
};

}  // namespace kiv
