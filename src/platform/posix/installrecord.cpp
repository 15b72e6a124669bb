// The registry record kept in files: a root folder stands for each hive
// (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER), every key level is a folder, every value a file whose
// first line names its type (REG_SZ, REG_EXPAND_SZ, REG_DWORD, ...) and whose
// remaining bytes are the data exactly as written.

#include "platform/installrecord.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/messagetext.h"

namespace kiv {
namespace {

// "" for the defaults.
std::string& TestRoot() {
  // Set only through SetInstallRecordRootForTesting; while it is non-empty, Root uses it in place
  // of the system and home locations.
  static std::string root;
  return root;
}

std::string Root(TRegistryHive hive) {
  // Under a test root the machine hive is the root itself and the user hive is its HKCU subfolder.
  if (!TestRoot().empty()) return hive == TRegistryHive::Machine ? TestRoot() : TestRoot() + "/HKCU";
  if (hive == TRegistryHive::Machine) return "/var/lib/kiv-launcher/registry";
  const char* home = std::getenv("HOME");
  // Without HOME the user hive falls back to a folder under /tmp.
  return std::string(home ? home : "/tmp") + "/.local/share/kiv-launcher/registry";
}

// A key level as a folder name: "/" and "%" are escaped, and "", "." and ".."
// get a "%" prefix so no level can step out of its parent.
std::string EncodeLevel(const std::string& level) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : level) {
    // Each escaped byte becomes "%" and two uppercase hex digits: "a/b" gives "a%2Fb". A literal
    // "%" is escaped as well, so an escaped name cannot collide with a plain one.
    if (c == '/' || c == '%' || c == '\0') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // Only the whole level is checked: "" becomes "%" and ".." becomes "%..", while "x.." is left as
  // it is.
  if (out.empty() || out == "." || out == "..") out = "%" + out;
  return out;
}

std::filesystem::path KeyFolder(const std::string& programName, const std::string& publisher, TRegistryHive hive) {
  std::filesystem::path folder = Root(hive);
  // The key text loses its first character and is split at each backslash into folder levels, each
  // one encoded. For example, "Soft\X" gives Root/Soft/X, and an empty level between two
  // backslashes becomes "%".
  const std::string key = InstallRecordKey(programName, publisher).substr(1);
  size_t start = 0;
  while (true) {
    const size_t end = key.find('\\', start);
    folder /= EncodeLevel(key.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folder;
}

std::string ReadString(const std::filesystem::path& folder, const std::string& name) {
  std::ifstream in(folder / EncodeLevel(name), std::ios::binary);
  // A value file that is missing or cannot be opened reads as an empty string, not as an error.
  if (!in) return "";
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "";
  const size_t lineEnd = content.find('\n');
  const std::string type = content.substr(0, lineEnd);
  // Only string types are accepted; a value stored under any other type name throws instead of
  // being returned as text.
  if (type != "REG_SZ" && type != "REG_EXPAND_SZ") throw ERegistryException(MessageText("sregistryvaluetype", {name}));
  return content.substr(lineEnd + 1);
}

// Through a temporary file and a rename, so a value is never half written.
void WriteString(const std::filesystem::path& folder, const std::string& name, const std::string& value) {
  const std::filesystem::path target = folder / EncodeLevel(name);
  // The temporary name starts with "." and carries the process id, so it sits in the same folder
  // and rename replaces the target in one step.
  const std::filesystem::path temp = folder / ("." + EncodeLevel(name) + "." + std::to_string(getpid()) + ".tmp");
  bool written = false;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "REG_SZ\n" << value;
    out.flush();
    // The write counts as done only if the stream is still good after the flush.
    written = static_cast<bool>(out);
  }
  std::error_code error;
  if (written) std::filesystem::rename(temp, target, error);
  if (!written || error) {
    // On a failed write or rename the temporary file is removed before throwing, so no partial
    // file is left.
    std::filesystem::remove(temp, error);
    throw ERegistryException(MessageText("sregistryvaluenotset", {name}));
  }
}

}  // namespace

void SetInstallRecordRootForTesting(const std::string& root) { TestRoot() = root; }

void ReadInstallDirs(std::string& launcherInstallDir, std::string& appInstallDir, const std::string& programName,
                     const std::string& publisher, TRegistryHive hive) {
  // Both outputs are cleared first, so a missing key folder leaves them empty rather than holding
  // the caller's old values.
  launcherInstallDir.clear();
  appInstallDir.clear();
  const std::filesystem::path folder = KeyFolder(programName, publisher, hive);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return;
  launcherInstallDir = ReadString(folder, "LauncherInstallDir");
  appInstallDir = ReadString(folder, "AppInstallDir");
}

void WriteInstallDirs(const std::string& launcherInstallDir, const std::string& appInstallDir,
                      const std::string& programName, const std::string& publisher, TRegistryHive hive) {
  const std::filesystem::path folder = KeyFolder(programName, publisher, hive);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The key folder must exist and be writable by this process before any value is written.
  if (error || !std::filesystem::is_directory(folder, error) || access(folder.c_str(), W_OK) != 0)
    throw ERegistryException(MessageText("sregistrykeynotcreated", {InstallRecordKey(programName, publisher)}));
  // LauncherInstallDir is written first; if AppInstallDir then fails, the first value stays
  // written.
  WriteString(folder, "LauncherInstallDir", launcherInstallDir);
  WriteString(folder, "AppInstallDir", appInstallDir);
}

bool DeleteInstallRecord(const std::string& programName, const std::string& publisher, TRegistryHive hive) {
  const std::filesystem::path folder = KeyFolder(programName, publisher, hive);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  std::filesystem::remove_all(folder, error);
  if (error)
    throw ERegistryException(MessageText("sregistrykeynotdeleted", {InstallRecordKey(programName, publisher)}));
  // std::filesystem::remove fails into `error` on a non-empty folder and that error is ignored, so
  // the parent goes only when this key was its last entry.
  if (!publisher.empty()) std::filesystem::remove(folder.parent_path(), error);  // only when empty
  return true;
}

}  // namespace kiv
