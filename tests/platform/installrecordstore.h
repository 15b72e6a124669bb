#pragma once
// The install record as the platform tests plant and clear it, per system.

#include <string>

namespace kiv::testsupport {

// Removes the install record key of (programName, publisher), and the
// publisher's key when it is left empty. Under Wine: the real registry.
void DeleteInstallRecord(const std::string& programName, const std::string& publisher);

// Stores a number (REG_DWORD) under `valueName` in that key, creating it.
void PlantNumberValue(const std::string& programName, const std::string& publisher, const std::string& valueName);

// Points the install record back at the test run's own store (outside
// Windows; the store's root is a temporary folder for the whole run).
void ResetInstallRecordRoot();

}  // namespace kiv::testsupport
