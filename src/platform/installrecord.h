#pragma once
// The installation record: the launcher's and the client's install folders,
// kept under <hive>\SOFTWARE\[Publisher\]ProgramName in the 32-bit view of the
// registry, so the 32-bit and 64-bit builds share one record. The hive is
// HKEY_LOCAL_MACHINE for an installation for all users, HKEY_CURRENT_USER for
// one made for the current user only.
//
// Outside Windows the same record lives in a small file-backed store: every key
// is a folder below a root folder, every value a file holding a type line and
// the data, so the logic above runs and is tested natively.

#include <string>

#include "platform/exception.h"

namespace kiv {

// Raised by the registry access, worded by the catalogue's messages
// sregistrykeynotcreated, sregistrykeynotdeleted, sregistryvaluenotset and
// sregistryvaluetype with the key's or value's name.
KIV_DECLARE_EXCEPTION(ERegistryException, Exception);

// The machine's hive (HKEY_LOCAL_MACHINE) or the current user's (HKEY_CURRENT_USER).
enum class TRegistryHive { Machine, User };

// "\SOFTWARE\<Publisher>\<ProgramName>", or "\SOFTWARE\<ProgramName>" when the
// publisher is empty. The leading "\" means: from the root key.
std::string InstallRecordKey(const std::string& programName, const std::string& publisher);

// Both outputs are set to the stored folders, byte for byte what
// WriteInstallDirs stored; a missing or unreadable key, or a missing value,
// gives "". A value of a type other than a string raises ERegistryException.
void ReadInstallDirs(std::string& launcherInstallDir, std::string& appInstallDir, const std::string& programName,
                     const std::string& publisher, TRegistryHive hive = TRegistryHive::Machine);

// Creates the key when missing and writes LauncherInstallDir, then
// AppInstallDir, as plain strings, replacing earlier values. Raises
// ERegistryException when the key cannot be created or opened or a value
// cannot be written.
void WriteInstallDirs(const std::string& launcherInstallDir, const std::string& appInstallDir,
                      const std::string& programName, const std::string& publisher,
                      TRegistryHive hive = TRegistryHive::Machine);

// Deletes the record's key with its values, then the publisher's key when
// nothing else is left in it. True when the record existed; raises
// ERegistryException when it exists and cannot be deleted.
bool DeleteInstallRecord(const std::string& programName, const std::string& publisher,
                         TRegistryHive hive = TRegistryHive::Machine);

// Test seam (used outside Windows only): the folder standing for
// HKEY_LOCAL_MACHINE; HKEY_CURRENT_USER is its subfolder "HKCU" (no machine
// key is named so: they all start with SOFTWARE). "" restores the defaults,
// "/var/lib/kiv-launcher/registry" and the user's
// ~/.local/share/kiv-launcher/registry. Ignored on Windows.
void SetInstallRecordRootForTesting(const std::string& root);

}  // namespace kiv
