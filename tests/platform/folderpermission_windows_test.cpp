// The access entry GrantFolderPermissions sets. Wine keeps no security
// descriptor of its own for files: it maps the DACL onto the Unix mode and
// derives entries from the mode when asked. So the exact entry is checked on
// the list the grant builds, and its effect on the folder read back.

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/folderpermission.h"
#include "platform/fspath.h"
#include "platform/windows/folderacl.h"
#include "platform/windows/wide.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// What FindEveryone reports: whether an allow entry for Everyone exists, with its access mask and
// inheritance flags; the default value means none was found.
struct TEveryoneEntry {
  bool Found = false;
  ACCESS_MASK Mask = 0;
  BYTE Flags = 0;
};

// Builds the well-known world SID (one sub-authority, SECURITY_WORLD_RID) on each call, compares
// it with EqualSid and frees it again.
bool IsEveryone(PSID sid) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  const bool same = EqualSid(sid, everyone);
  FreeSid(everyone);
  return same;
}

// Walks the entries in order and returns the first allow entry for Everyone; deny entries, other
// accounts and indices GetAce cannot read are skipped. A null list yields Found false.
TEveryoneEntry FindEveryone(PACL dacl) {
  TEveryoneEntry result;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // Header is common to every entry type, so reading it through this cast is fine; the SID is
    // only read once the type is known to be an allow entry.
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && IsEveryone(&allowed->SidStart))
      return {true, allowed->Mask, allowed->Header.AceFlags};
  }
  return result;
}

// An unreadable folder reads as no Everyone entry. The descriptor owns the list's memory, so the
// entry is copied out before LocalFree.
TEveryoneEntry FindEveryone(const std::string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = Widen(path);
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return {};
  const TEveryoneEntry result = FindEveryone(dacl);
  LocalFree(descriptor);
  return result;
}

// The rights to add files and subfolders and delete children; a mask counts as writable if it is
// GENERIC_ALL or holds all three.
constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;

TEST(FolderPermissionWindowsTest, TheListHoldsOneInheritableFullControlEntryForEveryone) {
  const TLocalAcl acl = BuildEveryoneFullControlAcl();
  ASSERT_NE(acl.Get(), nullptr);
  ASSERT_EQ(acl.Get()->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(GetAce(acl.Get(), 0, &ace));
  const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  // Both inheritance flags, so files and subfolders made later inherit the entry.
  EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(GENERIC_ALL));
  EXPECT_TRUE(IsEveryone(const_cast<DWORD*>(&allowed->SidStart)));
}

TEST(FolderPermissionWindowsTest, EveryoneMayWriteTheFolderAfterTheGrant) {
  const std::string folder = testsupport::MakeTempFolder("grant");
  // A non-ASCII name exercises the UTF-8 to wide conversion on the way to the security calls.
  const std::string app = folder + "\\Aplicação";
  std::filesystem::create_directories(Utf8Path(app));
  const TEveryoneEntry before = FindEveryone(app);
  // Precondition: a fresh folder must not already let Everyone write, or the grant below would
  // prove nothing.
  ASSERT_FALSE(before.Found && (before.Mask == GENERIC_ALL || (before.Mask & kWriteRights) == kWriteRights))
      << std::hex << before.Mask;

  GrantFolderPermissions(app);
  const TEveryoneEntry after = FindEveryone(app);
  ASSERT_TRUE(after.Found) << "no Everyone entry after the grant";
  EXPECT_TRUE(after.Mask == GENERIC_ALL || (after.Mask & kWriteRights) == kWriteRights) << std::hex << after.Mask;
  EXPECT_EQ(after.Flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE), OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)
      << std::hex << static_cast<int>(after.Flags);
  std::filesystem::remove_all(Utf8Path(folder));
}

TEST(FolderPermissionWindowsTest, MissingFolderIsSilent) {
  // Passing means neither call throws.
  GrantFolderPermissions("Z:\\no\\such\\folder\\kiv");
  GrantFolderPermissions("");
}

}  // namespace
}  // namespace kiv
