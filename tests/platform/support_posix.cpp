/*
 * Test helpers for POSIX that keep the install-record store as a folder tree under one temporary
 * root and make temporary folders for tests. RecordRoot creates the root on first use, and the
 * namespace-scope initializer hands it to kiv::SetInstallRecordRootForTesting before main starts.
 * A record key is a folder SOFTWARE/<publisher>/<program> under that root, and a value is a file
 * in that folder. DeleteInstallRecord and PlantNumberValue work on those folders and files
 * directly. Every folder from MakeTempFolder is listed in a function-local static whose destructor
 * removes it at exit.
 */
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/installrecord.h"
#include "platform/support.h"

namespace kivtest {
namespace {
// The function-local static creates the root on the first call only, whichever static initializer
// or test asks first, so the order in which translation units initialise does not matter.
std::string RecordRoot() {
  static const std::string root = MakeTempFolder("registry");
  return root;
}
// The store's root is fixed for the whole test run.
const bool rootSet = [] {
  kiv::SetInstallRecordRootForTesting(RecordRoot());
  return true;
}();

// With an empty publisher the program folder sits directly under SOFTWARE: ("KIV", "") gives
// <root>/SOFTWARE/KIV, and ("KIV", "Pub") gives <root>/SOFTWARE/Pub/KIV.
std::filesystem::path KeyFolder(const std::string& programName, const std::string& publisher) {
  std::filesystem::path folder = std::filesystem::path(RecordRoot()) / "SOFTWARE";
  if (!publisher.empty()) folder /= publisher;
  return folder / programName;
}
}  // namespace

// Points the store back at this run's root after a test has pointed it elsewhere.
void ResetInstallRecordRoot() { kiv::SetInstallRecordRootForTesting(RecordRoot()); }

void DeleteInstallRecord(const std::string& programName, const std::string& publisher) {
  std::error_code ignored;
  // The error_code overload neither throws nor fails when the key folder is already gone.
  std::filesystem::remove_all(KeyFolder(programName, publisher), ignored);
}

void PlantNumberValue(const std::string& programName, const std::string& publisher, const std::string& valueName) {
  // The ofstream below does not create parent folders, so without this step opening the value file
  // would fail and nothing would be written.
  std::filesystem::create_directories(KeyFolder(programName, publisher));
  // Binary mode writes the bytes with no newline translation, and the temporary stream is flushed
  // and closed at the end of the statement.
  std::ofstream(KeyFolder(programName, publisher) / valueName, std::ios::binary) << "REG_DWORD\n\x2a";
}

namespace {
// Every folder made for a test is removed when the test executable ends.
struct TTempFolders {
  std::vector<std::filesystem::path> Folders;
  // Runs when statics are destroyed at exit; the error_code overload keeps a missing or locked
  // folder from throwing out of the destructor.
  ~TTempFolders() {
    std::error_code ignored;
    for (const auto& folder : Folders) std::filesystem::remove_all(folder, ignored);
  }
};
TTempFolders& TempFolders() {
  static TTempFolders folders;
  return folders;
}
}  // namespace

// The tag, the process id and a per-process counter keep names apart across parallel test
// processes and repeated tags, e.g. tag "registry" in process 1234 first gives
// kiv-test-registry-1234-0, then ...-1.
std::string MakeTempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kiv-test-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // Empties a folder left with the same name by an earlier process that had the same id; unlike
  // the cleanup, this call throws on failure.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  TempFolders().Folders.push_back(folder);
  return folder.string();
}

}  // namespace kivtest
