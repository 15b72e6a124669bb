// The access entry GrantFolderPermissions leaves, read back from the folder's
// security descriptor.

#include <aclapi.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/folderpermission.h"
#include "platform/fspath.h"
#include "platform/support.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

struct TEveryoneEntry {
  bool Found = false;
  ACCESS_MASK Mask = 0;
  BYTE Flags = 0;
};

// The first access-allowed entry for Everyone (S-1-1-0) in the path's DACL.
TEveryoneEntry FindEveryone(const std::string& path) {
  TEveryoneEntry result;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = Widen(path);
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return result;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  for (DWORD i = 0; dacl && i < dacl->AceCount && !result.Found; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    if (!EqualSid(reinterpret_cast<PSID>(&allowed->SidStart), everyone)) continue;
    result = {true, allowed->Mask, allowed->Header.AceFlags};
  }
  FreeSid(everyone);
  LocalFree(descriptor);
  return result;
}

TEST(FolderPermissionWindowsTest, EveryoneGetsFullControlInheritedBySubfoldersAndFiles) {
  const std::string folder = kivtest::MakeTempFolder("grant");
  const std::string app = folder + "\\Aplicação";
  std::filesystem::create_directories(Utf8Path(app));
  ASSERT_FALSE(FindEveryone(app).Found);

  GrantFolderPermissions(app);
  const TEveryoneEntry entry = FindEveryone(app);
  ASSERT_TRUE(entry.Found) << "no Everyone entry after the grant";
  EXPECT_TRUE(entry.Mask == GENERIC_ALL || entry.Mask == FILE_ALL_ACCESS) << std::hex << entry.Mask;
  EXPECT_EQ(entry.Flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
      << std::hex << static_cast<int>(entry.Flags);
  EXPECT_EQ(entry.Flags & INHERIT_ONLY_ACE, 0) << "the entry applies to the folder itself too";

  std::filesystem::remove_all(Utf8Path(folder));
}

TEST(FolderPermissionWindowsTest, MissingFolderIsSilent) {
  GrantFolderPermissions("Z:\\no\\such\\folder\\kiv");
  GrantFolderPermissions("");
}

}  // namespace
}  // namespace kiv
