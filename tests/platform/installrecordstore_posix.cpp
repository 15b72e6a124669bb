/*
 * Implements the test helpers outside Windows on the store's own layout: a key is the folder
 * root/SOFTWARE[/publisher]/program and a value is a file inside it. The root is one temporary
 * folder, made on first use. A static initializer installs it when the tests load, and
 * ResetInstallRecordRoot installs it again.
 */
#include <filesystem>

#include "platform/installrecord.h"
#include "platform/installrecordstore.h"
#include "support/testsupport.h"

namespace kiv::testsupport {
namespace {
std::string RecordRoot() {
  static const std::string root = MakeTempFolder("registry");
  return root;
}
// The store's root is fixed for the whole test run.
const bool rootSet = [] {
  kiv::SetInstallRecordRootForTesting(RecordRoot());
  return true;
}();

std::filesystem::path KeyFolder(const std::string& programName, const std::string& publisher) {
  std::filesystem::path folder = std::filesystem::path(RecordRoot()) / "SOFTWARE";
  if (!publisher.empty()) folder /= publisher;
  return folder / programName;
}
}  // namespace

void ResetInstallRecordRoot() { kiv::SetInstallRecordRootForTesting(RecordRoot()); }

void DeleteInstallRecord(const std::string& programName, const std::string& publisher) {
  std::error_code ignored;
  // Errors are ignored, so deleting a key that does not exist does nothing.
  std::filesystem::remove_all(KeyFolder(programName, publisher), ignored);
}

void PlantNumberValue(const std::string& programName, const std::string& publisher, const std::string& valueName) {
  // The planted file is tagged REG_DWORD, so reading it as a folder string hits a type mismatch.
  WriteFile(KeyFolder(programName, publisher) / valueName, "REG_DWORD\n\x2a");
}

}  // namespace kiv::testsupport
