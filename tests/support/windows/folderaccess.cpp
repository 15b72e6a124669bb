/*
 * Reports whether a folder's access list lets the world group (Everyone) create files or
 * subfolders in it, by scanning its DACL for an allow entry naming that SID with full or both add
 * rights; handing a folder to another user is always reported as impossible.
 */
#include "support/folderaccess.h"

#include <aclapi.h>
#include <windows.h>

#include "platform/windows/wide.h"

namespace kiv::testsupport {
namespace {

bool IsEveryone(PSID sid) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // If the world SID cannot be built, the entry is treated as not matching.
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return false;
  const bool same = EqualSid(sid, everyone);
  FreeSid(everyone);
  return same;
}

}  // namespace

bool IsOpenToAllUsers(const std::string& folder) {
  constexpr ACCESS_MASK kWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring wide = Widen(folder);
  if (GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  bool open = false;
  for (DWORD i = 0; dacl && i < dacl->AceCount && !open; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // Both add rights are needed: an entry granting FILE_ADD_FILE alone does not count.
    open = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && IsEveryone(&allowed->SidStart) &&
           (allowed->Mask == GENERIC_ALL || (allowed->Mask & kWriteRights) == kWriteRights);
  }
  // The DACL points into this descriptor, so it is freed only after the loop is done with it.
  LocalFree(descriptor);
  return open;
}

// Changing a folder's owner takes a privilege the tests do not hold.
bool GiveToAnotherUser(const std::string&) { return false; }

}  // namespace kiv::testsupport
