#pragma once
// Where the test client (tests/clienthelper) lies, for the tests that start it.
// The test executables get the build folder in KIV_BINARY_DIR; under Wine that
// is a Unix path, reached through drive Z:.

#include <cstdlib>
#include <string>

namespace kivtest {

inline std::string ClientHelperPath() {
  const char* binary = std::getenv("KIV_BINARY_DIR");
  std::string path = binary ? binary : "";
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path + "\\tests\\clienthelper\\kivclienthelper.exe";
#else
  return path + "/tests/clienthelper/kivclienthelper";
#endif
}

}  // namespace kivtest
