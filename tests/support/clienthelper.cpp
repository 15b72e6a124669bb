/*
 * Builds the paths of the two helper programs below $KIV_BINARY_DIR, adding ".exe" where paths use
 * backslashes, and reads what the test client echoed.
 */
#include "platform/filewalk.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

std::string ClientHelperPath() {
  const std::string program = PathDelim == '\\' ? "kivclienthelper.exe" : "kivclienthelper";
  return JoinPath(ToNativeSlashes(HostPath(Env("KIV_BINARY_DIR"))), "tests/clienthelper/" + program);
}

std::string SyncHelperPath() {
  const std::string program = PathDelim == '\\' ? "kivsynchelper.exe" : "kivsynchelper";
  return JoinPath(ToNativeSlashes(HostPath(Env("KIV_BINARY_DIR"))), "tests/synchelper/" + program);
}

std::string ReadClientHelperEcho(const std::string& file) {
  const std::string echoed = ReadFile(file);
  // When the file holds no "CWD=", find returns npos and the whole text is kept; a file that
  // cannot be read gives "".
  return echoed.substr(0, echoed.find("CWD="));
}

}  // namespace kiv::testsupport
