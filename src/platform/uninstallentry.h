#pragma once
// The entry that lists the program under "Apps & features" (the Uninstall key
// of the registry's 32-bit view), in the machine's hive for an installation
// made for all users, in the current user's hive otherwise.
//
// Outside Windows the entry lives in the same kind of file-backed store as the
// installation record, so the logic above runs and is tested natively.

#include <cstdint>
#include <string>

#include "platform/installrecord.h"

namespace kiv {

struct TUninstallEntry {
  std::string DisplayName;
  std::string Publisher;
  std::string DisplayVersion;
  std::string DisplayIcon;
  std::string InstallLocation;
  std::uint32_t EstimatedSizeKB = 0;
  std::string UninstallString;
  std::string QuietUninstallString;
};

// The key's name below ...\CurrentVersion\Uninstall: "<Publisher> <ProgramName>",
// or the program name alone when the publisher is empty (so that two vendors'
// programs of the same name do not share one entry).
std::string UninstallEntryName(const std::string& programName, const std::string& publisher);

// Creates or replaces the entry: the eight values above plus NoModify = 1 and
// NoRepair = 1 (DWORDs). Raises ERegistryException naming the key or value
// that could not be written.
void WriteUninstallEntry(TRegistryHive hive, const std::string& entryName, const TUninstallEntry& entry);

// True and `entry` filled when the entry exists in that hive.
bool ReadUninstallEntry(TRegistryHive hive, const std::string& entryName, TUninstallEntry& entry);

// Deletes the entry with its values. True when it existed; raises
// ERegistryException when it exists and cannot be deleted.
bool DeleteUninstallEntry(TRegistryHive hive, const std::string& entryName);

// Test seam (used outside Windows only): the folders standing for the two
// hives' Uninstall keys. Ignored on Windows.
void SetUninstallEntryRootsForTesting(const std::string& machineRoot, const std::string& userRoot);

}  // namespace kiv
