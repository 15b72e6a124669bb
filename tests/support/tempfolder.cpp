#include <vector>

#include "platform/fspath.h"
#include "platform/temporaryfolder.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

TTempFolder::TTempFolder(const std::string& tag)
    : folder_(std::make_unique<TTemporaryFolder>("kiv-test-" + tag)), path_(Utf8Path(folder_->Path())) {}

TTempFolder::~TTempFolder() = default;

const std::string& TTempFolder::Utf8() const noexcept { return folder_->Path(); }

std::string MakeTempFolder(const std::string& tag) {
  // Removed, with everything in them, when the test executable ends.
  static std::vector<std::unique_ptr<TTempFolder>> folders;
  folders.push_back(std::make_unique<TTempFolder>(tag));
  return folders.back()->Utf8();
}

}  // namespace kiv::testsupport
