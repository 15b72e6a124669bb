/*
 * Makes an empty per-test folder below the nginx root given in $KIV_TEST_WWW, and removes it with
 * its contents when the object goes.
 */
#include <filesystem>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

TServedFolder::TServedFolder(const std::string& tag)
    : name_(tag + "-" + CurrentTestName() + "-" + Unique()), port_(Env("KIV_HTTP_PORT")) {
  const std::string www = Env("KIV_TEST_WWW");
  // With no root set, path_ stays empty, so Available() is false and the destructor removes
  // nothing.
  if (www.empty()) return;
  path_ = JoinPath(HostPath(www), name_);
  // Leftovers from an earlier run of the same name are cleared first; both calls throw on failure.
  std::filesystem::remove_all(Utf8Path(path_));
  std::filesystem::create_directories(Utf8Path(path_));
}

TServedFolder::~TServedFolder() {
  if (!path_.empty()) RemoveTreeQuietly(path_);  // also past MAX_PATH
}

}  // namespace kiv::testsupport
