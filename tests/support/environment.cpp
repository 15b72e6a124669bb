/*
 * Reads the test run's settings from the environment and makes names for the running test and
 * process. An unset variable reads as "". A missing server setting becomes a recorded test
 * failure, but the caller still gets the empty value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string ServerEnv(const char* name) {
  std::string value = Env(name);
  // ADD_FAILURE does not stop the test, so callers go on with the empty string.
  if (value.empty()) ADD_FAILURE() << name << " is not set: run scripts/servers.sh start and source its env file";
  return value;
}

std::string FaultURL(const std::string& path) {
  return "http://127.0.0.1:" + ServerEnv("KIV_FAULT_PORT") + "/" + path;
}

std::string HostPath(const std::string& path) {
  // Only a "/"-rooted path on a backslash platform changes: for example "/srv/www" becomes "Z:"
  // followed by its native-slash form. Every other path is returned as given.
  return PathDelim == '\\' && !path.empty() && path[0] == '/' ? "Z:" + ToNativeSlashes(path) : path;
}

std::string Unique() {
  std::random_device device;
  // Two draws joined as decimal text; the second is cut to its low 16 bits, so it adds at most
  // five digits.
  return std::to_string(device()) + std::to_string(device() & 0xFFFF);
}

std::string CurrentTestName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info == nullptr ? std::string() : std::string(info->name());
}

}  // namespace kiv::testsupport
