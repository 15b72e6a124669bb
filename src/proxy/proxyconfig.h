#pragma once
// The HTTP proxy every download goes through, stored in the file
// app\conf\proxy.properties below the client's install folder. The client
// reads the same file, so its keys, their order, the CR LF line ends and the
// Base64 form of the password are fixed.

#include <string>
#include <vector>

#include "platform/proxysettings.h"

namespace kiv {

// The settings themselves are the base, so the store is handed whole to the
// synchroniser and the downloaders. In the file: Host is servidor, Port
// porta, User usuario, Password senha (Base64 there; never logged or shown).
class TProxyConfig : public TProxySettings {
 public:
  // Reads <folder>\app\conf\proxy.properties. Keys are matched ignoring letter
  // case; a missing key reads as empty; an empty senha leaves Password as it
  // was. When the file is missing or unreadable, all four fields are cleared.
  void Load(const std::string& folder);
  // Writes the four lines servidor, porta, usuario, senha (CR LF each),
  // creating the folders. Failures are absorbed.
  void Save(const std::string& folder) const;
  // Deletes the file; failures are ignored.
  void Delete(const std::string& folder) const;

  void Clear() { SetProxy({}); }
  void SetProxy(const TProxySettings& settings) { static_cast<TProxySettings&>(*this) = settings; }

  // Fills Host and Port from the system setting and empties User and Password
  // when one is found; otherwise leaves the fields alone. Returns whether one
  // was found. Raises Exception when the system cannot be asked.
  bool DetectSystemProxy();

  // <folder>\app\conf\proxy.properties with the system's delimiters.
  static std::string FilePath(const std::string& folder);
};

// The current user's manually set proxy split into host and port (see
// SplitProxyString): true when the system gave a non-empty proxy string.
bool ReadSystemProxy(std::string& host, std::string& port);

// Splits a proxy string the way the system setting is read: parts end at ":"
// or at any character of code 32 or below, such characters between parts are
// skipped, and a part that starts with a double quote runs to the closing
// quote (a doubled quote inside stands for one).
std::vector<std::string> SplitProxyString(const std::string& proxy);

// Host and port from a proxy string: the first part is the host; only when
// there are exactly two parts is the second the port. False when there is no part.
bool ProxyHostPortFromString(const std::string& proxy, std::string& host, std::string& port);

void DeleteFileIfExists(const std::string& path);

// RFC 4648 alphabet, "=" padding, no line breaks.
std::string Base64EncodeString(const std::string& text);
// Lenient, as MIME decoders are: characters outside the alphabet are skipped,
// and malformed input never raises.
std::string Base64DecodeString(const std::string& text);

}  // namespace kiv
