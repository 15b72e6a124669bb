#include <vector>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/temporaryfolder.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

TTempFolder::TTempFolder(const std::string& tag)
    : folder_(std::make_unique<TTemporaryFolder>("kiv-test-" + tag)), path_(Utf8Path(folder_->Path())) {}

// The platform's tree removal reaches paths past MAX_PATH, which some tests
// make and std::filesystem::remove_all cannot take on Windows.
TTempFolder::~TTempFolder() { RemoveTreeQuietly(folder_->Path()); }

const std::string& TTempFolder::Utf8() const noexcept { return folder_->Path(); }

std::string MakeTempFolder(const std::string& tag) {
  // Removed, with everything in them, when the test executable ends.
  static std::vector<std::unique_ptr<TTempFolder>> folders;
  folders.push_back(std::make_unique<TTempFolder>(tag));
  return folders.back()->Utf8();
}

}  // namespace kiv::testsupport
