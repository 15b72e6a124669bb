// The Uninstall key kept in files, as the installation record is: one folder
// per entry below a folder standing for each hive, one file per value holding
// its type line and its data.

#include "platform/uninstallentry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/messagetext.h"

namespace kiv {
namespace {

// The folders each hive's entries lie under. An empty root is resolved from HOME each time
// EntryFolder runs.
struct TRoots {
  std::string Machine = "/var/lib/kiv-launcher/registry/Uninstall";
  std::string User;
};

TRoots& Roots() {
  static TRoots roots;
  return roots;
}

// The entry's folder: the hive's root joined with the entry name made into one safe path level.
std::filesystem::path EntryFolder(TRegistryHive hive, const std::string& entryName) {
  std::string root = hive == TRegistryHive::Machine ? Roots().Machine : Roots().User;
  if (root.empty()) {
    const char* home = std::getenv("HOME");
    // With HOME=/home/a this gives "/home/a/.local/share/kiv-launcher/registry/Uninstall". /tmp is
    // used when HOME is unset.
    root = std::string(home ? home : "/tmp") + "/.local/share/kiv-launcher/registry/Uninstall";
  }
  // A key name cannot step out of its parent: "/" is not a level separator here.
  std::string level;
  // "a/b" becomes the single folder "a_b".
  for (const char c : entryName) level += c == '/' ? '_' : c;
  // "", "." and ".." would address the root or its parent, so they get a "%" in front: ".."
  // becomes "%..".
  if (level.empty() || level == "." || level == "..") level = "%" + level;
  return std::filesystem::path(root) / level;
}

// One file per value: the type line, then the data with no newline after it, so ReadValue gets the
// data back exactly. trunc replaces an older value.
void WriteValue(const std::filesystem::path& folder, const std::string& name, const std::string& type,
                const std::string& data) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out << type << '\n' << data;
  out.flush();
  // Checked after the flush, so a failed write raises as well as a failed open.
  if (!out) throw ERegistryException(MessageText("sregistryvaluenotset", {name}));
}

// The data after the first newline. The type line is not checked, and a missing file or one
// without a newline reads as "".
std::string ReadValue(const std::filesystem::path& folder, const std::string& name) {
  std::ifstream in(folder / name, std::ios::binary);
  if (!in) return "";
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t lineEnd = content.find('\n');
  return lineEnd == std::string::npos ? "" : content.substr(lineEnd + 1);
}

}  // namespace

void SetUninstallEntryRootsForTesting(const std::string& machineRoot, const std::string& userRoot) {
  Roots().Machine = machineRoot;
  Roots().User = userRoot;
}

void WriteUninstallEntry(TRegistryHive hive, const std::string& entryName, const TUninstallEntry& entry) {
  const std::filesystem::path folder = EntryFolder(hive, entryName);
  std::error_code error;
  // Errors go into `error` instead of being thrown. The directory test below decides, so a folder
  // that already exists passes.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error))
    throw ERegistryException(MessageText("sregistrykeynotcreated", {folder.string()}));
  WriteValue(folder, "DisplayName", "REG_SZ", entry.DisplayName);
  WriteValue(folder, "Publisher", "REG_SZ", entry.Publisher);
  WriteValue(folder, "DisplayVersion", "REG_SZ", entry.DisplayVersion);
  WriteValue(folder, "DisplayIcon", "REG_SZ", entry.DisplayIcon);
  WriteValue(folder, "InstallLocation", "REG_SZ", entry.InstallLocation);
  // Stored as decimal text, which ReadUninstallEntry parses back.
  WriteValue(folder, "EstimatedSize", "REG_DWORD", std::to_string(entry.EstimatedSizeKB));
  WriteValue(folder, "UninstallString", "REG_SZ", entry.UninstallString);
  WriteValue(folder, "QuietUninstallString", "REG_SZ", entry.QuietUninstallString);
  // NoModify and NoRepair are always written as 1 and never read back.
  WriteValue(folder, "NoModify", "REG_DWORD", "1");
  WriteValue(folder, "NoRepair", "REG_DWORD", "1");
}

// False only when the entry's folder is missing. A value whose file is missing is read as empty.
bool ReadUninstallEntry(TRegistryHive hive, const std::string& entryName, TUninstallEntry& entry) {
  const std::filesystem::path folder = EntryFolder(hive, entryName);
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return false;
  entry.DisplayName = ReadValue(folder, "DisplayName");
  entry.Publisher = ReadValue(folder, "Publisher");
  entry.DisplayVersion = ReadValue(folder, "DisplayVersion");
  entry.DisplayIcon = ReadValue(folder, "DisplayIcon");
  entry.InstallLocation = ReadValue(folder, "InstallLocation");
  entry.UninstallString = ReadValue(folder, "UninstallString");
  entry.QuietUninstallString = ReadValue(folder, "QuietUninstallString");
  const std::string size = ReadValue(folder, "EstimatedSize");
  // An absent EstimatedSize reads as 0.
  entry.EstimatedSizeKB = size.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(size));
  return true;
}

bool DeleteUninstallEntry(TRegistryHive hive, const std::string& entryName) {
  const std::filesystem::path folder = EntryFolder(hive, entryName);
  std::error_code error;
  // An absent entry is no error: false tells the caller nothing was removed.
  if (!std::filesystem::exists(folder, error)) return false;
  std::filesystem::remove_all(folder, error);
  // remove_all reports through `error`, and any failure raises with the folder's path.
  if (error) throw ERegistryException(MessageText("sregistrykeynotdeleted", {folder.string()}));
  return true;
}

}  // namespace kiv
